#include "kit/suite/suite_slurm.h"

#include <sstream>

#include "kit/exit_status.h"
#include "kit/library_calls.h"
#include "kit/output_files.h"
#include "kit/suite/suite_folder.h"

namespace synthoseis::kit {

namespace fs = std::filesystem;

namespace {

// A word for the shell, in single quotes.
std::string quoted(const std::string& word) {
  std::string text = "'";
  for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

}  // namespace

SlurmScripts slurm_scripts(const SlurmOptions& options, std::int64_t members, const fs::path& folder,
                           const fs::path& kit) {
  const fs::path logs = folder / "slurm" / "logs";
  std::ostringstream array;
  array << "#!/bin/sh\n"
        << "# One array task per member of the suite in " << folder.string() << ".\n"
        << "# A task whose member is already complete does nothing, so a requeued\n"
        << "# or repeated task is harmless.\n"
        << "#SBATCH --job-name=synthoseis-suite\n"
        << "#SBATCH --array=0-" << members - 1;
  if (options.max_running) array << "%" << *options.max_running;
  array << "\n#SBATCH --cpus-per-task=" << options.cpus_per_task << "\n";
  if (!options.partition.empty()) array << "#SBATCH --partition=" << options.partition << "\n";
  // sbatch reads a directive's value in double quotes as one word.
  array << "#SBATCH --output=\"" << (logs / "member_%A_%a.out").string() << "\"\n"
        << "#SBATCH --error=\"" << (logs / "member_%A_%a.err").string() << "\"\n"
        << "# The program's response spectrum uses the cores the task was given.\n"
        << "export SYNTHOSEIS_THREADS=\"${SLURM_CPUS_PER_TASK:-" << options.cpus_per_task << "}\"\n"
        << "exec " << quoted(kit.string()) << " suite member " << quoted(folder.string())
        << " --index \"$SLURM_ARRAY_TASK_ID\"\n";

  std::ostringstream check;
  check << "#!/bin/sh\n"
        << "# The check of the suite in " << folder.string() << ", once every member is done.\n"
        << "#SBATCH --job-name=synthoseis-suite-check\n"
        << "#SBATCH --cpus-per-task=" << options.cpus_per_task << "\n";
  if (!options.partition.empty()) check << "#SBATCH --partition=" << options.partition << "\n";
  check << "#SBATCH --output=\"" << (logs / "check_%j.out").string() << "\"\n"
        << "#SBATCH --error=\"" << (logs / "check_%j.err").string() << "\"\n"
        << "exec " << quoted(kit.string()) << " suite check " << quoted(folder.string()) << " "
        << options.check.arguments() << "\n";
  return {array.str(), check.str()};
}

int run_slurm(const SlurmOptions& options, std::ostream& out, std::ostream& err) {
  const std::string command = "synthoseis-kit suite slurm: ";
  std::error_code error;
  const fs::path folder = fs::absolute(options.folder, error);
  SuiteDescription suite;
  const std::string reason = open_suite(options.deck_path, options.members, options.base_seed, folder, suite);
  if (!reason.empty()) {
    err << command << reason << "\n";
    return kExitUnusable;
  }
  fs::create_directories(folder / "slurm" / "logs", error);
  if (error) {
    err << command << "cannot create " << (folder / "slurm" / "logs").string() << ": " << error.message() << "\n";
    return kExitUnusable;
  }
  const fs::path kit = kit_program();
  const SlurmScripts scripts = slurm_scripts(options, suite.members, folder, kit);
  const fs::path members_script = folder / "slurm" / "members.sbatch", check_script = folder / "slurm" / "check.sbatch";
  const std::string failure = write_all_or_nothing({{members_script, scripts.members}, {check_script, scripts.check}});
  if (!failure.empty()) {
    err << command << failure << "\n";
    return kExitWarnings;
  }
  out << "jobid=$(sbatch --parsable " << quoted(members_script.string())
      << ") && sbatch --dependency=afterok:${jobid%%;*} " << quoted(check_script.string()) << "\n";
  return kExitDone;
}

}  // namespace synthoseis::kit
