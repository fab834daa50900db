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
#include "kit/suite/suite_scale.h"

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
  return scale_suite(root, factor, out, err);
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
  } catch (const std::invalid_argument& error) {
    err << "synthoseis-kit page: " << last.string() << ": " << error.what() << "\n";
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
