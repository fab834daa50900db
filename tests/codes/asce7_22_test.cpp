// ASCE/SEI 7-22 multi-period spectra: the points followed exactly, log-log
// or straight between them, straight from T = 0, nothing beyond the last
// point, the MCER as 1.5 times the design spectrum when only that is given.
#include "codes/asce7_22.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "hand_values.h"

namespace synthoseis::codes {
namespace {

// A made-up site's design spectrum at the 22 periods (the one of the USGS
// fixture, tests/data/usgs/), 0.65 g at T = 0.
const std::vector<double> kSiteOrdinates = {0.65, 0.66, 0.69, 0.76, 0.94, 1.12, 1.25, 1.38, 1.42, 1.42, 1.4,
                                            1.32, 1.2,  0.95, 0.76, 0.52, 0.39, 0.24, 0.17, 0.13, 0.068, 0.04};

SpectrumPoints site_points() {
  return {std::vector<double>(std::begin(kAsce722Periods), std::end(kAsce722Periods)), kSiteOrdinates};
}

// Small points whose pieces are nice by hand: straight from 0.4 g to 1.0 g
// at 0.1 s, flat to 0.2 s, 1.0 to 0.2 g at 1 s (log-log: 0.2/T), 0.2 to
// 0.05 g at 2 s (log-log: 0.2/T^2).
SpectrumPoints small_points() { return {{0, 0.1, 0.2, 1, 2}, {0.4, 1.0, 1.0, 0.2, 0.05}}; }

TEST(Asce722, LogLogAndLinearInterpolationMatchTheHandValues) {
  Asce722Parameters p{small_points(), std::nullopt, false, PointInterpolation::log_log};
  const CodeResult log_log = asce7_22_spectrum(p);
  p.interpolation = PointInterpolation::linear;
  const CodeResult linear = asce7_22_spectrum(p);
  ASSERT_TRUE(log_log.ok() && linear.ok()) << log_log.reason << linear.reason;
  struct Hand {
    double period, log_log, linear;
    const char* where;
  } hand[] = {
      {0.0, 0.4, 0.4, "the ordinate at T = 0"},
      {0.05, 0.7, 0.7, "straight from T = 0 in both"},
      {0.0999, 0.9994, 0.9994, "below the first point"},
      {0.1, 1.0, 1.0, "a point"},
      {0.15, 1.0, 1.0, "flat"},
      {0.1999, 1.0, 1.0, "below a point"},
      {0.2, 1.0, 1.0, "a point"},
      {0.2001, 0.2 / 0.2001, 0.9999, "above a point: 0.2/T, or 1 - 0.8*0.0001/0.8"},
      {0.5, 0.4, 0.7, "0.2/0.5, or 1 - 0.8*0.3/0.8*... = 0.7"},
      {1.0, 0.2, 0.2, "a point"},
      {1.5, 0.2 / 2.25, 0.125, "0.2/1.5^2, or the mean of 0.2 and 0.05"},
      {2.0, 0.05, 0.05, "the last point"},
  };
  for (const Hand& h : hand) {
    EXPECT_TRUE(near_relative(spectral_value(log_log.spectrum, h.period), h.log_log)) << "log-log, T = " << h.period << ": " << h.where;
    EXPECT_TRUE(near_relative(spectral_value(linear.spectrum, h.period), h.linear)) << "linear, T = " << h.period << ": " << h.where;
  }
  for (const CodeResult* made : {&log_log, &linear}) {
    EXPECT_EQ(made->spectrum.zero_period, 0.4);
    EXPECT_EQ(made->spectrum.corner_periods, (std::vector<double>{0.1, 0.2, 1, 2}));
    EXPECT_EQ(made->spectrum.longest_period, 2.0) << "nothing beyond the last point";
    EXPECT_EQ(made->spectrum.branches.front().form, Branch::Form::straight);
  }
  EXPECT_NE(log_log.spectrum.name.find("log-log"), std::string::npos);
  EXPECT_NE(linear.spectrum.name.find("linear"), std::string::npos);
  // Log-log unless linear is asked for.
  Asce722Parameters by_default;
  by_default.design = small_points();
  EXPECT_TRUE(near_relative(spectral_value(asce7_22_spectrum(by_default).spectrum, 0.5), 0.4));
}

// At the 22 periods the spectrum is the site's ordinates; between them,
// log-log gives the geometric mean of two ordinates at the geometric mean
// of their periods, linear the mean at the mean.
TEST(Asce722, TheSitesSpectrumHoldsItsTwentyTwoOrdinates) {
  const SpectrumPoints points = site_points();
  Asce722Parameters p{points, std::nullopt, false, PointInterpolation::log_log};
  const CodeResult log_log = asce7_22_spectrum(p);
  p.interpolation = PointInterpolation::linear;
  const CodeResult linear = asce7_22_spectrum(p);
  ASSERT_TRUE(log_log.ok() && linear.ok()) << log_log.reason << linear.reason;
  const std::vector<double>& T = points.periods;
  const std::vector<double>& Sa = points.ordinates;
  ASSERT_EQ(T.size(), 22u);
  for (std::size_t i = 0; i < T.size(); ++i) {
    EXPECT_TRUE(near_relative(spectral_value(log_log.spectrum, T[i]), Sa[i])) << "T = " << T[i];
    EXPECT_TRUE(near_relative(spectral_value(linear.spectrum, T[i]), Sa[i])) << "T = " << T[i];
  }
  for (std::size_t i = 1; i + 1 < T.size(); ++i) {
    EXPECT_TRUE(near_relative(spectral_value(log_log.spectrum, std::sqrt(T[i] * T[i + 1])), std::sqrt(Sa[i] * Sa[i + 1])))
        << "between " << T[i] << " and " << T[i + 1];
    EXPECT_TRUE(near_relative(spectral_value(linear.spectrum, (T[i] + T[i + 1]) / 2), (Sa[i] + Sa[i + 1]) / 2))
        << "between " << T[i] << " and " << T[i + 1];
  }
  EXPECT_TRUE(near_relative(spectral_value(log_log.spectrum, 0.005), 0.655)) << "straight from T = 0";
  EXPECT_EQ(log_log.spectrum.zero_period, 0.65);
  EXPECT_EQ(log_log.spectrum.corner_periods, std::vector<double>(T.begin() + 1, T.end()));
  EXPECT_EQ(log_log.spectrum.longest_period, 10.0);
  EXPECT_TRUE(log_log.spectrum.nothing_beyond_longest_period);
  EXPECT_EQ(log_log.spectrum.shortest_given_period, 0.01);
  EXPECT_EQ(log_log.spectrum.damping, 0.05);
}

TEST(Asce722, MceIsTheGivenMcerOrOneAndAHalfTimesTheDesign) {
  Asce722Parameters p{site_points(), std::nullopt, true, PointInterpolation::log_log};
  const CodeResult derived = asce7_22_spectrum(p);
  ASSERT_TRUE(derived.ok()) << derived.reason;
  for (std::size_t i = 0; i < kSiteOrdinates.size(); ++i) {
    EXPECT_TRUE(near_relative(spectral_value(derived.spectrum, kAsce722Periods[i]), 1.5 * kSiteOrdinates[i]))
        << "T = " << kAsce722Periods[i];
  }
  EXPECT_TRUE(near_relative(derived.spectrum.zero_period, 0.975));
  EXPECT_NE(derived.spectrum.name.find("1.5 times the design spectrum"), std::string::npos);
  // A given MCER spectrum is taken as it is, not recomputed from the design.
  p.mcer = SpectrumPoints{{0, 0.5, 10}, {1.0, 2.0, 0.1}};
  const CodeResult given = asce7_22_spectrum(p);
  ASSERT_TRUE(given.ok()) << given.reason;
  EXPECT_EQ(given.spectrum.zero_period, 1.0);
  EXPECT_TRUE(near_relative(spectral_value(given.spectrum, 0.5), 2.0));
  EXPECT_EQ(given.spectrum.name.find("1.5 times"), std::string::npos);
  // The design spectrum ignores the MCER points.
  p.mce = false;
  EXPECT_EQ(asce7_22_spectrum(p).spectrum.zero_period, 0.65);
}

TEST(Asce722, RefusesPointsThatAreNotASpectrumNamingThePoint) {
  struct Case {
    const char* what;
    SpectrumPoints points;
    const char* array;
    std::optional<std::size_t> index;
  } cases[] = {
      {"unequal arrays", {{0, 0.1, 1}, {0.4, 1.0}}, "ordinates", std::nullopt},
      {"one point", {{0}, {0.4}}, "periods", std::nullopt},
      {"no points", {{}, {}}, "periods", std::nullopt},
      {"not from T = 0", {{0.01, 0.1, 1}, {0.4, 1.0, 0.5}}, "periods", 0},
      {"a period repeated", {{0, 0.1, 0.1, 1}, {0.4, 1.0, 1.0, 0.5}}, "periods", 2},
      {"periods falling", {{0, 0.2, 0.1}, {0.4, 1.0, 0.5}}, "periods", 2},
      {"a NaN period", {{0, std::nan(""), 1}, {0.4, 1.0, 0.5}}, "periods", 1},
      {"a zero ordinate", {{0, 0.1, 1}, {0.4, 1.0, 0.0}}, "ordinates", 2},
      {"a negative ordinate", {{0, 0.1, 1}, {0.4, -1.0, 0.5}}, "ordinates", 1},
      {"an infinite ordinate", {{0, 0.1, 1}, {INFINITY, 1.0, 0.5}}, "ordinates", 0},
  };
  for (const Case& c : cases) {
    const PointsFault fault = multi_period_points_fault(c.points);
    EXPECT_FALSE(fault.ok()) << c.what;
    EXPECT_EQ(fault.array, c.array) << c.what << ": " << fault.reason;
    EXPECT_EQ(fault.index, c.index) << c.what << ": " << fault.reason;
    const CodeResult design = asce7_22_spectrum({c.points, std::nullopt, false, PointInterpolation::log_log});
    EXPECT_EQ(design.parameter, "design-spectrum") << c.what;
    // Bad MCER points are refused as such, and only when the MCER is asked for.
    const CodeResult mcer = asce7_22_spectrum({site_points(), c.points, true, PointInterpolation::log_log});
    EXPECT_EQ(mcer.parameter, "mcer-spectrum") << c.what;
    EXPECT_TRUE(asce7_22_spectrum({site_points(), c.points, false, PointInterpolation::log_log}).ok()) << c.what;
  }
  const CodeResult negative = asce7_22_spectrum({{{0, 0.1, 1}, {0.4, -1.0, 0.5}}, std::nullopt, false, PointInterpolation::linear});
  EXPECT_EQ(negative.reason, "the design spectrum: point 2: ordinate -1 g at 0.1 s is not above 0 g");
}

}  // namespace
}  // namespace synthoseis::codes
