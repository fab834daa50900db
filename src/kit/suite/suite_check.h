// `suite check`: the suite's spectra from its members' motions, their mean,
// minimum and maximum, and the verdict of a rule.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kit/finished_run.h"
#include "kit/suite/suite_folder.h"
#include "kit/suite/suite_rules.h"

namespace synthoseis::kit {

// The rule as asked for on the command line; values not given take the
// rule's numbers from the table.
struct CheckRequest {
  std::string rule;
  std::optional<double> t1, ratio, from, to, lower, upper, min_d5_75;
  std::optional<std::int64_t> min_members, max_adjacent;
  std::optional<int> per_decade;

  // The same request as command-line arguments ("--rule ec8 --T1 1").
  std::string arguments() const;
};

// Everything a check computed, for the files and the page.
struct SuiteCheck {
  RuleSettings rule;
  std::string title;                 // the deck's title, centred as the program prints it
  std::int64_t base_seed = 0;
  std::string unit;                  // the deck's length unit
  std::vector<double> damping;       // the deck's damping ratios
  std::vector<double> periods;       // the check grid
  std::vector<double> target;        // target pseudo-acceleration, primary damping
  std::vector<std::string> member_names;
  // Pseudo-accelerations [damping][member][period].
  std::vector<std::vector<std::vector<double>>> members;
  SuiteSpectra primary;              // what the rule was evaluated on
  std::vector<CriterionVerdict> verdicts;
  bool passed = false;
};

// The run of a complete member: its run folder, or for a member of a suite
// made before members kept their run, its report read back with its deck.
// "" or the reason.
std::string load_member_run(const SuiteFolder& folder, std::int64_t index, FinishedRun& run);

// Computes the check of a suite folder; returns "" or why the suite cannot
// be checked (no suite, members not complete, a band outside the target's
// periods, a missing T1).
std::string check_suite(const std::filesystem::path& folder, const CheckRequest& request, SuiteCheck& check);

std::string check_csv(const SuiteCheck& check);
std::string check_verdict_text(const SuiteCheck& check);
std::string check_json(const SuiteCheck& check);

// `suite check DIR --rule ...`: writes DIR/check/RULE.csv, .txt and .json,
// prints the verdict. 0 pass, 1 fail, 2 unusable suite.
int run_check(const std::filesystem::path& folder, const CheckRequest& request, std::ostream& out, std::ostream& err);

}  // namespace synthoseis::kit
