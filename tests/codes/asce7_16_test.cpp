// ASCE/SEI 7-16 11.4.6 design spectrum and the MCER spectrum, against
// values worked by hand: SDS 1.0 g, SD1 0.6 g, TL 8 s give T0 = 0.12 s and
// TS = 0.6 s.
#include "codes/asce7_16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hand_values.h"

namespace synthoseis::codes {
namespace {

struct HandValue {
  double period, design, mce;  // g
};

TEST(Asce7, DesignAndMcerSpectraMatchTheHandValuesInEveryBranch) {
  const HandValue hand[] = {
      {0.0, 0.4, 0.6},      // 0.4 SDS
      {0.06, 0.7, 1.05},    // SDS (0.4 + 0.6 * 0.06/0.12)
      {0.1, 0.9, 1.35},     // SDS (0.4 + 0.6 * 0.1/0.12)
      {0.12, 1.0, 1.5},     // T0
      {0.5, 1.0, 1.5},      // SDS
      {0.6, 1.0, 1.5},      // TS
      {1.0, 0.6, 0.9},      // SD1/T
      {4.0, 0.15, 0.225},   // SD1/T
      {8.0, 0.075, 0.1125}, // TL
      {10.0, 0.048, 0.072}, // SD1 TL/T^2 = 0.6*8/100
  };
  Asce7Parameters p{1.0, 0.6, 8.0, false};
  const CodeResult design = asce7_16_spectrum(p);
  p.mce = true;
  const CodeResult mce = asce7_16_spectrum(p);
  ASSERT_TRUE(design.ok() && mce.ok());
  for (const HandValue& h : hand) {
    EXPECT_TRUE(near_relative(spectral_value(design.spectrum, h.period), h.design)) << "T = " << h.period;
    EXPECT_TRUE(near_relative(spectral_value(mce.spectrum, h.period), h.mce)) << "MCER, T = " << h.period;
  }
  EXPECT_EQ(design.spectrum.corner_periods, (std::vector<double>{0.12, 0.6, 8.0}));
  EXPECT_EQ(mce.spectrum.corner_periods, design.spectrum.corner_periods);
  EXPECT_TRUE(near_relative(design.spectrum.zero_period, 0.4));
  EXPECT_EQ(design.spectrum.zero_period_symbol, "0.4*SDS");
  EXPECT_EQ(mce.spectrum.zero_period_symbol, "0.4*SMS");
  EXPECT_EQ(design.spectrum.damping, 0.05);
  EXPECT_EQ(design.spectrum.min_stationary_duration, 0.0);  // 7-16 names none
  EXPECT_EQ(design.spectrum.longest_period, 0.0);
}

TEST(Asce7, RefusesParametersNamingThem) {
  struct Case {
    Asce7Parameters parameters;
    const char* parameter;
  } cases[] = {
      {{0.0, 0.6, 8.0, false}, "sds"},
      {{1.0, -0.6, 8.0, false}, "sd1"},
      {{1.0, 0.6, 0.0, false}, "tl"},
      {{1.0, 0.6, 0.5, false}, "tl"},   // TL below TS = 0.6 s
      {{1.0, 0.6, std::nan(""), false}, "tl"},
  };
  for (const Case& c : cases) {
    const CodeResult made = asce7_16_spectrum(c.parameters);
    EXPECT_FALSE(made.ok());
    EXPECT_EQ(made.parameter, c.parameter) << made.reason;
  }
  // TL equal to TS is a spectrum without its SD1/T branch, and allowed.
  EXPECT_TRUE(asce7_16_spectrum({1.0, 0.6, 0.6, false}).ok());
}

}  // namespace
}  // namespace synthoseis::codes
