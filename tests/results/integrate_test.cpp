/*
 * Checks INTEGRATE_MOTION, which turns an acceleration record into velocity, displacement, peaks
 * and two potentials, against results worked out by hand. A local helper prefills the outputs with
 * impossible values before the call, so the tests can tell a computed zero from a slot left alone.
 * The last test compares the sum of the two potentials with the Arias value INTENSITY gives for
 * the same record.
 */
#include "results/integrate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/constants.h"
#include "results/intensity.h"

namespace synthoseis {
namespace {

constexpr double kGrav = 9.81;

struct Integrated {
  std::vector<double> vel, disp;
  MotionPeaks peaks;
};

Integrated integrate(const std::vector<double>& acc, double DT, double grav = kGrav) {
  Integrated r;
  // One slot more than the record has: the count passed below is acc.size(), so the last -99 must
  // survive.
  r.vel.assign(acc.size() + 1, -99.0);
  r.disp.assign(acc.size() + 1, -99.0);
  // Magnitudes cannot be negative, so a field left unset fails even where zero is expected.
  r.peaks.PGA_FINAL = r.peaks.T_PGA_FINAL = r.peaks.PGV = r.peaks.PGD = -1.0;
  r.peaks.ID_PLUS = r.peaks.ID_MINUS = -1.0;
  INTEGRATE_MOTION(static_cast<std::int32_t>(acc.size()), acc, r.vel, r.disp, DT, grav, r.peaks);
  return r;
}

TEST(IntegrateMotion, TwoEqualSamples) {
  const Integrated r = integrate({1.0, 1.0}, 0.1);
  EXPECT_EQ(r.vel[0], 0.0);
  // Trapezoids by hand: velocity 0.1 * (1 + 1) / 2 = 0.1, then displacement 0.1 * (0 + 0.1) / 2 =
  // 0.005.
  EXPECT_DOUBLE_EQ(r.vel[1], 0.1);
  EXPECT_EQ(r.disp[0], 0.0);
  EXPECT_DOUBLE_EQ(r.disp[1], 0.005);
  EXPECT_EQ(r.peaks.PGA_FINAL, 1.0);
  EXPECT_EQ(r.peaks.T_PGA_FINAL, 0.0);
  EXPECT_DOUBLE_EQ(r.peaks.PGV, 0.1);
  EXPECT_DOUBLE_EQ(r.peaks.PGD, 0.005);
  EXPECT_DOUBLE_EQ(r.peaks.ID_PLUS, PI / (2.0 * kGrav) * 0.1 * (0.5 + 0.5));
  EXPECT_EQ(r.peaks.ID_MINUS, 0.0);
  EXPECT_EQ(r.vel[2], -99.0) << "wrote past sample N";
}

TEST(IntegrateMotion, VelocityIsExactForLinearAcceleration) {
  // a(t) = 1 + 2t integrates to v(t) = t + t^2 exactly under the trapezoid
  // rule; the displacement t^2/2 + t^3/3 carries the rule's O(DT^2) error.
  const double DT = 0.01;
  std::vector<double> acc(501);
  for (std::size_t i = 0; i < acc.size(); ++i) acc[i] = 1.0 + 2.0 * (i * DT);
  const Integrated r = integrate(acc, DT);
  for (std::size_t i = 0; i < acc.size(); ++i) {
    const double t = i * DT;
    ASSERT_NEAR(r.vel[i], t + t * t, 1e-11) << i;
    // The rule's error reaches about T * DT^2 / 12 * v'' = 5 * 1e-4 / 12 * 2 = 8.3e-5 at 5 s, just
    // inside this bound.
    ASSERT_NEAR(r.disp[i], t * t / 2.0 + t * t * t / 3.0, 1e-4) << i;
  }
  const double T = 500 * DT;
  // The acceleration rises throughout, so the peaks belong to the last sample.
  EXPECT_EQ(r.peaks.PGA_FINAL, acc.back());
  EXPECT_DOUBLE_EQ(r.peaks.T_PGA_FINAL, T);
  EXPECT_EQ(r.peaks.PGV, r.vel[500]);
  EXPECT_EQ(r.peaks.PGD, r.disp[500]);
}

TEST(IntegrateMotion, RepeatedLargestSampleReportsTheFirstTime) {
  // The magnitude 3 occurs at indices 1, 3 and 4 with both signs; the first gives 1 * 0.02 s.
  const Integrated r = integrate({0.5, -3.0, 1.0, 3.0, -3.0, 0.0}, 0.02);
  EXPECT_EQ(r.peaks.PGA_FINAL, 3.0);
  EXPECT_DOUBLE_EQ(r.peaks.T_PGA_FINAL, 0.02);
}

TEST(IntegrateMotion, ConstantNegativeAccelerationGoesToTheNegativePotential) {
  const double DT = 0.05;
  const std::vector<double> acc(40, -2.0);
  const Integrated r = integrate(acc, DT);
  // Only the first sample (velocity 0) moves the ground in the positive
  // direction, with its end weight 1/2.
  const double factor = PI / (2.0 * kGrav) * DT;
  EXPECT_DOUBLE_EQ(r.peaks.ID_PLUS, factor * (0.5 * 4.0));
  // Of the 40 samples, 38 interior ones have full weight and the last has 1/2; 4 is the squared
  // acceleration.
  EXPECT_DOUBLE_EQ(r.peaks.ID_MINUS, factor * ((38 + 0.5) * 4.0));
  EXPECT_NEAR(r.peaks.PGV, 2.0 * 39 * DT, 1e-12);
  EXPECT_NEAR(r.peaks.PGD, 0.5 * 2.0 * (39 * DT) * (39 * DT), 1e-12);
}

TEST(IntegrateMotion, AllZeroRecord) {
  const Integrated r = integrate(std::vector<double>(25, 0.0), 0.01);
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(r.vel[i], 0.0);
    EXPECT_EQ(r.disp[i], 0.0);
  }
  EXPECT_EQ(r.peaks.PGA_FINAL, 0.0);
  EXPECT_EQ(r.peaks.T_PGA_FINAL, 0.0);
  EXPECT_EQ(r.peaks.PGV, 0.0);
  EXPECT_EQ(r.peaks.PGD, 0.0);
  EXPECT_EQ(r.peaks.ID_PLUS, 0.0);
  EXPECT_EQ(r.peaks.ID_MINUS, 0.0);
}

TEST(IntegrateMotion, SingleSampleReportsNoPeak) {
  // One sample spans no interval, and the expected PGA is 0 rather than 5.
  const Integrated r = integrate({5.0}, 0.01);
  EXPECT_EQ(r.vel[0], 0.0);
  EXPECT_EQ(r.disp[0], 0.0);
  EXPECT_EQ(r.peaks.PGA_FINAL, 0.0);
  EXPECT_EQ(r.peaks.ID_PLUS, 0.0);
  EXPECT_EQ(r.vel[1], -99.0);

  // With no samples the peaks are still set to zero, while the spare slot keeps its -99.
  const Integrated none = integrate({}, 0.01);
  EXPECT_EQ(none.peaks.PGV, 0.0);
  EXPECT_EQ(none.vel[0], -99.0);
}

TEST(IntegrateMotion, PotentialsAddUpToTheAriasIntensity) {
  // A decaying oscillation with a drift, so that the velocity changes sign
  // many times and both potentials are substantial.
  const double DT = 0.005;
  std::vector<double> acc(2001);
  for (std::size_t i = 0; i < acc.size(); ++i) {
    const double t = i * DT;
    acc[i] = 3.0 * std::exp(-0.3 * t) * std::cos(TWO_PI * 1.7 * t) + 0.2 * std::cos(TWO_PI * 0.4 * t);
  }
  const Integrated r = integrate(acc, DT);
  std::vector<double> husid(acc.size());
  double arias = 0, d5_95 = 0, cav = 0;
  INTENSITY(static_cast<std::int32_t>(acc.size()), acc, DT, kGrav, arias, d5_95, cav, husid);

  // Without a real share on both sides, the sum below could hold with one potential empty.
  EXPECT_GT(r.peaks.ID_PLUS, 0.1 * arias);
  EXPECT_GT(r.peaks.ID_MINUS, 0.1 * arias);
  EXPECT_NEAR(r.peaks.ID_PLUS + r.peaks.ID_MINUS, arias, 1e-12 * arias);
}

}  // namespace
}  // namespace synthoseis
