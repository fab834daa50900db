// The run value from an in-process run: the companion runs the program's
// own run sequence on the deck and keeps its arrays at full precision.
#pragma once

#include <functional>
#include <string>

#include "kit/run/finished_run.h"

namespace synthoseis {
struct RunState;
}

namespace synthoseis::kit {

// Runs the program's run sequence on the deck in this process: the report,
// standard error and exit status are the program's for the same deck, and
// the arrays are kept at full precision. The floating-point exception flags
// are lowered first, as in a fresh process. One run per thread at a time.
FinishedRun run_in_process(std::string deck_name, std::string deck_text);

// The same with the caller's stages after the deck's preparation in place
// of the synthesis (a recorded motion in place of Phase 1's): the run
// value is taken as from a run of the program, from the run state they
// leave.
FinishedRun run_in_process(std::string deck_name, std::string deck_text,
                           const std::function<void(RunState&)>& after_preparation);

}  // namespace synthoseis::kit
