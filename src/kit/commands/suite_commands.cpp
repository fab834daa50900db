/*
 * Checks, scales, exports and draws the suite of motions kept in one folder. A check writes its
 * results under check/ in that folder and, when asked, scales a failing suite by one factor and
 * checks it once more. The page is drawn later from those JSON files, so it needs a check written
 * before it, and an export needs every member done. Many helpers hand back a reason as text, empty
 * for success, which the commands turn into a message on err and an exit status. Output is built
 * in memory first and handed over for writing in one call.
 */
#include "kit/commands/suite_commands.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "base/version.h"
#include "kit/files/export.h"
#include "kit/files/output_files.h"
#include "kit/files/own_files.h"
#include "kit/files/quoting.h"
#include "kit/run/exit_status.h"
#include "kit/run/input_files.h"
#include "kit/run/sha256.h"
#include "kit/run/text_fields.h"
#include "kit/suite/check_files.h"
#include "kit/suite/suite_check.h"
#include "kit/suite/suite_lock.h"
#include "kit/suite/suite_page.h"
#include "kit/suite/suite_scale.h"

namespace synthoseis::kit {

namespace fs = std::filesystem;

namespace {

// The factors a uniform scaling of matched or selected motions takes in
// practice: the companion's own bounds of what is plausible (no design
// code's number), outside which a factor is more likely a slip (a
// percentage, a factor meant for g) than meant.
constexpr double kPlausibleScaleLow = 0.25, kPlausibleScaleHigh = 4.0;

}  // namespace

// Both bounds are inclusive, so 0.25 and 4 give an empty text. The result only describes the
// factor: run_scale warns with it after scaling, while uniform_factor_refusal uses it to stop an
// automatic scaling.
std::string scale_factor_slip(double factor) {
  if (factor >= kPlausibleScaleLow && factor <= kPlausibleScaleHigh) return "";
  std::string text = "the factor " + formatted("%.8g", factor) + " lies outside " + formatted("%g", kPlausibleScaleLow) +
                     " .. " + formatted("%g", kPlausibleScaleHigh) + ", far more than a suite's scaling needs";
  // The percentage hint covers factors that would be plausible once divided by 100, that is 25 to
  // 400. A factor of 150 gets "a percentage, for 1.5?", while 10 is reported without the hint.
  if (factor >= 100 * kPlausibleScaleLow && factor <= 100 * kPlausibleScaleHigh) {
    text += " (a percentage, for " + formatted("%.8g", factor / 100) + "?)";
  }
  // uniform_factor_refusal cuts the text at its last semicolon to drop this ending, so the ending
  // must keep its semicolon and hold no second one.
  return text + "; the motions are scaled by it";
}

namespace {

// Checks the suite and writes the check's files; the verdict text, or the
// exit status after the message.
int check_and_write(const fs::path& folder, const CheckRequest& request, SuiteCheck& check, std::string& verdict,
                    std::ostream& err) {
  const std::string reason = check_suite(folder, request, check);
  if (!reason.empty()) {
    err << "synthoseis-kit suite check: " << reason << "\n";
    return kExitUnusable;
  }
  verdict = check_verdict_text(check);
  const fs::path place = folder / "check";
  std::error_code error;
  fs::create_directories(place, error);
  // The rule's name is the stem of three files, so checks by different rules stand side by side,
  // while records.csv and last.json are replaced by each check. last.json repeats the rule's JSON,
  // and run_suite_page reads it to learn which check came last.
  const std::string stem = std::string(check.rule.numbers.name);
  const std::string json = check_json(check);
  // The five files go in one call so that the table, verdict and JSON in the folder come from the
  // same check and not from a mix of two.
  const std::string failure = write_all_or_nothing({{place / (stem + ".csv"), check_csv(check)},
                                                    {place / (stem + ".txt"), verdict},
                                                    {place / (stem + ".json"), json},
                                                    {place / "records.csv", records_csv(check)},
                                                    {place / "last.json", json}});
  if (!failure.empty()) {
    err << "synthoseis-kit suite check: " << failure << "\n";
    return kExitWarnings;
  }
  return kExitDone;
}

// Why a failed suite cannot pass by one factor for every motion ("" when
// it can): a criterion other than an amplitude one fails, no factor
// meets them, the factor breaks an upper bound, or it looks like a slip.
std::string uniform_factor_refusal(const SuiteCheck& check) {
  // A failed criterion that is not an amplitude one rules out scaling at once, whatever the advice
  // says. Criteria that only warn are passed over, since they do not keep the suite from passing.
  for (const CriterionVerdict& verdict : check.verdicts) {
    if (!verdict.passed && !verdict.warning_only && !verdict.amplitude) {
      return "a criterion that no scaling changes fails: " + verdict.criterion;
    }
  }
  const ScaleAdvice& advice = check.scale;
  // This also refuses when the advice finds no scaling needed although the check failed. The
  // advice's own text is preferred as the reason, with a general one when it is empty, because an
  // empty result here would mean "go ahead and scale".
  if (!advice.possible || !advice.needed) return advice.text.empty() ? "no factor meets the criteria" : advice.text;
  if (advice.breaks_upper) return "scaled by " + advice.applied_text + " it breaks an upper bound: " + advice.upper;
  const std::string slip = scale_factor_slip(advice.applied);
  // Only the part before the last semicolon is kept, because the ending says that the motions are
  // scaled, which is untrue of a refusal.
  if (!slip.empty()) return slip.substr(0, slip.rfind(';'));
  return "";
}

}  // namespace

// Runs check_and_write once, and a second time only after a scaling. The first verdict is held
// back until it is known whether it is final, so a suite that gets scaled prints only the verdict
// of its second check.
int run_check(const fs::path& folder, const CheckRequest& request, bool scale, std::ostream& out, std::ostream& err) {
  SuiteCheck check;
  std::string verdict;
  if (const int status = check_and_write(folder, request, check, verdict, err); status != kExitDone) return status;
  if (check.passed || !scale) {
    out << verdict;
    return check.passed ? kExitDone : kExitWarnings;
  }
  const std::string refusal = uniform_factor_refusal(check);
  if (!refusal.empty()) {
    out << verdict << "\nNot scaled: " << refusal << "\n";
    return kExitWarnings;
  }
  // Only the amplitude criteria fail, and one factor for every motion
  // meets them: the suite is scaled by it, as `suite scale` does, and
  // checked again.
  const ScaleAdvice advice = check.scale;
  out << "The check fails only its amplitude criteria, and one factor for every motion meets them: "
      << advice.applied_text << " (" << advice.setting << ")\n";
  // uniform_factor_refusal has already turned away implausible factors, so the slip warning in
  // run_scale cannot arise here, and a status other than done comes from scale_suite itself.
  if (const int status = run_scale(folder, advice.applied, out, err); status != kExitDone) return status;
  SuiteCheck again;
  // The same request is checked again into a fresh SuiteCheck. This replaces the files of the
  // failed check and the text in verdict, so the folder and the printed verdict both describe the
  // scaled suite. There is no third round: a suite that still fails ends with the warning status.
  if (const int status = check_and_write(folder, request, again, verdict, err); status != kExitDone) return status;
  out << verdict;
  if (again.passed) {
    out << "The suite passes as made, every motion scaled by " << advice.applied_text
        << " (recorded in suite.json; members/*/scaled/ hold the scaled motions)\n";
  }
  return again.passed ? kExitDone : kExitWarnings;
}

int run_scale(const fs::path& root, double factor, std::ostream& out, std::ostream& err) {
  const int status = scale_suite(root, factor, out, err);
  if (status != kExitDone) return status;
  // The factor is judged only after the scaling has succeeded. An implausible one is therefore
  // still applied, and the caller learns of it from the warning and the warning status.
  const std::string slip = scale_factor_slip(factor);
  if (!slip.empty()) {
    err << "synthoseis-kit suite scale: warning: " << slip << "\n";
    return kExitWarnings;
  }
  return kExitDone;
}

int run_suite_export(const fs::path& root, const fs::path& to, const std::vector<std::string>& formats,
                     long long first_tag, bool force, std::ostream& out, std::ostream& err) {
  const std::string command = "synthoseis-kit suite export: ";
  // A scale waits until every member is read: the export never takes one
  // half done, and every motion is scaled by the one factor it names.
  const SuiteLock lock(root, SuiteLock::Mode::shared);
  // The description, which holds the scale factor, is loaded after the lock is taken. Loaded
  // before it, the factor could differ from the one in force when the members are read.
  const SuiteFolder folder(root);
  SuiteDescription suite;
  if (!folder.load_for(command, suite, err)) return kExitUnusable;
  std::string reason;
  // The upper limit leaves room for one tag per component within a signed 32-bit integer. With 3
  // components the largest first tag is 2147483644, and the last tag used is then 2147483646.
  if (!(first_tag >= 1 && first_tag <= 2147483647LL - suite.components)) {
    err << command << "--first-tag must be a whole number from 1 to " << 2147483647LL - suite.components << "\n";
    return kExitUnusable;
  }
  std::int64_t incomplete = 0;
  std::string first_incomplete;
  for (std::int64_t i = 0; i < suite.runs(); ++i) {
    // A member without a recorded status counts as incomplete, like one whose outcome is not done.
    // The loop goes on past the third name so that the message can give the full count.
    const auto status = folder.recorded_member(i);
    if (status && status->outcome == MemberStatus::Outcome::done) continue;
    if (++incomplete <= 3) first_incomplete += (first_incomplete.empty() ? "" : ", ") + folder.member_name(i);
  }
  if (incomplete > 0) {
    err << command << incomplete << " of " << suite.runs() << " motions are not complete (" << first_incomplete
        << (incomplete > 3 ? ", ..." : "") << "): run the suite first\n";
    return kExitUnusable;
  }
  const bool opensees = std::find(formats.begin(), formats.end(), "opensees") != formats.end();
  // Sets numbered with at least two digits, all with as many.
  const int digits = std::max<int>(2, static_cast<int>(std::to_string(suite.members - 1).size()));
  std::vector<OutputFile> files;
  std::vector<std::string> warnings;
  std::string manifest = std::string(kManifestHeader) + "\n";
  auto manifest_row = [&](std::int64_t set, const std::string& component, const std::string& seed,
                          const std::string& source, const OutputFile& file) {
    // The columns must keep the order of kManifestHeader. The hash is taken from the content in
    // memory, so a row must be made before its file is moved into the list.
    manifest += std::to_string(set) + "," + csv_field(component) + "," + seed + "," + csv_field(source) + "," +
                exact_text(suite.scale_factor) + "," + csv_field(file.path.filename().string()) + "," +
                sha256_hex(file.content) + "\n";
  };
  for (std::int64_t set = 0; set < suite.members; ++set) {
    std::string number = std::to_string(set);
    number.insert(0, static_cast<std::size_t>(std::max<int>(0, digits - static_cast<int>(number.size()))), '0');
    const std::string set_stem = "set-" + number;
    std::vector<TclSeries> series;
    std::string heading;
    for (int c = 0; c < suite.components; ++c) {
      // Runs are numbered set by set, with the components of one set next to each other: with 3
      // components, component 1 of set 2 is run 2 * 3 + 1 = 7.
      const std::int64_t index = set * suite.components + c;
      FinishedRun run;
      reason = load_member_run(folder, index, run);
      if (!reason.empty()) {
        err << command << folder.member_name(index) << ": " << reason << "\n";
        return kExitUnusable;
      }
      if (suite.scale_factor != 1) run = scaled_run(run, suite.scale_factor);
      const std::string label = suite.components == 1 ? std::string() : component_label(c);
      const std::string stem = label.empty() ? set_stem : set_stem + "-" + label;
      const std::string source = "members/" + folder.member_name(index);
      // A recorded motion has no seed: the manifest leaves it empty and the
      // OpenSees file names the record.
      const std::string seed = run.record ? std::string() : std::to_string(run.seed_given);
      const std::string whence =
          run.record ? "record " + fs::path(run.record->origin.file).filename().string() +
                           (run.record->matched ? ", matched" : ", as recorded")
                     : "seed " + seed;
      // The files come back as contents and nothing is written yet, so an unreadable member
      // further on still ends the export with the target folder untouched. Warnings of all motions
      // gather in one list and are printed after the writing.
      for (OutputFile& file : export_files(run, to, stem, formats, warnings, false)) {
        manifest_row(set, label, seed, source, file);
        files.push_back(std::move(file));
      }
      if (opensees) {
        series.push_back({label.empty() ? motion_component(run) : label, stem + ".acc.txt", run.time_step(),
                          run.gravity()});
        heading += "# " + (label.empty() ? std::string("the motion") : label) + ": " + stem + ".acc.txt, " +
                   tcl_comment_text(whence) + ", " + tcl_comment_text(source) + "\n";
        // The title, sample count, time step and gravity factor in the heading are taken from the
        // first component alone. The line is inserted at the front because that component's own
        // line has already been added.
        if (c == 0) {
          heading.insert(0, "# " + tcl_comment_text(trimmed(run.deck.deck.TITLE)) + ": ground acceleration in g, " +
                                std::to_string(run.samples()) + " samples at " + exact_text(run.time_step()) +
                                " s; -factor " + exact_text(run.gravity()) + " turns it into the deck's unit\n");
        }
      }
    }
    if (opensees) {
      std::string tags;
      for (std::size_t k = 0; k < series.size(); ++k) {
        // Tags count up from first_tag and start again there in every set, so the files of two
        // sets claim the same tags if one model sources both. With first_tag 11 and three
        // components the text lists 11, 12 and 13, with "and" before the last.
        tags += (k == 0 ? "" : k + 1 == series.size() ? " and " : ", ") + std::to_string(first_tag + static_cast<long long>(k)) +
                " (" + series[k].label + ")";
      }
      // The folder name, like the deck title in the heading, goes through tcl_comment_text because
      // a line break inside a Tcl comment would end it and the rest would be read as a command.
      std::string tcl = "# OpenSees time series of set " + std::to_string(set) + " of the suite " +
                        tcl_comment_text(root.string()) + "; " + tcl_comment_text("synthoseis-kit " + std::string(program_version())) +
                        (suite.scale_factor != 1 ? "; every motion scaled by " + exact_text(suite.scale_factor) : "") +
                        "\n# source it from the model: timeSeries tags " + tags +
                        "; the values files lie beside this file\n" + heading +
                        opensees_series_lines(series, first_tag);
      OutputFile file{to / (set_stem + ".tcl"), std::move(tcl)};
      // The series file belongs to the whole set, so its component, seed and source stay empty in
      // the manifest.
      manifest_row(set, "", "", "", file);
      files.push_back(std::move(file));
    }
  }
  // The manifest comes last, when all rows are made, and has no row of its own because it cannot
  // contain its own hash. It does count in the number of files printed at the end.
  files.push_back({to / kManifestName, manifest});
  // The refusal is asked for the complete list and before the folder is created, so a refused
  // export leaves nothing behind.
  reason = replacement_refusal(files, force);
  if (reason.empty()) {
    std::error_code error;
    fs::create_directories(to, error);
    if (error) reason = "cannot create " + to.string() + ": " + error.message();
  }
  if (!reason.empty()) {
    err << command << reason << "\n";
    return kExitUnusable;
  }
  const std::string failure = write_all_or_nothing(files);
  if (!failure.empty()) {
    err << command << failure << "\n";
    return kExitWarnings;
  }
  // One warning of each kind (the same for every motion of a deck).
  std::vector<std::string> said;
  for (const std::string& warning : warnings) {
    // Two warnings count as the same kind when their first 60 characters agree. Only the first of
    // them is printed, so details after that point, such as a differing number, are not repeated.
    if (std::find(said.begin(), said.end(), warning.substr(0, 60)) != said.end()) continue;
    said.push_back(warning.substr(0, 60));
    err << command << "warning: " << warning << "\n";
  }
  out << "Suite " << root.string() << ", " << suite_size_text(suite)
      << (suite.scale_factor != 1 ? ", every motion scaled by " + exact_text(suite.scale_factor) : std::string())
      << ": " << files.size() << " files in " << to.string();
  if (opensees) {
    out << ", one OpenSees file per set (set-" << std::string(static_cast<std::size_t>(digits), '0') << ".tcl ..., tags "
        << first_tag << (suite.components > 1 ? " to " + std::to_string(first_tag + suite.components - 1) : "") << ")";
  }
  out << "; their SHA-256 in " << (to / kManifestName).string() << "\n";
  return warnings.empty() ? kExitDone : kExitWarnings;
}

namespace {

// A check's JSON the page may draw: as the check wrote it for the suite
// as it is now, or the check made again with its request. 0, or the exit
// status after the message.
int drawable_check(const fs::path& folder, const fs::path& path, const std::string& fingerprint, std::string& text,
                   std::ostream& err) {
  bool stale = false;
  const std::string problem = check_json_problem(text, fingerprint, stale);
  if (problem.empty()) return kExitDone;
  CheckRequest request;
  // The request is recovered from the old JSON itself, so a check can be repeated without the user
  // naming the rule again. When it cannot be recovered, the message gives the command to run.
  if (!request_from_json(text, request)) {
    err << "synthoseis-kit page: " << path.string() << ": " << problem << "; the check must be made again: "
        << "synthoseis-kit suite check " << folder.string() << " --rule RULE\n";
    return kExitUnusable;
  }
  SuiteCheck check;
  const std::string reason = check_suite(folder, request, check);
  if (!reason.empty()) {
    err << "synthoseis-kit page: " << path.string() << ": " << problem << ", and the check cannot be made again now: "
        << reason << "\n";
    return kExitUnusable;
  }
  // The new JSON only replaces the caller's text. Unlike check_and_write, this leaves the files in
  // check/ as they were, so drawing a page does not alter the recorded checks.
  text = check_json(check);
  return kExitDone;
}

}  // namespace

int run_suite_page(const fs::path& folder, const std::string& output, bool force, std::ostream& err) {
  // Asked before any check is read or made again, so a refusal comes without that work. The
  // content is still empty because the page does not exist yet.
  if (const std::string refusal = replacement_refusal({{output, ""}}, force); !refusal.empty()) {
    err << "synthoseis-kit page: " << refusal << "\n";
    return kExitUnusable;
  }
  const fs::path place = folder / "check";
  std::string last, reason;
  if (!read_input_file(place / "last.json", last, reason)) {
    err << "synthoseis-kit page: " << folder.string() << " has no check yet: run synthoseis-kit suite check "
        << folder.string() << " --rule ... first\n";
    return kExitUnusable;
  }
  // The page shows the suite as it is now, by every rule checked on it:
  // the last check first, then the check of each other rule, each drawn
  // as the check wrote it when the suite is as it was then, else made
  // again with the same request.
  const std::string fingerprint = suite_fingerprint(folder);
  std::vector<std::string> texts = {last};
  if (const int status = drawable_check(folder, place / "last.json", fingerprint, texts.back(), err); status != kExitDone) {
    return status;
  }
  const std::string last_rule = nlohmann::json::parse(texts.front()).value("rule", "");
  for (const RuleNumbers& rule : rule_table()) {
    const fs::path path = place / (std::string(rule.name) + ".json");
    std::error_code error;
    // The last rule is skipped because its own file carries the same check as last.json and would
    // be drawn twice. The error code keeps a missing or unreachable file from throwing: that rule
    // is simply left out.
    if (rule.name == last_rule || !fs::is_regular_file(path, error)) continue;
    std::string text;
    if (!read_input_file(path, text, reason)) {
      err << "synthoseis-kit page: " << reason << "\n";
      return kExitUnusable;
    }
    if (const int status = drawable_check(folder, path, fingerprint, text, err); status != kExitDone) return status;
    texts.push_back(std::move(text));
  }
  std::string html;
  try {
    // JSON errors raised while drawing end in a message and a status, and since nothing has been
    // written by then, an earlier page stays in place.
    html = suite_page(texts);
  } catch (const nlohmann::json::exception& error) {
    err << "synthoseis-kit page: a check cannot be drawn: " << error.what() << "\n";
    return kExitUnusable;
  }
  const std::string failure = write_all_or_nothing({{output, html}});
  if (!failure.empty()) {
    err << "synthoseis-kit page: " << failure << "\n";
    return kExitWarnings;
  }
  return kExitDone;
}

}  // namespace synthoseis::kit
