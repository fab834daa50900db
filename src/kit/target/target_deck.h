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

#include "kit/target/target_request.h"

namespace synthoseis::kit {


// The codes, by the names `target` takes (the table of codes,
// kit/target/target_codes.cpp), and their standards for a description
// ("EN 1998-1, ASCE/SEI 7-16, a table").
std::vector<std::string> target_code_names();
std::string target_codes_description();

// Names accepted for each code and for the deck, in the order they are
// recorded and described.
const std::vector<std::string>& code_parameter_names(const std::string& code);
const std::vector<std::string>& deck_option_names();
// Parameters that are flags (given without a value).
bool is_flag(const std::string& name);

// Every option of `target`, for a command line: the codes' options, each
// once with the codes that take it named in its help ("ec8, table: damping
// ratio ..."), then the deck's.
struct TargetOption {
  std::string name;   // without its dashes
  std::string help;
  std::string codes;  // "ec8, table"; "" for an option of the deck
  bool flag = false;
};
std::vector<TargetOption> target_options();

// The options of the code that name a file whose text the request carries
// in table_text (a table's CSV: "csv"; TS 1170.5's "site-json" and
// "site-csv"); none when the code reads no file. A request gives at most
// one of them, and the text is that file's.
std::vector<std::string> code_file_options(const std::string& code);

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

// The record of any deck text; none when the deck holds no record, and
// none with the reason in `problem` when its record cannot be read.
std::optional<RecordedBasis> recorded_basis(std::string_view deck_text, std::string* problem = nullptr);

}  // namespace synthoseis::kit
