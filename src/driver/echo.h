// The input echo: banner, parameters after defaults and clamps, envelope
// (with its checks and derived values) and the working target spectrum.
#pragma once

#include "driver/run_state.h"

namespace synthoseis {

// Banner and parameter sections up to the envelope; makes the envelope
// checks and derives the exponential envelope's values; flushes the report.
void WRITE_INPUT_ECHO(RunState& run);

// Target spectrum heading, checks, conversion to pseudo-acceleration,
// working target spectrum (densified or copied), narrowing of the period
// bounds and the target table; flushes the report.
void WRITE_TARGET_SPECTRUM(RunState& run);

}  // namespace synthoseis
