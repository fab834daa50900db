// The run value from a report made elsewhere, read back with the deck it
// was made from: the motion carries the report's printed digits, and its
// spectra are computed from that motion.
#pragma once

#include <string>

#include "kit/run/finished_run.h"

namespace synthoseis::kit {

// A report made elsewhere, with the deck it was made from. "" in `refusal`
// when the report can be used; otherwise why not (an incomplete or stopped
// report, a value that is not a number, a report of another deck: its echo
// differs from the one the deck gives, naming the first value that differs)
// and the value holds only the deck.
FinishedRun run_from_report(std::string deck_name, std::string deck_text, std::string report_name,
                            std::string report_text, std::string& refusal);

}  // namespace synthoseis::kit
