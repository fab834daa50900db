#include "base/floating_point.h"

#include <xmmintrin.h>

namespace synthoseis {

namespace {

// The SSE control and status register of a fresh process: every exception
// masked, round to nearest, no flush-to-zero or denormals-are-zero, no
// flag raised.
constexpr unsigned kFreshControl = 0x1F80u;

}  // namespace

FreshFloatingPoint::FreshFloatingPoint() : saved_control_(_mm_getcsr()) {
  std::fegetenv(&saved_);
  std::fesetenv(FE_DFL_ENV);
  std::feclearexcept(FE_ALL_EXCEPT);
  _mm_setcsr(kFreshControl);
}

FreshFloatingPoint::~FreshFloatingPoint() {
  std::fesetenv(&saved_);
  _mm_setcsr(saved_control_);
}

}  // namespace synthoseis
