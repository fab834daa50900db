// Decks written from a design code: the code spectrum at points the
// program's log-log interpolation follows within 0.5 %, the peak ground
// acceleration the code implies, and the other values at commented
// defaults. The request is a plain value of named texts, so that a command
// line and any other caller fill it the same way; nothing here opens a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace synthoseis::kit {

using NamedTexts = std::vector<std::pair<std::string, std::string>>;

// What the engineer asks for. Names are the command's option names without
// their dashes ({"ground", "C"}, {"ag", "0.25g"}, {"dt", "0.005"}); a flag
// is set by its name with any value but "false", "no" or "0".
struct TargetRequest {
  std::string code;          // one of kTargetCodes
  NamedTexts parameters;     // the code's: type, ground, ag, sds, csv, unit, ...
  NamedTexts deck_options;   // the deck's: length-unit, gravity, dt, duration, ...
  std::string table_text;    // code "table": the CSV text (the parameter "csv" names its file)
};

inline const std::vector<std::string> kTargetCodes = {"ec8", "asce7-16", "table"};

// Names accepted for each code and for the deck, in the order they are
// recorded and described.
const std::vector<std::string>& code_parameter_names(const std::string& code);
const std::vector<std::string>& deck_option_names();
// Parameters that are flags (given without a value).
bool is_flag(const std::string& name);

struct TargetDeck {
  std::string text;                   // the deck; empty when refused
  std::string summary;                // one line: the basis, the points, the PGA
  std::vector<std::string> warnings;  // the deck is written all the same
  std::string error;                  // why there is no deck, naming the option
};

TargetDeck target_deck(const TargetRequest& request);

// The code spectrum as the deck holds it, in the deck's acceleration unit:
// the zero-period value at T = 0, then every point of the deck as a
// pseudo-acceleration.
struct TargetPoints {
  std::vector<double> periods, values;
  std::string acceleration_unit;  // "m/s2"
  std::vector<std::string> warnings;
  std::string error;
};

TargetPoints target_points(const TargetRequest& request);

// The points as CSV: a header, then period and value per line.
std::string target_points_csv(const TargetPoints& points);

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

// The record of any deck text; none when the deck holds no record, and
// none with the reason in `problem` when its record cannot be read.
std::optional<RecordedBasis> recorded_basis(std::string_view deck_text, std::string* problem = nullptr);

}  // namespace synthoseis::kit
