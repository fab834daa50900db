/*
 * Turns a suite into two Slurm batch scripts, one array job for the motions and one job for the
 * check, and prints the shell line that submits them; it submits nothing itself. run_slurm first
 * finds the program and refuses an unusable check, then opens the suite, whose number of runs
 * sizes the array, and writes both scripts under slurm/. slurm_scripts only builds text, so the
 * folder it receives is made absolute beforehand: the jobs need not start in the present
 * directory.
 */
#include "kit/suite/suite_slurm.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "kit/files/output_files.h"
#include "kit/run/exit_status.h"
#include "kit/run/input_files.h"
#include "kit/run/library_calls.h"
#include "kit/suite/suite_check.h"
#include "kit/suite/suite_folder.h"

namespace synthoseis::kit {

namespace fs = std::filesystem;

namespace {

// A word for the shell, in single quotes.
std::string quoted(const std::string& word) {
  // Within single quotes the shell leaves all but the quote itself alone, so that one closes the
  // string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  std::string text = "'";
  for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

}  // namespace

SlurmScripts slurm_scripts(const SlurmOptions& options, std::int64_t runs, const fs::path& folder,
                           const fs::path& kit) {
  const fs::path logs = folder / "slurm" / "logs";
  // The directives both jobs share; sbatch reads a directive's value in
  // double quotes as one word.
  std::ostringstream common;
  common << "#SBATCH --cpus-per-task=" << options.cpus_per_task << "\n";
  // An empty option writes no directive, which leaves the choice to the cluster's defaults.
  if (!options.partition.empty()) common << "#SBATCH --partition=\"" << options.partition << "\"\n";
  if (!options.account.empty()) common << "#SBATCH --account=\"" << options.account << "\"\n";
  if (!options.time.empty()) common << "#SBATCH --time=\"" << options.time << "\"\n";
  if (!options.memory.empty()) common << "#SBATCH --mem=\"" << options.memory << "\"\n";
  for (const std::string& option : options.sbatch_options) common << "#SBATCH " << option << "\n";

  std::ostringstream array;
  array << "#!/bin/sh\n"
        << "# One array task per motion of the suite in " << folder.string() << ".\n"
        << "# A task whose motion is already complete does nothing, so a requeued\n"
        << "# or repeated task is harmless.\n"
        << "#SBATCH --job-name=synthoseis-suite\n"
        << "#SBATCH --array=0-" << runs - 1;
  // With 20 runs and a limit of 4 the directive reads --array=0-19%4. The task numbers start at 0
  // because they are handed on unchanged as --index.
  if (options.max_running) array << "%" << *options.max_running;
  array << "\n" << common.str();
  // sbatch stops reading directives at the first command, so these must stay above the export. %A
  // and %a are the array's job number and the task's index, giving each task its own log. exec
  // replaces the shell, so the program's exit status becomes the task's, which the afterok
  // dependency relies on.
  array << "#SBATCH --output=\"" << (logs / "member_%A_%a.out").string() << "\"\n"
        << "#SBATCH --error=\"" << (logs / "member_%A_%a.err").string() << "\"\n"
        << "# The program's response spectrum uses the cores the task was given.\n"
        << "export SYNTHOSEIS_THREADS=\"${SLURM_CPUS_PER_TASK:-" << options.cpus_per_task << "}\"\n"
        << "exec " << quoted(kit.string()) << " suite member " << quoted(folder.string())
        << " --index \"$SLURM_ARRAY_TASK_ID\"\n";

  std::ostringstream check;
  check << "#!/bin/sh\n"
        << "# The check of the suite in " << folder.string() << ", once every motion is done.\n"
        << "#SBATCH --job-name=synthoseis-suite-check\n"
        << common.str();
  check << "#SBATCH --output=\"" << (logs / "check_%j.out").string() << "\"\n"
        << "#SBATCH --error=\"" << (logs / "check_%j.err").string() << "\"\n"
        << "exec " << quoted(kit.string()) << " suite check " << quoted(folder.string()) << " "
        << options.check.arguments() << "\n";
  return {array.str(), check.str()};
}

fs::path job_program(const fs::path& programs, std::string& reason) {
  std::error_code error;
  auto runnable = [&error](const fs::path& path) {
    // The test for a regular file is needed as well, since a directory can also pass the X_OK
    // test.
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
  };
  // A folder named explicitly is final: if it holds no runnable program, `reason` is set and PATH
  // is not searched. This is the one case that sets `reason`, and the caller tests it rather than
  // the path.
  if (!programs.empty()) {
    const fs::path kit = fs::absolute(programs / "synthoseis-kit", error);
    if (runnable(kit)) return kit;
    reason = "--programs " + programs.string() + " holds no synthoseis-kit to run";
    return {};
  }
  if (const char* path = std::getenv("PATH")) {
    std::string rest = path;
    // Takes one entry per turn: "/a::/b" gives "/a", an empty entry and "/b". The empty one, which
    // a shell would read as the current directory, is skipped.
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string place = rest.substr(0, colon);
      rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
      if (place.empty()) continue;
      // A relative PATH entry is resolved now, against the present directory, since the path goes
      // into a script that may run elsewhere.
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
  std::string reason;
  const fs::path kit = job_program(options.programs, reason);
  if (!reason.empty()) {
    err << command << reason << "\n";
    return kExitUnusable;
  }
  // A check that cannot be judged is refused now, before the folder is
  // written, not after the array has run. (A deck that cannot be read is
  // open_suite's to name.)
  std::string deck_text;
  // When the deck cannot be read, the reason left here is overwritten by the result of open_suite.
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
  // Slurm does not create the folders of its log files, so they must exist before the jobs are
  // submitted.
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
  // Only this line goes to `out`, so it can be passed straight to a shell. With --parsable, sbatch
  // prints the job number, possibly followed by a semicolon and the cluster; ${jobid%%;*} cuts
  // that off, turning 123;name into 123. afterok on an array waits until all its tasks have ended
  // with status 0.
  out << "jobid=$(sbatch --parsable " << quoted(members_script.string())
      << ") && sbatch --dependency=afterok:${jobid%%;*} " << quoted(check_script.string()) << "\n";
  return kExitDone;
}

}  // namespace synthoseis::kit
