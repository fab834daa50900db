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
  // The run's warnings (kit/files/run_notices.h), of the motion as the
  // program wrote it: how many, and each kind once.
  std::size_t warning_count = 0;
  std::vector<std::string> warnings;
};

// A file the suite delivers for the analysis: a motion's export (its
// scaled one when the suite is scaled), with its SHA-256.
struct DeliveredFile {
  std::string motion;  // "member-0003/h1"
  std::string path;    // relative to the suite
  std::string sha256;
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
  std::vector<DeliveredFile> files;         // every motion's export files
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

// Why the request cannot judge a suite of the deck (an option of another
// rule, a missing T1 or period range, a band outside the target's
// periods), before any member has run; "" when it can, and for a deck
// that does not run (the suite refuses it).
std::string check_request_refusal(const CheckRequest& request, const std::string& deck_text);

// Computes the check of a suite folder; returns "" or why the suite cannot
// be checked (no suite, members not complete, a band outside the target's
// periods, a missing T1).
std::string check_suite(const std::filesystem::path& folder, const CheckRequest& request, SuiteCheck& check);

}  // namespace synthoseis::kit
