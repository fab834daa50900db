// The input stage after reading: the echo of the parameters and the
// envelope, and the working target spectrum, with the checks and
// completions they need, made in the order the report shows them.
#pragma once

#include "driver/run_state.h"

namespace synthoseis {

// Writes the parameter echo and the envelope section: checks ENV_TYPE
// (after the heading), completes the values of the no-envelope case, and
// checks and derives the exponential envelope after echoing its
// parameters. Flushes the report.
void ECHO_INPUT(RunState& run);

// Checks the target periods and ICODE_TARGET_TYPE, converts the user values
// to pseudo-acceleration, builds the working target spectrum (densified or
// copied) with its pseudo-velocity, narrows T_TARGET_MIN and T_TARGET_MAX to
// its periods, and writes the target section. Flushes the report.
void PREPARE_TARGET_SPECTRUM(RunState& run);

}  // namespace synthoseis
