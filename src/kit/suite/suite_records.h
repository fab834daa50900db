// A suite of recorded motions (`suite from-records`): its members the
// records matched to the suite's deck, or the records as recorded, each an
// ordinary member folder (a run folder with its status), so that `suite
// check`, `suite scale`, the page and `export` take them as they take the
// members of an artificial suite.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kit/files/record_motion.h"
#include "kit/files/records/read_record.h"

namespace synthoseis::kit {

// The files of one set of records, in the order of its components.
struct RecordSetFiles {
  std::string name;
  std::vector<RecordFile> files;
};

// The sets by the files' names: a name that begins with PEER's record
// sequence number (RSN175_...) belongs to the set of that number, its
// files in the order of their names, a vertical one (its last field UP,
// DWN, DN, UD, V, VER, VERT or Z) last; a name that ends in _H1, _H2 or _V
// (or -H1, .H1, ..., case aside) belongs to the set of the name before
// it; any other file is a set of its own, of all its components. A folder
// gives its files whose names end in .AT2, .smc, .bbp, .txt, .dat, .acc,
// .csv or .json, in the order of their names. "" or the reason.
std::string sets_by_naming(const std::vector<std::string>& inputs, std::vector<RecordSetFiles>& sets);

// The sets of a CSV table whose header row begins "set,component,file",
// optionally followed by the columns "record component" (the one
// component of a file of several), "unit" (of a file that states none) and
// "dt" (of a file that states no step), in any order: components H1, H2,
// V (a set of one has H1 alone); files relative to the table's folder. ""
// or the reason, naming the line.
std::string sets_from_table(const std::filesystem::path& table, std::vector<RecordSetFiles>& sets);

struct RecordSuiteRequest {
  std::vector<std::string> inputs;  // record files and folders
  std::string sets_table;           // --sets: the table of sets instead of the names
  std::string deck_path, vertical_deck_path;
  bool match = true;                // --match; false: --scale, the records as recorded
  records::OptionTexts reading;
  std::optional<double> resample;
  int jobs = 1;
};

// Makes the suite folder, or completes it: a folder that holds the same
// suite gets only its missing members. 0 done, 1 with warnings, 2 refused.
int run_records_suite(const RecordSuiteRequest& request, const std::filesystem::path& folder, std::ostream& out,
                      std::ostream& err);

}  // namespace synthoseis::kit
