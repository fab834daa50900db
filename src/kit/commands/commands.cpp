/*
 * Carries out the subcommands of the kit on top of one shared step, obtain_run, which turns the
 * command words into a FinishedRun from a folder, a deck, or a deck with its report. obtain_motion
 * adds the test that the run holds a motion and a unit that can be exported, and export, spectra
 * and page start from it. Files are first built in memory as a list and then handed to
 * write_all_or_nothing in one call. Refused input returns kExitUnusable after a message on err,
 * while a failed write returns kExitWarnings.
 */
#include "kit/commands/commands.h"

#include <filesystem>

#include "base/capacities.h"
#include "kit/commands/explain.h"
#include "kit/commands/suite_commands.h"
#include "kit/files/export.h"
#include "kit/files/output_files.h"
#include "kit/files/own_files.h"
#include "kit/files/page.h"
#include "kit/files/provenance.h"
#include "kit/files/run_notices.h"
#include "kit/files/spectra.h"
#include "kit/run/exit_status.h"
#include "kit/run/from_report.h"
#include "kit/run/in_process.h"
#include "kit/run/input_files.h"
#include "kit/run/run_json.h"
#include "kit/run/text_fields.h"
#include "kit/suite/member_proof.h"
#include "kit/suite/suite_folder.h"
#include "kit/suite/suite_page.h"

