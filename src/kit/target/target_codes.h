// The design codes a deck can be written from, one row each: its options
// with their help, how its options give its spectrum (through codes/), and
// what its deck says of it. The command line, the check of a request's
// names, the deck writer and the reading of a deck's recorded basis take
// everything about a code from its row; nothing else in the companion
// branches on a code's name. How to add a code: target_codes.cpp.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "kit/target/target_values.h"

namespace synthoseis::kit::target {

// An option of a code, as `target` takes it (--name) and a deck records it
// (name=value; a flag by its name alone).
struct CodeOption {
  std::string_view name;
  std::string_view help;
  bool flag = false;
  // Only in a deck's record, never given: what the code reads from a file
  // and the deck keeps as its design basis (a USGS answer's site class).
  bool recorded_only = false;
};

// An option a code does not take, with the reason the code gives for it
// ("--vertical: the TBEC-2018 vertical spectrum is not here: ...").
struct AbsentOption {
  std::string_view name;
  std::string_view reason;
};

struct TargetCode {
  std::string_view name;      // the CODE of `target` and of a deck's record: "ec8"
  std::string_view standard;  // for the command's description: "EN 1998-1"
  std::span<const CodeOption> options;  // in the order a deck records them
  // The spectrum and record of a request: reads the options (refusing
  // with the option's name) and builds the code's spectrum in codes/.
  Basis (*basis)(const Texts& options, const DeckUnits& units, const std::string& table_text);
  // The comment line the deck gives above its damping ratio.
  std::string_view damping_comment;
  // The points are the code's own rows (a table): --t-min and --t-max are
  // refused, the rows give the range.
  bool rows_give_the_range = false;
  // For a code whose record cannot rebuild its spectrum (a table: its rows
  // are not in the record), the zero-period value from the recorded
  // options; nullptr: the basis is built again from them.
  void (*recorded_zero_period)(const Texts& options, const DeckUnits& units, RecordedBasis& basis) = nullptr;
  // The options naming a file whose text the basis reads (a table's CSV);
  // at most one of them is given.
  std::span<const std::string_view> file_options = {};
  // Options of other codes this code refuses with a reason of its own.
  std::span<const AbsentOption> absent = {};
};

std::span<const TargetCode> target_codes();

// The code of the name; nullptr for none.
const TargetCode* find_code(std::string_view name);

// "ec8, asce7-16 or table".
std::string code_names_text();

}  // namespace synthoseis::kit::target
