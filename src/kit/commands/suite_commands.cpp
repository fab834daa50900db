#include "kit/commands/suite_commands.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "kit/files/export.h"
#include "kit/files/output_files.h"
#include "kit/run/exit_status.h"
#include "kit/run/input_files.h"
#include "kit/run/text_fields.h"
#include "kit/suite/check_files.h"
#include "kit/suite/suite_check.h"
#include "kit/suite/suite_page.h"

namespace synthoseis::kit {

namespace fs = std::filesystem;

int run_check(const fs::path& folder, const CheckRequest& request, std::ostream& out, std::ostream& err) {
  SuiteCheck check;
  const std::string reason = check_suite(folder, request, check);
  if (!reason.empty()) {
    err << "synthoseis-kit suite check: " << reason << "\n";
    return kExitUnusable;
  }
  const std::string verdict = check_verdict_text(check);
  const fs::path place = folder / "check";
  std::error_code error;
  fs::create_directories(place, error);
  const std::string stem = std::string(check.rule.numbers.name);
  const std::string json = check_json(check);
  const std::string failure = write_all_or_nothing({{place / (stem + ".csv"), check_csv(check)},
                                                    {place / (stem + ".txt"), verdict},
                                                    {place / (stem + ".json"), json},
                                                    {place / "records.csv", records_csv(check)},
                                                    {place / "last.json", json}});
  if (!failure.empty()) {
    err << "synthoseis-kit suite check: " << failure << "\n";
    return kExitWarnings;
  }
  out << verdict;
  return check.passed ? kExitDone : kExitWarnings;
}

int run_scale(const fs::path& root, double factor, std::ostream& out, std::ostream& err) {
  const std::string command = "synthoseis-kit suite scale: ";
  if (!(factor > 0 && std::isfinite(factor))) {
    err << command << "--factor must be a positive number\n";
    return kExitUnusable;
  }
  const SuiteFolder folder(root);
  SuiteDescription suite;
  std::string reason = folder.load(suite);
  if (!reason.empty()) {
    err << command << root.string() << ": " << reason << "\n";
    return kExitUnusable;
  }
  std::vector<OutputFile> files;
  for (std::int64_t i = 0; i < suite.runs(); ++i) {
    const auto status = folder.recorded_member(i);
    if (!status || status->outcome != MemberStatus::Outcome::done) {
      err << command << folder.member_name(i) << " is not complete: run the suite first\n";
      return kExitUnusable;
    }
    FinishedRun run;
    reason = load_member_run(folder, i, run);
    if (!reason.empty()) {
      err << command << folder.member_name(i) << ": " << reason << "\n";
      return kExitUnusable;
    }
    const FinishedRun scaled = scaled_run(run, factor);
    std::string stem = folder.member_name(i);
    std::replace(stem.begin(), stem.end(), '/', '-');
    std::vector<std::string> warnings;
    for (OutputFile& file : export_files(scaled, folder.member_folder(i) / "scaled", stem, kExportFormats, warnings)) {
      files.push_back(std::move(file));
    }
  }
  for (std::int64_t i = 0; i < suite.runs(); ++i) {
    std::error_code error;
    fs::create_directories(folder.member_folder(i) / "scaled", error);
    if (error) {
      err << command << "cannot create " << (folder.member_folder(i) / "scaled").string() << ": " << error.message() << "\n";
      return kExitWarnings;
    }
  }
  std::string failure = write_all_or_nothing(files);
  if (failure.empty()) failure = folder.record_scale_factor(suite, factor);
  if (!failure.empty()) {
    err << command << failure << "\n";
    return kExitWarnings;
  }
  out << "Suite " << root.string() << ": " << suite.runs() << " motions scaled by " << exact_text(factor)
      << " (members/*/scaled/); suite check now judges the scaled motions\n";
  return kExitDone;
}

int run_suite_page(const fs::path& folder, const std::string& output, std::ostream& err) {
  const fs::path last = folder / "check" / "last.json";
  std::string text, reason;
  if (!read_input_file(last, text, reason)) {
    err << "synthoseis-kit page: " << folder.string()
        << " has no check yet: run synthoseis-kit suite check " << folder.string() << " --rule ... first\n";
    return kExitUnusable;
  }
  // The page shows the suite as it is now: when its description or a
  // member changed after the last check, the check is made again, with the
  // same request, and drawn.
  const nlohmann::json recorded = nlohmann::json::parse(text, nullptr, false);
  if (recorded.is_discarded() || recorded.value("fingerprint", std::string()) != suite_fingerprint(folder)) {
    CheckRequest request;
    if (!request_from_json(text, request)) {
      err << "synthoseis-kit page: " << last.string() << " is a check of an earlier version; run suite check again\n";
      return kExitUnusable;
    }
    SuiteCheck check;
    reason = check_suite(folder, request, check);
    if (!reason.empty()) {
      err << "synthoseis-kit page: the suite changed after its last check, and it cannot be checked now: " << reason
          << "\n";
      return kExitUnusable;
    }
    text = check_json(check);
  }
  std::string html;
  try {
    html = suite_page(text);
  } catch (const nlohmann::json::exception& error) {
    err << "synthoseis-kit page: " << last.string() << " cannot be read: " << error.what() << "\n";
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
