// TS 1170.5 site spectrum against values worked by hand: PGA 0.4 g,
// Sa,s 1.0 g, Tc 0.5 s, Td 3 s.
#include "codes/ts1170_5.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hand_values.h"

namespace synthoseis::codes {
namespace {

TEST(Ts1170, MatchesTheHandValuesOnBothSidesOfEveryCorner) {
  // The values go in by position: PGA, Sa,s, Tc, Td.
  const CodeResult made = ts1170_5_spectrum({0.4, 1.0, 0.5, 3.0});
  ASSERT_TRUE(made.ok()) << made.reason;
  // Beyond Td the curve falls as T^-1.5. The points 6.75 and 12 s make Td/T a perfect square, 4/9
  // and 1/4, so the hand values are plain fractions. A 1/T^2 fall would give 0.5*3/144 = 0.0104 at
  // 12 s, half the expected 0.0208.
  const BranchValue hand[] = {
      {0.0, 0.4, "PGA"},
      {0.05, 0.7, "0.4 + 0.6*0.05/0.1"},
      {0.0999, 0.9994, "0.4 + 0.6*0.999, below 0.1 s"},
      {0.1, 1.0, "0.1 s"},
      {0.1001, 1.0, "Sa,s, above 0.1 s"},
      {0.4999, 1.0, "Sa,s, below Tc"},
      {0.5, 1.0, "Tc"},
      {0.5001, 0.99980003999200160, "0.5/0.5001, above Tc"},
      {1.0, 0.5, "Sa,s Tc/T"},
      {2.0, 0.25, "Sa,s Tc/T"},
      {2.999, 0.16672224074691564, "0.5/2.999, below Td"},
      {3.0, 0.16666666666666667, "Td: 0.5/3"},
      {3.001, 0.16658336804205753, "(0.5/3.001)*(3/3.001)^0.5, above Td"},
      {4.0, 0.10825317547305482, "(0.5/4)*(0.75)^0.5"},
      {6.75, 0.049382716049382716, "(0.5/6.75)*(4/9)^0.5 = 4/81"},
      {12.0, 0.020833333333333333, "(0.5/12)*(0.25)^0.5 = 1/48"},
  };
  for (const BranchValue& h : hand) {
    EXPECT_TRUE(near_relative(spectral_value(made.spectrum, h.period), h.value)) << "T = " << h.period << ": " << h.where;
  }
  // Compared exactly, because the PGA is passed through without arithmetic.
  EXPECT_EQ(made.spectrum.zero_period, 0.4);
  EXPECT_EQ(made.spectrum.zero_period_symbol, "PGA");
  EXPECT_EQ(made.spectrum.corner_periods, (std::vector<double>{0.1, 0.5, 3.0}));
  EXPECT_EQ(made.spectrum.damping, 0.05);
}

// A plateau below the PGA is what the formula gives, not refused: the rise
// is then a fall.
TEST(Ts1170, APlateauBelowThePgaFallsStraightToIt) {
  // Halfway along the first branch the value is 0.5 + (0.3 - 0.5)*0.5 = 0.4, and from 0.1 s it
  // stays at 0.3.
  const CodeResult made = ts1170_5_spectrum({0.5, 0.3, 0.4, 2.0});
  ASSERT_TRUE(made.ok()) << made.reason;
  EXPECT_TRUE(near_relative(spectral_value(made.spectrum, 0.05), 0.4));
  EXPECT_TRUE(near_relative(spectral_value(made.spectrum, 0.2), 0.3));
}

// Both limits are strict: Tc must exceed 0.1 s and Td must exceed Tc. A wrong order of the two is
// reported as td, yet an infinite Tc, which also lies above Td, is reported as tc, so Tc has to be
// judged on its own before the two are compared.
TEST(Ts1170, RefusesParametersNamingThem) {
  struct Case {
    NzParameters parameters;
    const char* parameter;
  } cases[] = {
      {{0.0, 1.0, 0.5, 3.0}, "pga"},
      {{std::nan(""), 1.0, 0.5, 3.0}, "pga"},
      {{0.4, -1.0, 0.5, 3.0}, "sas"},
      {{0.4, 1.0, 0.1, 3.0}, "tc"},  // no plateau after the rise
      {{0.4, 1.0, 0.05, 3.0}, "tc"},
      {{0.4, 1.0, INFINITY, 3.0}, "tc"},
      {{0.4, 1.0, 0.5, 0.5}, "td"},  // Tc = Td
      {{0.4, 1.0, 3.0, 0.5}, "td"},  // Tc above Td
      {{0.4, 1.0, 0.5, std::nan("")}, "td"},
  };
  for (const Case& c : cases) {
    const CodeResult made = ts1170_5_spectrum(c.parameters);
    EXPECT_FALSE(made.ok());
    EXPECT_EQ(made.parameter, c.parameter) << made.reason;
  }
}

}  // namespace
}  // namespace synthoseis::codes
