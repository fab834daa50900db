// What an engineer must hear of a finished run beyond the report's own
// lines: the report's WARNING lines counted (each kind once, with how
// often), and a final PGA more than 1 % away from PGA_TARGET with its
// likely cause. `run` writes them on standard error, a suite records them
// in each member's status and marks the member in its summary, its table
// of records and its page; the run's page lists them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kit/run/finished_run.h"

namespace synthoseis::kit {

// How far the final PGA may lie from PGA_TARGET before it is named: the
// companion's own tolerance (the program scales each motion to the target
// PGA; Phase 2's wavelets move the peak by parts in 10^5 in a sound run).
inline constexpr double kPgaTolerance = 0.01;

struct RunNotices {
  std::size_t count = 0;            // the report's warnings and the companion's own
  std::vector<std::string> lines;   // one per kind: "16 x WARNING (ADJUST_PGA): ...", the PGA's
};
RunNotices run_notices(const FinishedRun& run);

// "the report holds 16 warnings: 16 x WARNING (ADJUST_PGA): ..." and the
// like, the first `most` kinds and how many more.
std::string notices_summary(const RunNotices& notices, std::size_t most);

// A PGA_TARGET that reads like g while the target is in the deck's unit:
// the target starts more than 4 times above it, and PGA_TARGET times the
// gravity lies within a factor of 4 of the target's start.
bool pga_looks_in_g(const PreparedDeck& deck);

}  // namespace synthoseis::kit
