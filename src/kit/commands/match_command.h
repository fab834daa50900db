// `synthoseis-kit match`: a recorded motion matched to a deck's target by
// the program's corrective wavelets, alone or as the components of a set.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kit/files/records/read_record.h"
#include "kit/run/finished_run.h"

namespace synthoseis::kit {

struct MatchCommand {
  std::vector<std::string> records;  // H1, or H1 H2, or H1 H2 V (or one file of them)
  std::string deck_path;             // the horizontals' target
  std::string vertical_deck_path;    // V's target
  std::filesystem::path folder;
  records::OptionTexts reading;
  std::optional<double> resample;
  std::vector<std::string> formats;
  bool page = true;
};

// One record: DIR is its run folder (report.txt, the exports, the page,
// run.json). A set: DIR/h1, DIR/h2 (and DIR/v) and DIR/pairs.csv, the pair
// spectra of seed and match against the target and 1.1 x target. Prints
// what matching changed. 0 done, 1 with warnings or a file not written, 2
// refused.
int run_match(const MatchCommand& command, std::ostream& out, std::ostream& err);

// The largest deviation of a spectrum from the target over the run's
// periods, |SV / target - 1| in percent, and its period.
struct Deviation {
  double percent = 0, period = 0;
};
Deviation largest_deviation(const FinishedRun& run, const std::vector<double>& sv);

// What matching changed, as text: the fit of seed and match and the table
// of measures.
std::string match_summary(const FinishedRun& run);

}  // namespace synthoseis::kit
