// What a deck is written from (a code and its options as named texts),
// and the design basis a written deck records, for the deck writer and the
// pieces of kit/target it is made of.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace synthoseis::kit {

using NamedTexts = std::vector<std::pair<std::string, std::string>>;

// What the engineer asks for. Names are the command's option names without
// their dashes ({"ground", "C"}, {"ag", "0.25g"}, {"dt", "0.005"}); a flag
// is set by its name with any value but "false", "no" or "0".
struct TargetRequest {
  std::string code;          // one of target_code_names()
  NamedTexts parameters;     // the code's: type, ground, ag, sds, csv, unit, ...
  NamedTexts deck_options;   // the deck's: length-unit, gravity, dt, duration, ...
  std::string table_text;    // the text of the file the code's file option names (a table's CSV, a USGS answer)
};

// The design basis a `target`-written deck records in its comment before
// the target points ("design basis: ec8 type=1 ground=C ag=0.25g ...").
struct RecordedBasis {
  std::string code;
  NamedTexts parameters;          // as recorded, the deck's unit and gravity apart
  std::string description;        // "EN 1998-1:2004 horizontal elastic, Type 1, ground C, ag = 0.25 g, 5 %"
  std::string zero_period_symbol; // "ag*S"
  double zero_period = 0;         // in the deck's acceleration unit
  std::string acceleration_unit;  // "m/s2"
  int line = 0;                   // the deck line holding the record
};

}  // namespace synthoseis::kit
