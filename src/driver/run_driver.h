// The run driver: one batch run from the deck on standard input to the
// report on standard output.
#pragma once

#include <istream>

namespace synthoseis {

struct RunState;

// The run sequence, from reading the deck to the closing line, with the
// report going to the calling thread's report stream. A stop leaves it as
// RunStop and unreadable input as DeckReadError; the run state must be
// fresh (every number zero).
void RUN_SEQUENCE(std::istream& deck_input, RunState& run);

// Runs the whole program and returns the process exit status.
int RUN_PROGRAM();

}  // namespace synthoseis
