// Floating-point flags carried between threads: taken (and lowered),
// raised again, and kept apart while some work runs.
#include "base/float_flags.h"

#include <gtest/gtest.h>
#include <immintrin.h>

namespace synthoseis {
namespace {

// Raises real SSE exceptions by arithmetic and checks the MXCSR status bits exactly, so each test
// first takes whatever flags the thread already had.
constexpr unsigned kInvalid = 0x01u;
constexpr unsigned kOverflow = 0x08u;
constexpr unsigned kUnderflow = 0x10u;
constexpr unsigned kPrecision = 0x20u;

void overflow() {
  // Volatile keeps the multiplication at run time; 1e600 exceeds the double range, so overflow and
  // precision are both raised.
  volatile double big = 1.0e300;
  volatile double result = big * big;
  (void)result;
}

void underflow() {
  volatile double tiny = 1.0e-300;
  volatile double result = tiny * tiny;
  (void)result;
}

TEST(FloatFlags, TakenFlagsAreLoweredAndRaisedAgainBesideOthers) {
  take_float_flags();
  overflow();
  const FloatFlags taken = take_float_flags();
  EXPECT_EQ(taken.bits, kOverflow | kPrecision);
  EXPECT_EQ(take_float_flags().bits, 0u) << "taking lowers them";

  underflow();
  // Adds to the flags already up: 0x30 from the underflow joined with 0x28 gives 0x38.
  raise_float_flags(taken);
  EXPECT_EQ(take_float_flags().bits, kOverflow | kUnderflow | kPrecision);
  raise_float_flags(FloatFlags{kInvalid});
  // Reading the register lowers nothing, so the flag is taken afterwards.
  EXPECT_EQ(_mm_getcsr() & 0x3Fu, kInvalid);
  take_float_flags();
}

TEST(FloatFlags, SeparateWorkKeepsItsFlagsApartFromThoseBeforeIt) {
  take_float_flags();
  underflow();
  FloatFlags inside;
  {
    const SeparateFlags separate;
    EXPECT_EQ(separate.flags().bits, 0u) << "the work starts with lowered flags";
    overflow();
    inside = separate.flags();
  }
  EXPECT_EQ(inside.bits, kOverflow | kPrecision);
  // Precision here comes from the earlier underflow; a leaked overflow would add 0x08.
  EXPECT_EQ(take_float_flags().bits, kUnderflow | kPrecision)
      << "only the flags raised before the work are raised after it";
}

}  // namespace
}  // namespace synthoseis
