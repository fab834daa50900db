// The floating-point guard of a run: a fresh process's environment while
// it lives, whatever the caller set, and the caller's back after it.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cfenv>
#include <cmath>

#include "base/floating_point.h"

namespace {

using synthoseis::FreshFloatingPoint;

constexpr unsigned kFlushToZero = 0x8000u, kDenormalsAreZero = 0x0040u, kRoundTowardZero = 0x6000u;
constexpr unsigned kFlags = 0x003Fu;

TEST(FreshFloatingPoint, GivesTheFreshProcessEnvironmentAndRestoresTheCallers) {
  const unsigned before = _mm_getcsr();
  std::fesetround(FE_UPWARD);
  _mm_setcsr(kFlushToZero | kDenormalsAreZero | kRoundTowardZero | 0x1F80u | 0x0001u);  // and the invalid flag
  const unsigned callers = _mm_getcsr();
  {
    const FreshFloatingPoint guard;
    EXPECT_EQ(_mm_getcsr(), 0x1F80u);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
    // A subnormal result stays subnormal: no flush to zero.
    volatile double tiny = 1e-310;
    volatile double half = tiny / 2;
    EXPECT_GT(half, 0.0);
    EXPECT_LT(half, 1e-310);
  }
  EXPECT_EQ(_mm_getcsr() & ~kFlags, callers & ~kFlags);
  EXPECT_EQ(std::fegetround(), FE_UPWARD);
  std::fesetround(FE_TONEAREST);
  _mm_setcsr(before);
}

}  // namespace
