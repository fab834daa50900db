// The input deck: reading it line by line, the checks that stop the run,
// the defaults and clamps, and the values derived right after reading.
#pragma once

#include <istream>
#include <string>

#include "driver/deck_values.h"

namespace synthoseis {

// Reads the whole deck from the stream into the deck values (which must
// hold their initial zeros), centres the title, builds the unit labels,
// makes the checks, applies the defaults and derives N_PTS_SIGNAL,
// OMEGA_CONT_MIN and OMEGA_CONT_MAX. Writes to the report only the error
// line before a stop. Too many damping ratios or target points, or a failed
// check, end the run through STOP (RunStop); unreadable input ends it with
// DeckReadError.
void READ_INPUT_DECK(std::istream& input, DeckValues& deck);

// The 80-character title shifted right by half of its free space, so that
// it stands in the middle of the banner; leading blanks count as text.
std::string centred_title(const std::string& title);

// Sets UNIT_DISP, UNIT_VEL, UNIT_ACC, UNIT_ARIAS and UNIT_POWER from
// LENGTH_UNIT ("m" or "[m]" give "[m]", "[m/s]", "[m/s2]", "[m/s]",
// "[m2/s3]"), or all five to blanks when the unit line is empty.
void build_unit_labels(DeckValues& deck);

}  // namespace synthoseis
