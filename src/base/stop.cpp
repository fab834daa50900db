/*
 * Turns a stop into a RunStop exception owning its texts, and words the exception note from the
 * calling thread's flags without lowering them.
 */
#include "base/stop.h"

#include <xmmintrin.h>

#include <cfenv>
#include <string>

namespace synthoseis {

namespace {

// Denormal-operand flag of the SSE control and status register.
constexpr unsigned kMxcsrDenormalFlag = 0x0002u;

}  // namespace

void STOP(std::string_view message) { throw RunStop(std::string(message)); }

void STOP(std::string_view message, std::initializer_list<std::string_view> error_lines) {
  // Copied, since the viewed texts may be gone once the stack unwinds.
  throw RunStop(std::string(message), std::vector<std::string>(error_lines.begin(), error_lines.end()));
}

std::string floating_point_exception_note() {
  // Read before anything else touches the flags.
  const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
  // Standard C++ defines no denormal macro, hence the direct register read.
  const bool denormal = (_mm_getcsr() & kMxcsrDenormalFlag) != 0;
  // Each name brings its leading space: invalid with overflow gives "signalling: IEEE_INVALID_FLAG
  // IEEE_OVERFLOW_FLAG".
  std::string names;
  if (raised & FE_INVALID) names += " IEEE_INVALID_FLAG";
  if (raised & FE_DIVBYZERO) names += " IEEE_DIVIDE_BY_ZERO";
  if (raised & FE_OVERFLOW) names += " IEEE_OVERFLOW_FLAG";
  if (raised & FE_UNDERFLOW) names += " IEEE_UNDERFLOW_FLAG";
  if (denormal) names += " IEEE_DENORMAL";
  if (names.empty()) return {};
  return "Note: The following floating-point exceptions are signalling:" + names + "\n";
}

}  // namespace synthoseis
