// Running the members of a suite: all that are missing, J at a time, on
// this machine (`suite run`), or exactly one (`suite member`, the task of
// a cluster job array).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kit/suite/suite_folder.h"

namespace synthoseis::kit {

// Members run at a time, and the cores each member's program is given,
// by the slot it runs in (empty: every core, the program's own choice).
struct JobPlan {
  int jobs = 1;
  std::vector<std::vector<int>> slot_cores;
};
// The plan when --jobs is not given, over the cores this process may use.
JobPlan default_job_plan(const std::vector<int>& cores);
JobPlan job_plan(int jobs, const std::vector<int>& cores);
// The cores this process may run on.
std::vector<int> usable_cores();

struct SuiteRunOptions {
  SuiteRequest request;
  std::filesystem::path folder;
  int jobs = 0;                           // 0: the default plan
  bool progress = false;                  // progress lines on err
};

int run_suite(const SuiteRunOptions& options, std::ostream& out, std::ostream& err);

// `suite member DIR --index I`: I counts the runs of the suite, set by set
// and component by component (set I / C, component I % C).
int run_one_member(const std::filesystem::path& folder, std::int64_t index, std::ostream& out, std::ostream& err);

// Pairs of members whose Phase 1 best seeds are the same: the seed a
// member draws for its next motion can be another member's seed, and then
// both may have kept the same motion. Each pair is (index, index, seed).
struct SharedBestSeed {
  std::int64_t first = 0, second = 0, seed = 0;
};
std::vector<SharedBestSeed> shared_best_seeds(const std::vector<std::optional<std::int64_t>>& best_seeds);

// The summary of a suite's members, one line per member that did not end
// normally or has warnings, and the shared best seeds; returns the exit
// status (0 all done, 1 a member stopped or failed or has warnings, or
// best seeds coincide). The count of members with warnings also goes to
// err, when given.
int write_member_summary(const SuiteFolder& folder, const SuiteDescription& suite, std::ostream& out,
                         std::ostream* err = nullptr);

}  // namespace synthoseis::kit
