// `suite slurm`: a suite run on a SLURM cluster as a job array of members
// and a check job that waits for all of them.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kit/suite/suite_check.h"

namespace synthoseis::kit {

struct SlurmOptions {
  SuiteRequest request;
  std::filesystem::path folder;
  std::optional<int> max_running;
  int cpus_per_task = 1;
  // The folder of the programs the jobs run: the synthoseis-kit found there
  // (--programs DIR), else the one on PATH at submission, else this one.
  std::filesystem::path programs;
  std::string partition, account, time, memory;  // sbatch's --partition, --account, --time, --mem
  std::vector<std::string> sbatch_options;       // further options, each written as a directive
  CheckRequest check;
};

// The two job scripts, for a suite folder already described, with the
// synthoseis-kit to run (absolute paths); `runs` array tasks, one per run.
struct SlurmScripts {
  std::string members, check;
};
SlurmScripts slurm_scripts(const SlurmOptions& options, std::int64_t runs, const std::filesystem::path& folder,
                           const std::filesystem::path& kit);

// Why the scripts cannot carry the options (a directive value, or the
// suite folder in the log paths, holding what ends a directive or what
// sbatch reads apart): one line naming the option, or "".
std::string slurm_refusal(const SlurmOptions& options, const std::filesystem::path& folder);

// The synthoseis-kit the jobs run: in `programs` when given (empty when it
// has none), else the first on PATH, else the running one.
std::filesystem::path job_program(const std::filesystem::path& programs, std::string& reason);

// Writes DIR/slurm/members.sbatch and check.sbatch and prints the sbatch
// command line that submits them. 0 written, 2 unusable deck, seeds or
// folder.
int run_slurm(const SlurmOptions& options, std::ostream& out, std::ostream& err);

}  // namespace synthoseis::kit
