#include "driver/run_end.h"

#include <cstdio>
#include <string>

#include "report/free_format.h"

namespace synthoseis {

namespace {

void write_standard_error(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void report_failure_line(const std::string& reason) {
  write_standard_error("ERROR: the report could not be written to standard output: " + reason +
                       "\n");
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

int finish_normal_end() {
  FLUSH_REPORT();
  return kExitNormal;
}

int finish_stop(const RunStop& stop) {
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
  write_standard_error(note + "STOP " + stop.message() + "\n");
  if (written) return kExitNormal;
  report_failure_line(reason);
  return kExitRunFailure;
}

int finish_read_failure(const DeckReadError& failure) {
  std::string reason;
  const bool written = flush_before_ending(reason);
  write_standard_error(failure.diagnostic() + "\n");
  if (written) return kExitUnreadableInput;
  report_failure_line(reason);
  return kExitRunFailure;
}

int finish_report_failure(const ReportWriteError& failure) {
  report_failure_line(failure.what());
  return kExitRunFailure;
}

int finish_unexpected_failure(std::string_view reason) {
  std::string write_failure;
  const bool written = flush_before_ending(write_failure);
  write_standard_error("ERROR: the run could not be completed: " + std::string(reason) + "\n");
  if (!written) report_failure_line(write_failure);
  return kExitRunFailure;
}

}  // namespace synthoseis
