// `suite check`: the suite's spectra from its members' motions (each
// component's, and the pair spectra and correlations of sets), their mean,
// least and greatest, the verdict of a rule, the least scale factor when
// an amplitude criterion fails, and the table of the records.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kit/run/finished_run.h"
#include "kit/suite/check_options.h"
#include "kit/suite/suite_folder.h"
#include "kit/suite/suite_rules.h"

namespace synthoseis::kit {

// One line of the table of records: a motion of the suite and its measures
// (after the suite's scale factor).
struct RecordRow {
  std::string set, component;  // "member-0003", "H1" ("" for single motions)
  std::int64_t seed_given = 0, seed_kept = 0;
  RunMeasures measures;
  double scale_factor = 1;
  std::string files;  // the member's folder, relative to the suite
  // A recorded motion: its file, what the file says of it, and whether it
  // was matched ("" for an artificial motion).
  std::string source;
};

// Everything a check computed, for the files and the page.
struct SuiteCheck {
  CheckRequest request;
  RuleSettings rule;
  std::string title;                 // the deck's title, centred as the program prints it
  std::int64_t base_seed = 0;
  int components = 1;
  std::string record_kind;           // a suite of records: "matched" or "as recorded"
  double scale_factor = 1;
  std::string unit;                  // the deck's length unit
  std::vector<double> damping;       // the deck's damping ratios
  std::vector<double> periods;       // the check grid
  std::vector<double> target;        // target pseudo-acceleration, primary damping
  std::vector<std::string> member_names;  // members (sets)
  // Single motions: pseudo-accelerations [damping][member][period].
  std::vector<std::vector<std::vector<double>>> members;
  SuiteSpectra primary;              // what the rule was evaluated on
  std::vector<CriterionVerdict> verdicts;
  ScaleAdvice scale;                 // the least factor, when an amplitude criterion fails
  std::vector<RecordRow> records;
  std::vector<std::string> former_members;  // folders of members the suite no longer has
  std::string fingerprint;           // of the suite's description and every member's status
  bool passed = false;
};

// The run of a complete member: its run folder, or for a member of a suite
// made before members kept their run, its report read back with its deck.
// "" or the reason.
std::string load_member_run(const SuiteFolder& folder, std::int64_t index, FinishedRun& run);

// What the suite is now: its description and the recorded status of every
// member, as one SHA-256. A check records it; a page drawn later compares.
std::string suite_fingerprint(const std::filesystem::path& folder);

// Computes the check of a suite folder; returns "" or why the suite cannot
// be checked (no suite, members not complete, a band outside the target's
// periods, a missing T1).
std::string check_suite(const std::filesystem::path& folder, const CheckRequest& request, SuiteCheck& check);

}  // namespace synthoseis::kit
