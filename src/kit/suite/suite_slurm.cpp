#include "kit/suite/suite_slurm.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <sstream>

#include "kit/files/output_files.h"
#include "kit/files/quoting.h"
#include "kit/run/exit_status.h"
#include "kit/run/input_files.h"
#include "kit/run/library_calls.h"
#include "kit/suite/suite_check.h"
#include "kit/suite/suite_folder.h"

namespace synthoseis::kit {

namespace fs = std::filesystem;

SlurmScripts slurm_scripts(const SlurmOptions& options, std::int64_t runs, const fs::path& folder,
                           const fs::path& kit) {
  const fs::path logs = folder / "slurm" / "logs";
  // The directives both jobs share; sbatch reads a directive's value in
  // double quotes as one word. The values were refused before when a
  // directive cannot carry them (slurm_refusal).
  std::ostringstream common;
  common << "#SBATCH --cpus-per-task=" << options.cpus_per_task << "\n";
  if (!options.partition.empty()) common << "#SBATCH --partition=" << sbatch_value(options.partition) << "\n";
  if (!options.account.empty()) common << "#SBATCH --account=" << sbatch_value(options.account) << "\n";
  if (!options.time.empty()) common << "#SBATCH --time=" << sbatch_value(options.time) << "\n";
  if (!options.memory.empty()) common << "#SBATCH --mem=" << sbatch_value(options.memory) << "\n";
  for (const std::string& option : options.sbatch_options) common << "#SBATCH " << option << "\n";

  std::ostringstream array;
  array << "#!/bin/sh\n"
        << "# One array task per motion of the suite in " << folder.string() << ".\n"
        << "# A task whose motion is already complete does nothing, so a requeued\n"
        << "# or repeated task is harmless.\n"
        << "#SBATCH --job-name=synthoseis-suite\n"
        << "#SBATCH --array=0-" << runs - 1;
  if (options.max_running) array << "%" << *options.max_running;
  array << "\n" << common.str();
  // sbatch replaces %-patterns in the log names: every % of the folder is
  // doubled, and the job's own %A and %a are written after it.
  array << "#SBATCH --output=" << sbatch_filename(logs.string() + "/", "member_%A_%a.out") << "\n"
        << "#SBATCH --error=" << sbatch_filename(logs.string() + "/", "member_%A_%a.err") << "\n"
        << "# The program's response spectrum uses the cores the task was given.\n"
        << "export SYNTHOSEIS_THREADS=\"${SLURM_CPUS_PER_TASK:-" << options.cpus_per_task << "}\"\n"
        << "exec " << shell_word(kit.string()) << " suite member " << shell_word(folder.string())
        << " --index \"$SLURM_ARRAY_TASK_ID\"\n";

  std::ostringstream check;
  check << "#!/bin/sh\n"
        << "# The check of the suite in " << folder.string() << ", once every motion is done.\n"
        << "#SBATCH --job-name=synthoseis-suite-check\n"
        << common.str();
  check << "#SBATCH --output=" << sbatch_filename(logs.string() + "/", "check_%j.out") << "\n"
        << "#SBATCH --error=" << sbatch_filename(logs.string() + "/", "check_%j.err") << "\n"
        << "exec " << shell_word(kit.string()) << " suite check " << shell_word(folder.string()) << " "
        << options.check.arguments() << "\n";
  return {array.str(), check.str()};
}

std::string slurm_refusal(const SlurmOptions& options, const fs::path& folder) {
  const std::pair<const char*, const std::string*> values[] = {{"--partition", &options.partition},
                                                                {"--account", &options.account},
                                                                {"--time", &options.time},
                                                                {"--mem", &options.memory}};
  for (const auto& [name, value] : values) {
    if (const std::string refusal = sbatch_refusal(*value); !refusal.empty()) return std::string(name) + " " + refusal;
  }
  for (const std::string& option : options.sbatch_options) {
    if (const std::string refusal = sbatch_refusal(option); !refusal.empty()) return "--sbatch " + refusal;
  }
  // The folder is written into the log paths of the directives.
  if (const std::string refusal = sbatch_refusal(folder.string()); !refusal.empty()) {
    return "the suite folder (--out) " + refusal;
  }
  // The longest log name, with the largest job and task ids, must be a path
  // the nodes can open.
  const std::string longest = (folder / "slurm" / "logs" / "member_4294967295_4294967295.out").string();
  if (longest.size() >= static_cast<std::size_t>(PATH_MAX)) {
    return "the suite folder's path (--out) is " + std::to_string(folder.string().size()) +
           " bytes long: its job logs' paths would pass the " + std::to_string(PATH_MAX - 1) + " bytes a path may have";
  }
  return "";
}

fs::path job_program(const fs::path& programs, std::string& reason) {
  std::error_code error;
  auto runnable = [&error](const fs::path& path) {
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
  };
  if (!programs.empty()) {
    const fs::path kit = fs::absolute(programs / "synthoseis-kit", error);
    if (runnable(kit)) return kit;
    reason = "--programs " + programs.string() + " holds no synthoseis-kit to run";
    return {};
  }
  if (const char* path = std::getenv("PATH")) {
    std::string rest = path;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string place = rest.substr(0, colon);
      rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
      if (place.empty()) continue;
      const fs::path kit = fs::absolute(fs::path(place) / "synthoseis-kit", error);
      if (runnable(kit)) return kit;
    }
  }
  return kit_program();
}

int run_slurm(const SlurmOptions& options, std::ostream& out, std::ostream& err) {
  const std::string command = "synthoseis-kit suite slurm: ";
  std::error_code error;
  const fs::path folder = fs::absolute(options.folder, error);
  SuiteDescription suite;
  std::string reason = slurm_refusal(options, folder);
  if (!reason.empty()) {
    err << command << reason << "\n";
    return kExitUnusable;
  }
  const fs::path kit = job_program(options.programs, reason);
  if (!reason.empty()) {
    err << command << reason << "\n";
    return kExitUnusable;
  }
  // A check that cannot be judged is refused now, before the folder is
  // written, not after the array has run. (A deck that cannot be read is
  // open_suite's to name.)
  std::string deck_text;
  if (read_input_file(options.request.deck_path, deck_text, reason)) {
    reason = check_request_refusal(options.check, deck_text);
    if (!reason.empty()) {
      err << command << "the check: " << reason << "\n";
      return kExitUnusable;
    }
  }
  reason = open_suite(options.request, folder, suite);
  if (!reason.empty()) {
    err << command << reason << "\n";
    return kExitUnusable;
  }
  fs::create_directories(folder / "slurm" / "logs", error);
  if (error) {
    err << command << "cannot create " << (folder / "slurm" / "logs").string() << ": " << error.message() << "\n";
    return kExitUnusable;
  }
  const SlurmScripts scripts = slurm_scripts(options, suite.runs(), folder, kit);
  const fs::path members_script = folder / "slurm" / "members.sbatch", check_script = folder / "slurm" / "check.sbatch";
  const std::string failure = write_all_or_nothing({{members_script, scripts.members}, {check_script, scripts.check}});
  if (!failure.empty()) {
    err << command << failure << "\n";
    return kExitWarnings;
  }
  out << "jobid=$(sbatch --parsable " << shell_word(members_script.string())
      << ") && sbatch --dependency=afterok:${jobid%%;*} " << shell_word(check_script.string()) << "\n";
  return kExitDone;
}

}  // namespace synthoseis::kit