namespace synthoseis::kit {

namespace fs = std::filesystem;

namespace {

// A report begins with its banner, a row of 80 asterisks; a deck with its
// title line.
bool looks_like_report(const std::string& text) { return text.starts_with(std::string(80, '*')); }

std::string file_name(const std::string& path) { return fs::path(path).filename().string(); }

// A name given by the user wins over the deck's file name without its extension. Either one passes
// through safe_stem before it becomes part of an output path.
std::string stem_of(const std::string& name, const std::string& deck_path) {
  return safe_stem(name.empty() ? fs::path(deck_path).stem().string() : name);
}

// Creates the folder for a command's files; "" or the reason.
std::string make_folder(const fs::path& folder) {
  // With an error_code the call reports a failure instead of throwing, and a folder that already
  // exists is no error.
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return "cannot create " + folder.string() + ": " + error.message();
  return "";
}

}  // namespace

// A deck that cannot be explained leaves out empty and puts the reason on err. Warnings are part
// of the text on out, and the exit status repeats that there were some, so a script need not parse
// the text.
int run_explain(const std::string& deck_path, std::ostream& out, std::ostream& err) {
  std::string text, reason;
  if (!read_input_file(deck_path, text, reason)) {
    err << "synthoseis-kit explain: " << reason << "\n";
    return kExitUnusable;
  }
  const Explanation explanation = explain_deck(text);
  if (explanation.verdict == Explanation::Verdict::unusable) {
    err << "synthoseis-kit explain: " << deck_path << ": " << explanation.failure << "\n";
    return kExitUnusable;
  }
  out << "Deck:         " << deck_path << "\n" << explanation.text;
  return explanation.verdict == Explanation::Verdict::warnings ? kExitWarnings : kExitDone;
}

int run_run(const RunCommand& command, std::ostream& out, std::ostream& err) {
  const std::string prefix = "synthoseis-kit run: ";
  std::string deck_text, reason;
  if (!read_input_file(command.deck_path, deck_text, reason)) {
    err << prefix << reason << "\n";
    return kExitUnusable;
  }
  // The folder is made before the deck is run, so a path that cannot be created is refused before
  // the computation is spent.
  reason = make_folder(command.folder);
  if (!reason.empty()) {
    err << prefix << reason << "\n";
    return kExitUnusable;
  }
  FinishedRun run = run_in_process(file_name(command.deck_path), std::move(deck_text));
  run.component = command.component;
  // The program's own words first, exactly as it writes them.
  err << run.standard_error;

  std::vector<std::string> warnings;
  // Building the list also fills warnings, so they can be printed only after this call. The files
  // themselves are written further down.
  std::vector<OutputFile> files = run_folder_files(run, command.folder, stem_of(command.name, command.deck_path),
                                                   command.formats, command.page, warnings);
  for (const std::string& warning : warnings) err << prefix << "warning: " << warning << "\n";
  // The run's warnings, each kind once with how often, and a final PGA
  // away from PGA_TARGET: after the program's own standard error, which
  // stays as the program writes it.
  const RunNotices notices = run_notices(run);
  // Caps what a run with many kinds of warning prints: 7 kinds give five lines and then "and 2
  // more kinds", with the report named as the place to find them.
  constexpr std::size_t kKindsShown = 5;
  for (std::size_t i = 0; i < notices.lines.size() && i < kKindsShown; ++i) {
    err << prefix << "warning: " << notices.lines[i] << "\n";
  }
  if (notices.lines.size() > kKindsShown) {
    err << prefix << "warning: and " << notices.lines.size() - kKindsShown << " more kinds of warning in "
        << kReportFileName << "\n";
  }
  // The paths go to out only once the whole set is written, so a listed path is a file that this
  // command wrote.
  const std::string failure = write_all_or_nothing(files);
  if (!failure.empty()) {
    err << prefix << failure << "\n";
    return kExitWarnings;
  }
  for (const OutputFile& file : files) out << file.path.string() << "\n";
  // Unreadable input keeps the program's status; a run that stopped (the
  // program's status 0: its own stop line says why) or ended with warnings,
  // the run's or the files', is status 1 as every command's: no success.
  if (run.exit_status != kExitDone) return run.exit_status;
  if (run.end == RunEnd::stopped) return kExitWarnings;
  return warnings.empty() && notices.lines.empty() ? kExitDone : kExitWarnings;
}

// words must hold at least one entry: words[0] is the folder or deck and words[1], when present,
// the report. The caller may use run only when kExitDone comes back, because a refused report can
// already have assigned it.
int obtain_run(const std::string& command, const std::vector<std::string>& words, FinishedRun& run,
               std::ostream& err) {
  const std::string prefix = "synthoseis-kit " + command + ": ";
  std::error_code error;
  // The error_code form does not throw: a path that cannot be examined counts as no folder and
  // goes on to read_input_file, which gives the reason.
  if (words.size() == 1 && fs::is_directory(words[0], error)) {
    if (!is_run_folder(words[0])) {
      err << prefix << words[0] << " is a folder without a run.json; give a deck, a deck and its report, "
          << "or a folder written by synthoseis-kit run\n";
      return kExitUnusable;
    }
    // A member of a suite is read only when every file of it is the one
    // its run wrote.
    if (is_member_folder(words[0])) {
      MemberReading reading = read_member_folder(words[0]);
      // Two tests are needed, since a member can be proven and still record a failed outcome. The
      // message then quotes the recorded failure, and otherwise the problem found while reading.
      if (reading.state != MemberReading::State::proven || reading.status.outcome == MemberStatus::Outcome::failed) {
        err << prefix << words[0] << " is a member of a suite that is not complete ("
            << (reading.state == MemberReading::State::proven ? "failed: " + reading.status.message : reading.problem)
            << "): run the suite again\n";
        return kExitUnusable;
      }
      const std::string reason = run_of_reading(words[0], reading, run);
      if (!reason.empty()) {
        err << prefix << reason << "\n";
        return kExitUnusable;
      }
      return kExitDone;
    }
    const std::string reason = load_run_folder(words[0], run);
    if (!reason.empty()) {
      err << prefix << reason << "\n";
      return kExitUnusable;
    }
    return kExitDone;
  }
  std::string deck_text, reason;
  if (!read_input_file(words[0], deck_text, reason)) {
    err << prefix << reason << "\n";
    return kExitUnusable;
  }
  if (words.size() == 1) {
    // Without this test a report given alone would be run as if it were a deck.
    if (looks_like_report(deck_text)) {
      err << prefix << words[0] << " is a report, not a deck: give the deck it was made from before it\n";
      return kExitUnusable;
    }
    run = run_in_process(file_name(words[0]), std::move(deck_text));
    return kExitDone;
  }
  std::string report_text;
  if (!read_input_file(words[1], report_text, reason)) {
    err << prefix << reason << "\n";
    return kExitUnusable;
  }
  // Only a clear swap is named here, a report first and something else second. Two reports go on
  // to run_from_report, and its reason is printed against the second file.
  if (looks_like_report(deck_text) && !looks_like_report(report_text)) {
    err << prefix << "the arguments look swapped: " << words[0] << " is a report and " << words[1]
        << " a deck; give the deck first: DECK REPORT\n";
    return kExitUnusable;
  }
  // A failure comes back in reason and not in the returned run, so reason has to be tested before
  // the run is used.
  run = run_from_report(file_name(words[0]), std::move(deck_text), file_name(words[1]), std::move(report_text), reason);
  if (!reason.empty()) {
    err << prefix << words[1] << ": " << reason << "\n";
    return kExitUnusable;
  }
  return kExitDone;
}

namespace {

// The run with its motion, or the exit status after the reason.
int obtain_motion(const std::string& command, const std::vector<std::string>& words, FinishedRun& run,
                  std::ostream& err) {
  const int status = obtain_run(command, words, run, err);
  if (status != kExitDone) return status;
  // The unit is looked at only when the motion passes, so one reason is printed even when both
  // would fail.
  std::string reason = motion_refusal(run);
  if (reason.empty()) reason = export_unit(run.deck.deck).refusal;
  if (!reason.empty()) {
    err << "synthoseis-kit " << command << ": " << words[0] << ": " << reason << "\n";
    return kExitUnusable;
  }
  return kExitDone;
}

}  // namespace

int run_export(const ExportCommand& command, std::ostream& out, std::ostream& err) {
  const std::string prefix = "synthoseis-kit export: ";
  std::error_code error;
  // A folder that is itself a run folder is exported as a single run; only one that is not, and is
  // a suite folder, is handed over whole.
  if (command.inputs.size() == 1 && fs::is_directory(command.inputs[0], error) && !is_run_folder(command.inputs[0]) &&
      is_suite_folder(command.inputs[0])) {
    return run_suite_export(command.inputs[0], command.folder, command.formats, command.first_tag, command.force, out,
                            err);
  }
  FinishedRun run;
  if (const int status = obtain_motion("export", command.inputs, run, err); status != kExitDone) return status;
  std::string stem = command.name.empty() ? run_stem(run) : safe_stem(command.name);
  // A member of a suite: its own name (no two members share a file name),
  // its component, and the motion as the suite judges it.
  if (command.inputs.size() == 1) {
    if (const auto member = suite_member_of(command.inputs[0])) {
      // What was stated explicitly wins: a name on the command line over the member's stem, and a
      // component recorded with the run over the member's.
      if (command.name.empty()) stem = member->stem;
      if (run.component.empty()) run.component = member->component;
      // Scaling has to come before export_files, so that the files are made from the scaled
      // motion. A factor of exactly 1 leaves the run as it is and prints no note.
      if (member->suite.scale_factor != 1) {
        run = scaled_run(run, member->suite.scale_factor);
        err << prefix << "note: the suite is scaled by " << exact_text(member->suite.scale_factor)
            << " (suite scale): the files hold the scaled motion\n";
      }
    }
  }
  std::vector<std::string> warnings;
  const auto files = export_files(run, command.folder, stem, command.formats, warnings);
  // Files that may not be replaced are found before the folder is made, so this refusal leaves no
  // new folder behind.
  std::string reason = replacement_refusal(files, command.force);
  if (reason.empty()) reason = make_folder(command.folder);
  if (!reason.empty()) {
    err << prefix << reason << "\n";
    return kExitUnusable;
  }
  const std::string failure = write_all_or_nothing(files);
  if (!failure.empty()) {
    err << prefix << failure << "\n";
    return kExitWarnings;
  }
  for (const std::string& warning : warnings) err << prefix << "warning: " << warning << "\n";
  for (const OutputFile& file : files) out << file.path.string() << "\n";
  return warnings.empty() ? kExitDone : kExitWarnings;
}

int run_spectra(const std::vector<std::string>& inputs, int per_decade, int count, const std::vector<double>& periods,
                const std::vector<double>& damping, const std::string& output, bool force, std::ostream& out,
                std::ostream& err) {
  FinishedRun run;
  if (const int status = obtain_motion("spectra", inputs, run, err); status != kExitDone) return status;
  std::vector<double> ratios = damping;
  // With no ratios asked for, the spectra are computed at the damping ratios the run already has.
  if (ratios.empty()) {
    for (const DampedSpectrum& spectrum : run.spectra) ratios.push_back(spectrum.damping);
  }
  if (ratios.size() > static_cast<std::size_t>(MAX_DAMP_VALS)) {
    err << "synthoseis-kit spectra: at most " << MAX_DAMP_VALS << " damping ratios\n";
    return kExitUnusable;
  }
  // The range test is written as a negation so that NaN, which fails both comparisons, is refused
  // as well.
  for (double ratio : ratios) {
    // From 0 (undamped) to 1 (critically damped), as a deck takes them.
    if (!(ratio >= 0 && ratio <= 1)) {
      err << "synthoseis-kit spectra: a damping ratio must lie from 0 to 1 (" << exact_number_text(ratio) << ")\n";
      return kExitUnusable;
    }
  }
  // Asked before the spectra are computed, and also when the CSV goes to out and no provenance
  // file is written.
  if (const std::string refusal = provenance_refusal(run); !refusal.empty()) {
    err << "synthoseis-kit spectra: " << refusal << "\n";
    return kExitUnusable;
  }
  // Explicit periods win, and per_decade and count are then ignored.
  const std::vector<double> grid = periods.empty() ? fine_periods(run.deck.deck, per_decade, count) : periods;
  const FineSpectra spectra = fine_spectra(run, grid, ratios);
  const std::string csv = spectra_csv(run, spectra);
  // Output to the stream touches no file, so the replacement check and the sidecar are skipped.
  if (output.empty()) {
    out << csv;
    return kExitDone;
  }
  // The CSV and, beside it, where its numbers come from.
  std::vector<OutputFile> files = {{output, csv}};
  const fs::path sidecar = fs::path(output).parent_path() / (fs::path(output).stem().string() + kProvenanceSuffix);
  // The record is made while files still holds the CSV alone, so it describes the CSV and not
  // itself. The two are then checked and written as one set.
  files.push_back({sidecar, provenance_record(run, files, {"CSV: response spectra at " + spectra.grid})});
  if (const std::string refusal = replacement_refusal(files, force); !refusal.empty()) {
    err << "synthoseis-kit spectra: " << refusal << "\n";
    return kExitUnusable;
  }
  const std::string failure = write_all_or_nothing(files);
  if (!failure.empty()) {
    err << "synthoseis-kit spectra: " << failure << "\n";
    return kExitWarnings;
  }
  return kExitDone;
}

int run_page(const std::vector<std::string>& inputs, const std::string& output, bool force, std::ostream& err) {
  std::error_code error;
  if (inputs.size() == 1 && fs::is_directory(inputs[0], error) && !is_run_folder(inputs[0]) &&
      is_suite_folder(inputs[0])) {
    return run_suite_page(inputs[0], output, force, err);
  }
  // This check comes before obtain_motion, which may run the deck, so a refused output costs no
  // computation. The page does not exist yet, hence the empty content beside the path.
  if (const std::string refusal = replacement_refusal({{output, ""}}, force); !refusal.empty()) {
    err << "synthoseis-kit page: " << refusal << "\n";
    return kExitUnusable;
  }
  FinishedRun run;
  if (const int status = obtain_motion("page", inputs, run, err); status != kExitDone) return status;
  const std::string failure = write_all_or_nothing({{output, report_page(run)}});
  if (!failure.empty()) {
    err << "synthoseis-kit page: " << failure << "\n";
    return kExitWarnings;
  }
  return kExitDone;
}

}  // namespace synthoseis::kit
