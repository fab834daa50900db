// The input echo: the banner, the parameters after their defaults and
// clamps, the envelope and the working target spectrum. These routines only
// write; the checks and completions between them are the input stage's
// (input_stage.h), which calls them in the report's order.
#pragma once

#include "driver/deck_values.h"
#include "driver/run_state.h"

namespace synthoseis {

// Banner and parameter sections up to the damping ratios.
void WRITE_PARAMETER_ECHO(const RunState& run);

// The envelope section: heading, then the type and its parameters (ENV_TYPE
// must be valid), then for the exponential envelope its derived peak.
void WRITE_ENVELOPE_HEADING();
void WRITE_ENVELOPE_PARAMETERS(const DeckValues& deck);
void WRITE_EXPONENTIAL_PEAK(const RunState& run);

// The target spectrum section: heading, type line (ICODE_TARGET_TYPE must be
// valid), the densification note, and the point count with the table of the
// working target spectrum.
void WRITE_TARGET_HEADING();
void WRITE_TARGET_TYPE(const DeckValues& deck);
void WRITE_DENSIFICATION_NOTE();
void WRITE_TARGET_TABLE(const RunState& run);

}  // namespace synthoseis
