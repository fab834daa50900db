// Capturing the report in a test: the lines written while a CapturedReport
// is alive, or what one call wrote together with the stop it raised.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/stop.h"
#include "report/report_stream.h"
#include "report/run_warnings.h"

namespace synthoseis::testing_support {

// Collects the report lines written on this thread while it is alive.
class CapturedReport {
 public:
  // The finished lines collected so far.
  const std::string& text() const { return stream_.buffer_; }
  // Forgets them (the storage is kept, so the next lines allocate nothing).
  void clear() { stream_.buffer_.clear(); }

 private:
  ReportStream stream_;
  ReportRedirect redirect_{stream_};
};

// The lines of report text without their blanks at either end: how a
// warning kept as a value words the lines the report gives it.
inline std::vector<std::string> trimmed_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    const std::size_t first = line.find_first_not_of(' ');
    line.erase(0, first == std::string::npos ? line.size() : first);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Every line of the kept warnings, in order.
inline std::vector<std::string> kept_lines(const RunWarnings& warnings) {
  std::vector<std::string> lines;
  for (const RunWarning& warning : warnings) lines.insert(lines.end(), warning.lines.begin(), warning.lines.end());
  return lines;
}

struct CallOutcome {
  std::string stop;    // the stop message, "" when the call returned
  std::string report;  // the report lines written, stop or not
};

// Runs the call with the report captured; a stop it raises is caught.
template <typename Call>
CallOutcome run_captured(Call&& call) {
  CallOutcome outcome;
  CapturedReport report;
  try {
    std::forward<Call>(call)();
  } catch (const RunStop& stop) {
    outcome.stop = stop.message();
  }
  outcome.report = report.text();
  return outcome;
}

}  // namespace synthoseis::testing_support
