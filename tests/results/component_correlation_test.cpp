// Correlation of two components: Pearson's coefficient against closed
// forms, the strong-motion window against INTENSITY's D5-95, and the
// coefficient over that window.
#include "results/component_correlation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/constants.h"
#include "results/intensity.h"

namespace synthoseis {
namespace {

// Zero-mean pseudo-random sequence, different for every seed.
std::vector<double> noise(std::uint64_t seed, std::size_t n) {
  std::vector<double> values(n);
  std::uint64_t state = 0x9E3779B97F4A7C15ull ^ (seed * 0xD1B54A32D192ED03ull);
  for (double& value : values) {
    // Unsigned arithmetic wraps modulo 2^64, which makes the sequence the same on every platform.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The shift leaves 53 bits, which a double holds exactly; scaling by 2^-53 gives [0, 1), and
    // subtracting one half centres the range on zero.
    value = static_cast<double>(state >> 11) * 0x1.0p-53 - 0.5;
  }
  return values;
}

// x and y centred and scaled to unit length, y made orthogonal to x: then
// rho x + sqrt(1 - rho^2) y has coefficient rho with x exactly (up to
// rounding).
std::vector<double> with_coefficient(const std::vector<double>& x_in, const std::vector<double>& y_in,
                                     double rho, std::vector<double>& x_out) {
  // Takes its argument by value, so the caller's sequence stays unchanged. A constant sequence
  // would lead to a division by zero.
  auto centred_unit = [](std::vector<double> v) {
    double mean = 0;
    for (double value : v) mean += value;
    mean /= static_cast<double>(v.size());
    double norm = 0;
    for (double& value : v) {
      value -= mean;
      norm += value * value;
    }
    for (double& value : v) value /= std::sqrt(norm);
    return v;
  };
  x_out = centred_unit(x_in);
  std::vector<double> y = centred_unit(y_in);
  double dot = 0;
  for (std::size_t i = 0; i < y.size(); ++i) dot += x_out[i] * y[i];
  // Removes the part of y that lies along x. Both are centred, so y keeps its zero mean, but it
  // becomes shorter and has to be scaled to unit length again.
  for (std::size_t i = 0; i < y.size(); ++i) y[i] -= dot * x_out[i];
  y = centred_unit(y);
  std::vector<double> z(y.size());
  // The squared weights add up to 1, so z also has unit length and its product with x is rho. For
  // rho = -0.9 the weights are -0.9 and about 0.436.
  for (std::size_t i = 0; i < y.size(); ++i) z[i] = rho * x_out[i] + std::sqrt(1.0 - rho * rho) * y[i];
  return z;
}

TEST(PearsonCorrelation, ClosedForms) {
  const std::vector<double> x = noise(1, 3000);
  std::vector<double> negated, affine, sine, cosine;
  for (double value : x) {
    negated.push_back(-value);
    affine.push_back(3.0 * value + 5.0);
  }
  // Over whole periods both means and the sum of the products vanish; a partial period would leave
  // a remainder far above the tolerance.
  for (int k = 0; k < 4000; ++k) {  // ten whole periods
    sine.push_back(std::sin(TWO_PI * k / 400.0));
    cosine.push_back(std::cos(TWO_PI * k / 400.0));
  }
  struct Case {
    const char* what;
    const std::vector<double>& a;
    const std::vector<double>& b;
    // A tolerance of 0.0 demands the exact value, as for a component against itself or its
    // negative.
    double expected, tolerance;
  } cases[] = {
      {"a component against itself", x, x, 1.0, 0.0},
      {"against its negative", x, negated, -1.0, 0.0},
      {"against an affine copy", x, affine, 1.0, 1e-14},
      {"sine against cosine over whole periods", sine, cosine, 0.0, 1e-13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(pearson_correlation(c.a, c.b), c.expected, c.tolerance);
  }
}

TEST(PearsonCorrelation, BuiltToAGivenCoefficient) {
  for (double rho : {-0.9, -0.3001, -0.16, 0.0, 0.2999, 0.3, 0.3001, 0.95}) {
    SCOPED_TRACE(rho);
    std::vector<double> x;
    const std::vector<double> z = with_coefficient(noise(2, 2001), noise(3, 2001), rho, x);
    EXPECT_NEAR(pearson_correlation(x, z), rho, 1e-13);
    // Exchanging the arguments must not change the coefficient.
    EXPECT_NEAR(pearson_correlation(z, x), rho, 1e-13);
  }
}

TEST(PearsonCorrelation, UndefinedWithoutVariationOrWithUnequalLengths) {
  const std::vector<double> x = noise(4, 100), constant(100, 2.5), shorter(99, 1.0), none;
  // NaN marks an undefined coefficient. It compares unequal even to itself, so isnan is needed
  // here.
  EXPECT_TRUE(std::isnan(pearson_correlation(x, constant)));
  EXPECT_TRUE(std::isnan(pearson_correlation(constant, x)));
  EXPECT_TRUE(std::isnan(pearson_correlation(x, shorter)));
  EXPECT_TRUE(std::isnan(pearson_correlation(none, none)));
}

// ------------------------------------------------- strong-motion window

struct WindowCase {
  const char* what;
  std::vector<double> acc;
  double dt;
};

TEST(StrongMotionWindow, LastsINTENSITYsD5To95) {
  std::vector<double> spike(101, 0.0);
  spike[50] = 1.0;
  std::vector<double> enveloped = noise(5, 2001);
  for (std::size_t k = 0; k < enveloped.size(); ++k) {
    const double t = 0.01 * static_cast<double>(k);
    // Rises linearly to 1 at 2 s, stays there until 10 s and then decays; at the end, 20 s, the
    // factor is exp(-3), about 0.05.
    enveloped[k] *= t < 2.0 ? t / 2.0 : (t < 10.0 ? 1.0 : std::exp(-0.3 * (t - 10.0)));
  }
  const WindowCase cases[] = {
      {"two equal samples: both thresholds at the second", {1.0, 1.0}, 0.1},
      {"a single spike lasts one step", spike, 0.01},
      {"an enveloped record", enveloped, 0.01},
      {"white noise", noise(6, 5000), 0.005},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> husid(c.acc.size());
    // d5_95 starts at a value no duration can have, so the comparison below cannot succeed on an
    // output left untouched.
    double arias = 0, d5_95 = -1, cav = 0;
    INTENSITY(static_cast<std::int32_t>(c.acc.size()), c.acc, c.dt, 9.81, arias, d5_95, cav, husid);
    const StrongMotionWindow window = strong_motion_window(c.acc, c.dt);
    ASSERT_TRUE(window.found);
    // Compared exactly: the window has to reproduce INTENSITY's duration to the last bit, not
    // merely come close.
    EXPECT_EQ(window.d5_95, d5_95);
    // The samples themselves: the first reaching 5 %, the first from there
    // on reaching 95 %.
    const double total = husid.back();
    EXPECT_GE(husid[window.first], 0.05 * total);
    EXPECT_LT(husid[window.first - 1], 0.05 * total);
    EXPECT_GE(husid[window.last], 0.95 * total);
    // When both thresholds fall on the same sample, the sample before it was already shown to lie
    // below 5 %.
    if (window.last > window.first) {
      EXPECT_LT(husid[window.last - 1], 0.95 * total);
    }
  }
}

TEST(StrongMotionWindow, NoneForSilentOrTooShortRecords) {
  // No window exists without energy or without a time step between samples. The last case has a
  // positive total and is still refused, so a tiny sum counts as silence.
  EXPECT_FALSE(strong_motion_window(std::vector<double>(500, 0.0), 0.01).found);
  EXPECT_FALSE(strong_motion_window(std::vector<double>{3.0}, 0.01).found);
  EXPECT_FALSE(strong_motion_window(std::vector<double>{}, 0.01).found);
  EXPECT_FALSE(strong_motion_window(std::vector<double>(500, 1e-9), 0.01).found);  // Husid total 5e-18
}

// ------------------------------------------- the coefficient of a pair

TEST(ComponentCorrelation, StrongPartJudgedOverBothComponentsWindows) {
  // The two components share their strong motion from 5 to 15 s and are
  // independent, weak noise elsewhere: correlated in the strong part, much
  // less over the whole record.
  const std::size_t n = 2001;
  const double dt = 0.01;
  const std::vector<double> shared = noise(7, n), one_tail = noise(8, n), two_tail = noise(9, n);
  std::vector<double> one(n), two(n);
  for (std::size_t k = 0; k < n; ++k) {
    const bool strong = k >= 500 && k < 1500;
    // The factor 0.3 leaves the tails 0.09 of the power per sample. About 1000 shared samples
    // against 1001 weak ones give a whole-record coefficient near 1000 / 1090 = 0.92, below the
    // 0.97 that the strong part must exceed.
    one[k] = strong ? shared[k] : 0.3 * one_tail[k];
    two[k] = strong ? shared[k] : 0.3 * two_tail[k];
  }
  const ComponentCorrelation c = component_correlation(one, two, dt);
  EXPECT_NEAR(c.whole, pearson_correlation(one, two), 0.0);
  EXPECT_GT(c.strong, 0.97);
  EXPECT_LT(c.whole, 0.97);
  ASSERT_TRUE(c.window.found);
  const StrongMotionWindow w1 = strong_motion_window(one, dt), w2 = strong_motion_window(two, dt);
  // The common window is the union of the two: the earlier start and the later end.
  EXPECT_EQ(c.window.first, std::min(w1.first, w2.first));
  EXPECT_EQ(c.window.last, std::max(w1.last, w2.last));
  // Exact equality depends on the form of the expression: (last - first) * dt may round
  // differently from the difference of the two products.
  EXPECT_EQ(c.window.d5_95, static_cast<double>(c.window.last) * dt - static_cast<double>(c.window.first) * dt);
  // Both ends belong to the window, hence the added 1.
  const std::size_t length = c.window.last - c.window.first + 1;
  EXPECT_EQ(c.strong, pearson_correlation(std::span<const double>(one).subspan(c.window.first, length),
                                          std::span<const double>(two).subspan(c.window.first, length)));
}

TEST(ComponentCorrelation, TheWindowSpansAnEarlyAndALateComponent) {
  // Strong motion of the first component in 2..6 s, of the second in
  // 12..16 s: the window runs from the first's 5 % to the second's 95 %.
  const std::size_t n = 2001;
  const double dt = 0.01;
  std::vector<double> one = noise(10, n), two = noise(11, n);
  for (std::size_t k = 0; k < n; ++k) {
    // Outside its strong part a component keeps 1e-4 of the power per sample. The second one's
    // 1200 early samples add up to about 0.12 strong ones, far below 5 % of its 400, so its window
    // cannot start early.
    one[k] *= (k >= 200 && k < 600) ? 1.0 : 0.01;
    two[k] *= (k >= 1200 && k < 1600) ? 1.0 : 0.01;
  }
  const ComponentCorrelation c = component_correlation(one, two, dt);
  ASSERT_TRUE(c.window.found);
  EXPECT_EQ(c.window.first, strong_motion_window(one, dt).first);
  EXPECT_EQ(c.window.last, strong_motion_window(two, dt).last);
  // 5 % of 400 strong samples is about 20, so the start is expected near sample 220; likewise the
  // end is expected near 1200 + 380 = 1580. The bounds leave room for the randomness of the noise.
  EXPECT_LT(c.window.first, 250u);
  EXPECT_GT(c.window.last, 1550u);
}

TEST(ComponentCorrelation, SilentOrMismatchedComponentsHaveNoCoefficient) {
  const std::vector<double> one = noise(12, 300), silent(300, 0.0), shorter = noise(13, 200);
  const ComponentCorrelation with_silent = component_correlation(one, silent, 0.01);
  EXPECT_TRUE(std::isnan(with_silent.whole));
  // A window alone does not give a coefficient: the silent component has no variation inside it
  // either.
  EXPECT_TRUE(std::isnan(with_silent.strong));
  EXPECT_TRUE(with_silent.window.found);  // the first component's own
  const ComponentCorrelation mismatched = component_correlation(one, shorter, 0.01);
  EXPECT_TRUE(std::isnan(mismatched.whole));
  EXPECT_TRUE(std::isnan(mismatched.strong));
  // Unequal lengths rule out the window as well as both coefficients.
  EXPECT_FALSE(mismatched.window.found);
}

}  // namespace
}  // namespace synthoseis
