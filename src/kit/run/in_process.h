// The run value from an in-process run: the companion runs the program's
// own run sequence on the deck and keeps its arrays at full precision.
#pragma once

#include <string>

#include "kit/run/finished_run.h"

namespace synthoseis::kit {

// Runs the program's run sequence on the deck in this process: the report,
// standard error and exit status are the program's for the same deck, and
// the arrays are kept at full precision. The floating-point exception flags
// are lowered first, as in a fresh process. One run per thread at a time.
FinishedRun run_in_process(std::string deck_name, std::string deck_text);

}  // namespace synthoseis::kit
