// The run driver: one batch run from the deck on standard input to the
// report on standard output.
#pragma once

namespace synthoseis {

// Runs the whole program and returns the process exit status.
int RUN_PROGRAM();

}  // namespace synthoseis
