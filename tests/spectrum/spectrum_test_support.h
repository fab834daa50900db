// Helpers shared by the spectrum tests: what a call wrote to the report and
// the message of the stop it raised.
#pragma once

#include <string>
#include <utility>

#include "base/stop.h"
#include "report/report_stream.h"

namespace synthoseis::testing {

struct CallOutcome {
  std::string stop;    // the stop message, "" when the call returned
  std::string report;  // the report lines written, stop or not
};

template <typename Call>
CallOutcome run_captured(Call&& call) {
  CallOutcome outcome;
  ReportStream memory;
  {
    ReportRedirect redirect(memory);
    try {
      std::forward<Call>(call)();
    } catch (const RunStop& stop) {
      outcome.stop = stop.message();
    }
  }
  outcome.report = memory.text();
  return outcome;
}

}  // namespace synthoseis::testing
