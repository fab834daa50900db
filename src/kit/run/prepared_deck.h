// The deck as the program prepares it for a run, as the run value and
// the door hand it on.
#pragma once

#include <string>
#include <vector>

#include "driver/deck_reader.h"
#include "driver/deck_values.h"

namespace synthoseis::kit {

// A deck as the program sees it before its first synthesis: read, checked,
// completed, its target converted and densified, the period range narrowed
// to the target, and the spectrum periods laid out.
struct PreparedDeck {
  enum class Status { ready, stopped, unreadable };
  Status status = Status::unreadable;
  // The program's reading diagnostic (unreadable) or stop message (stopped).
  std::string message;
  // Error lines the program writes in the report before a stop.
  std::string error_lines;

  // The report's first sections as the deck gives them: the banner, the
  // parameter echo and the target table (complete when the deck is ready).
  // A report made from this deck begins with exactly this text.
  std::string echo;

  DeckValues deck;  // after defaults, clamps and the narrowing of the range
  DeckLayout layout;  // where the reader found each item group, and the values as read
  std::vector<double> target_periods, target_sa, target_sv;  // working target
  std::vector<double> spectrum_periods, spectrum_target_sv;  // PERIODS_SPECT, SV_TARGET_SPECT
};

}  // namespace synthoseis::kit
