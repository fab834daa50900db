// What the run value's sources read of the program's run state: the deck
// as the run prepared it. For kit/run's own sources; every other layer
// takes the run value.
#pragma once

#include <string>

#include "driver/run_state.h"
#include "kit/run/finished_run.h"
#include "kit/run/prepared_deck.h"

namespace synthoseis::kit {

// The deck values as the run state holds them, and for a ready deck the
// working target and the spectrum periods with the target on them.
void keep_prepared_deck(const RunState& run, PreparedDeck& prepared);

// The final motion and its results, from the run-wide state of a run that
// ended normally with a motion (ACC_BEST_PHASE1 and what the run measured
// of it).
void keep_final_motion(const RunState& state, FinishedRun& run);

// The spectrum-match figures of a result of MATCH_METRICS.
MatchFigures figures(const MatchResult& result);

// The message of the run's first check after the preparation (its primary
// damping ratio above 0) when it stops the run; "" when the deck is ready.
std::string primary_damping_stop(const DeckValues& deck);

}  // namespace synthoseis::kit
