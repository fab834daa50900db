// The deck's length unit as the companion's files name it, and the unit
// labels of their headers: one reading of the deck's unit line for every
// export, the spectra, the pages and the suite's files.
#pragma once

#include <string>

#include "kit/run/library_calls.h"
#include "kit/run/measures.h"

namespace synthoseis::kit {

// The deck's length unit as the files' headers name it ("m", "cm"; "" when
// the deck gives none). A unit the program reads with a stray bracket
// ("[cm") is given without it, with a warning; "" in `refusal` unless the
// unit holds characters no unit name has.
struct ExportUnit {
  std::string length;
  std::string warning;
  std::string refusal;
};
ExportUnit export_unit(const DeckValues& deck);

// The unit of a quantity for a header: "[m/s2]", or "[-]" without a unit.
std::string unit_label(const std::string& length, const char* suffix);

// The unit of a measure for a header: "[m/s2]", "[m/s]", "[m]" ("[-]"
// without a unit), or "[s]".
std::string unit_label(const std::string& length, MeasureUnit unit);

}  // namespace synthoseis::kit
