#include "base/stop.h"

#include <xmmintrin.h>

#include <cfenv>
#include <cstdio>
#include <string>

#include "report/report_stream.h"

namespace synthoseis {

namespace {

// Denormal-operand flag of the SSE control and status register.
constexpr unsigned kMxcsrDenormalFlag = 0x0002u;

void write_standard_error(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// A report that could not be written is a failed run, whatever happened
// afterwards: say so rather than end with the status of a good run.
int report_failure_status(int status) {
  ReportStream& report = ReportStream::standard_output();
  if (!report.failed()) return status;
  write_standard_error("ERROR: the report could not be written to standard output: " +
                       report.failure() + "\n");
  return kExitReportFailure;
}

}  // namespace

void STOP(std::string_view message) { throw RunStop(std::string(message)); }

std::string floating_point_exception_note() {
  // Read before anything else touches the flags.
  const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
  const bool denormal = (_mm_getcsr() & kMxcsrDenormalFlag) != 0;
  std::string names;
  if (raised & FE_INVALID) names += " IEEE_INVALID_FLAG";
  if (raised & FE_DIVBYZERO) names += " IEEE_DIVIDE_BY_ZERO";
  if (raised & FE_OVERFLOW) names += " IEEE_OVERFLOW_FLAG";
  if (raised & FE_UNDERFLOW) names += " IEEE_UNDERFLOW_FLAG";
  if (denormal) names += " IEEE_DENORMAL";
  if (names.empty()) return {};
  return "Note: The following floating-point exceptions are signalling:" + names + "\n";
}

int finish_normal_end() {
  FLUSH_REPORT();
  return report_failure_status(kExitNormal);
}

int finish_stop(const RunStop& stop) {
  const std::string note = floating_point_exception_note();
  FLUSH_REPORT();
  write_standard_error(note + "STOP " + stop.message() + "\n");
  return report_failure_status(kExitNormal);
}

int finish_read_failure(const DeckReadError& failure) {
  FLUSH_REPORT();
  write_standard_error(failure.diagnostic() + "\n");
  return report_failure_status(kExitUnreadableInput);
}

}  // namespace synthoseis
