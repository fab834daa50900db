// Capturing the report in a test: the lines written while a CapturedReport
// is alive, or what one call wrote together with the stop it raised.
#pragma once

#include <string>
#include <utility>

#include "base/stop.h"
#include "report/report_stream.h"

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
