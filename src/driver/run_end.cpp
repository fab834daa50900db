#include "driver/run_end.h"

#include <cstdio>
#include <string>

#include "report/free_format.h"

namespace synthoseis {

namespace {

std::string report_failure_line(const std::string& reason) {
  return "ERROR: the report could not be written to standard output: " + reason + "\n";
}

// Flushes what is left of the report before the run's last words on
// standard error; false (with the reason given) when it cannot be written.
bool flush_before_ending(std::string& reason) {
  try {
    FLUSH_REPORT();
    return true;
  } catch (const ReportWriteError& failure) {
    reason = failure.what();
    return false;
  }
}

}  // namespace

bool is_finished_report(std::string_view report) {
  // Takes the line end off the text's last line; false when it has none.
  auto drop_line_end = [&report] {
    if (report.empty() || report.back() != '\n') return false;
    report.remove_suffix(1);
    if (!report.empty() && report.back() == '\r') report.remove_suffix(1);
    return true;
  };
  static const std::string stars(80, '*');
  if (!drop_line_end() || !report.ends_with(stars)) return false;
  report.remove_suffix(stars.size());
  // The row of asterisks is a line of its own, after an empty one.
  return drop_line_end() && drop_line_end();
}

void write_standard_error(std::string_view text) {
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

RunEnding finish_normal_end() {
  FLUSH_REPORT();
  return {kExitNormal, "", ""};
}

RunEnding finish_stop(const RunStop& stop) {
  // Read before anything else touches the flags.
  const std::string note = floating_point_exception_note();
  std::string reason;
  bool written = true;
  try {
    for (const std::string& line : stop.error_lines()) WRITE_FREE({line});
  } catch (const ReportWriteError& failure) {
    written = false;
    reason = failure.what();
  }
  written = written && flush_before_ending(reason);
  std::string diagnostics = note + "STOP " + stop.message() + "\n";
  if (written) return {kExitNormal, diagnostics, stop.message()};
  return {kExitRunFailure, diagnostics + report_failure_line(reason), stop.message()};
}

RunEnding finish_read_failure(const DeckReadError& failure) {
  std::string reason;
  const bool written = flush_before_ending(reason);
  std::string diagnostics = failure.diagnostic() + "\n";
  if (written) return {kExitUnreadableInput, diagnostics, ""};
  return {kExitRunFailure, diagnostics + report_failure_line(reason), ""};
}

RunEnding finish_report_failure(const ReportWriteError& failure) {
  return {kExitRunFailure, report_failure_line(failure.what()), ""};
}

RunEnding finish_unexpected_failure(std::string_view reason) {
  std::string write_failure;
  const bool written = flush_before_ending(write_failure);
  std::string diagnostics = "ERROR: the run could not be completed: " + std::string(reason) + "\n";
  if (!written) diagnostics += report_failure_line(write_failure);
  return {kExitRunFailure, diagnostics, ""};
}

}  // namespace synthoseis
