// `suite slurm`: a suite run on a SLURM cluster as a job array of members
// and a check job that waits for all of them.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "kit/suite/suite_check.h"

namespace synthoseis::kit {

struct SlurmOptions {
  std::string deck_path;
  std::filesystem::path folder;
  std::int64_t members = 0;
  std::optional<std::int64_t> base_seed;
  std::optional<int> max_running;
  std::string partition;
  int cpus_per_task = 1;
  CheckRequest check;
};

// The two job scripts, for a suite folder already described, with the
// synthoseis-kit to run (absolute paths).
struct SlurmScripts {
  std::string members, check;
};
SlurmScripts slurm_scripts(const SlurmOptions& options, std::int64_t members, const std::filesystem::path& folder,
                           const std::filesystem::path& kit);

// Writes DIR/slurm/members.sbatch and check.sbatch and prints the sbatch
// command line that submits them. 0 written, 2 unusable deck, seeds or
// folder.
int run_slurm(const SlurmOptions& options, std::ostream& out, std::ostream& err);

}  // namespace synthoseis::kit
