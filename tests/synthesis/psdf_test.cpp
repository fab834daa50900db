// Initial PSDF from the target pseudo-velocity, and the PSDF lookup.
#include "synthesis/psdf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/constants.h"
#include "base/stop.h"

namespace synthoseis {
namespace {

struct PsdfRun {
  std::vector<double> psdf;
  double variance = -1, wc = -1, q = -1;
};

PsdfRun compute(const std::vector<double>& omega, const std::vector<double>& sv, double duration,
                double damping) {
  PsdfRun run;
  run.psdf.assign(omega.size(), -1.0);
  COMPUTE_PSDF_FROM_SV(static_cast<std::int32_t>(omega.size()), omega, run.psdf, sv, duration,
                       damping, run.variance, run.wc, run.q);
  return run;
}

std::vector<double> ascending(double first, double step, int n) {
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = first + step * i;
  return v;
}

TEST(ComputePsdfFromSv, WorkedFirstPoint) {
  // zeta = 0.05, s = 10 s, omega(1) = 2 pi / 10, SV(N) = 1:
  // x = 0.62832, E = 0.53349, zeta_s = 0.10718, D = 1.9739, G(1) = 0.013719.
  std::vector<double> omega = ascending(TWO_PI / 10, 0.5, 11);
  std::vector<double> sv(11, 3.0);
  sv[10] = 1.0;
  const PsdfRun run = compute(omega, sv, 10.0, 0.05);
  EXPECT_NEAR(run.psdf[0], 0.013719, 0.0000005);

  const double x = 2 * 0.05 * omega[0] * 10;
  const double zeta_s = 0.05 / (1 - std::exp(-x));
  EXPECT_NEAR(x, 0.62832, 0.000005);
  EXPECT_NEAR(zeta_s, 0.10718, 0.000005);
  EXPECT_NEAR(PI * omega[0], 1.9739, 0.00005);
}

TEST(ComputePsdfFromSv, EveryPointExplainsItsResponseWithTheAreaBelowIt) {
  // With a very long duration (x > 50 everywhere) zeta_s = zeta, and each
  // ordinate satisfies (w SV / 2.5)^2 = H + G pi w / (4 zeta), H being the
  // triangle below omega(1) plus the rectangles to the left of each point.
  const double zeta = 0.05;
  std::vector<double> omega = ascending(2.0, 1.5, 15);
  std::vector<double> sv(15);
  for (int i = 0; i < 15; ++i) sv[i] = 0.5 + 0.1 * i;  // period order
  const PsdfRun run = compute(omega, sv, 1.0e4, zeta);

  double area = omega[0] * 0.5 * run.psdf[0];
  EXPECT_NEAR(run.psdf[0] * PI * omega[0] / (4 * zeta),
              std::pow(omega[0] * sv[14] / 2.5, 2), 1e-12);
  for (int k = 1; k < 15; ++k) {
    const double response = std::pow(omega[k] * sv[14 - k] / 2.5, 2);
    if (response > area) {
      EXPECT_NEAR(area + run.psdf[k] * PI * omega[k] / (4 * zeta), response, 1e-12 * response)
          << "k = " << k;
    } else {
      EXPECT_EQ(run.psdf[k], 1.0e-9) << "k = " << k;
    }
    area += (omega[k] - omega[k - 1]) * run.psdf[k];
  }
}

TEST(ComputePsdfFromSv, ResponseBelowAccumulatedAreaGetsTheFloorAndStillAddsItsRectangle) {
  const double zeta = 0.05;
  std::vector<double> omega = ascending(1.0, 1.0, 11);
  std::vector<double> sv(11, 1.0);
  sv[9] = 1.0e-6;  // paired with the second frequency
  const PsdfRun run = compute(omega, sv, 1.0e4, zeta);
  EXPECT_EQ(run.psdf[1], 1.0e-9);

  const double area = omega[0] * 0.5 * run.psdf[0] + (omega[1] - omega[0]) * 1.0e-9;
  const double expected = 4 * zeta / (PI * omega[2]) * (std::pow(omega[2] * 1.0 / 2.5, 2) - area);
  EXPECT_NEAR(run.psdf[2], expected, 1e-15 * expected);
}

TEST(ComputePsdfFromSv, ShortDurationAndZeroFrequencyGuards) {
  // A duration so short that 1 - exp(-x) vanishes: zeta_s = zeta / 1e-9.
  {
    std::vector<double> omega = ascending(1.0, 1.0, 11);
    std::vector<double> sv(11, 1.0);
    const PsdfRun run = compute(omega, sv, 1.0e-15, 0.05);
    const double expected = 4 * (0.05 / 1.0e-9) / PI * std::pow(1.0 / 2.5, 2);
    EXPECT_NEAR(run.psdf[0], expected, 1e-13 * expected);
  }
  // omega(1) = 0 is evaluated at 1e-6 rad/s, but the triangle below it has
  // no area.
  {
    std::vector<double> omega = ascending(0.0, 1.0, 11);
    std::vector<double> sv(11, 1.0e6);
    const PsdfRun run = compute(omega, sv, 1.0e4, 0.05);
    const double w = 1.0e-6;
    const double zeta_s = 0.05 / (1 - std::exp(-(2 * 0.05 * w * 1.0e4)));
    const double g1 = 4 * zeta_s / (PI * w) * std::pow(w * 1.0e6 / 2.5, 2);
    EXPECT_NEAR(run.psdf[0], g1, 1e-12 * g1);
    const double g2 = 4 * 0.05 / PI * std::pow(1.0e6 / 2.5, 2);  // H = 0 before point 2
    EXPECT_NEAR(run.psdf[1], g2, 1e-12 * g2);
  }
}

TEST(ComputePsdfFromSv, AllOrdinatesAtTheFloor) {
  // A uniform density g = 1e-9 on omega = 10 .. 110 in steps of 10: with
  // each segment taken at its midpoint lambda0 = 100 g, lambda1 = 6000 g,
  // lambda2 = 442500 g.
  {
    const PsdfRun run = compute(ascending(10.0, 10.0, 11), std::vector<double>(11, 0.0), 10.0, 0.05);
    for (double g : run.psdf) EXPECT_EQ(g, 1.0e-9);
    EXPECT_NEAR(run.variance, 1.0e-7, 1e-20);
    EXPECT_NEAR(run.wc, std::sqrt(4425.0), 1e-9);
    EXPECT_NEAR(run.q, std::sqrt(1 - 3600.0 / (10 * 442.5)), 1e-7);
  }
  // On omega = 1 .. 11 the variance 1e-8 still gives WC, but lambda0 lambda2
  // (4.4e-15) is not above 1e-12, so Q is 0.
  {
    const PsdfRun run = compute(ascending(1.0, 1.0, 11), std::vector<double>(11, 0.0), 10.0, 0.05);
    EXPECT_NEAR(run.variance, 1.0e-8, 1e-22);
    EXPECT_NEAR(run.wc, std::sqrt(44.25), 1e-12);
    EXPECT_EQ(run.q, 0.0);
  }
  // Over a span of 0.5 rad/s the variance 5e-10 is not above 1e-9.
  {
    const PsdfRun run = compute(ascending(0.1, 0.05, 11), std::vector<double>(11, 0.0), 10.0, 0.05);
    EXPECT_NEAR(run.variance, 5.0e-10, 1e-22);
    EXPECT_EQ(run.wc, 0.0);
    EXPECT_EQ(run.q, 0.0);
  }
}

TEST(ComputePsdfFromSv, TriangularSegmentMomentsAtTheirCentroids) {
  // A single tall ordinate at the last frequency: the last segment is a
  // triangle whose centroid lies 2/3 of the way towards the tall end.
  std::vector<double> omega = ascending(1.0, 1.0, 11);
  std::vector<double> sv(11, 0.0);
  sv[0] = 100.0;  // paired with omega(11)
  const PsdfRun run = compute(omega, sv, 1.0e4, 0.05);
  const double g = run.psdf[10];
  ASSERT_GT(g, 1.0);
  // Segments 1..9 at the floor, segment 10 from 1e-9 to g over [10, 11].
  const double floor_area = 9 * 1.0e-9;
  const double a = 1.0e-9;
  const double tri_area = (a + g) * 0.5;
  const double centroid = 10 + (a + 2 * g) / ((a + g) * 3);
  EXPECT_NEAR(run.variance, floor_area + tri_area, 1e-12 * tri_area);
  double l1 = 0, l2 = 0;
  for (int k = 1; k <= 9; ++k) {
    l1 += 1.0e-9 * (k + 0.5);
    l2 += 1.0e-9 * (k + 0.5) * (k + 0.5);
  }
  l1 += tri_area * centroid;
  l2 += tri_area * centroid * centroid;
  const double l0 = floor_area + tri_area;
  EXPECT_NEAR(run.wc, std::sqrt(l2 / l0), 1e-12);
  EXPECT_NEAR(run.q, std::sqrt(1 - l1 * l1 / (l0 * l2)), 1e-6);
}

TEST(ComputePsdfFromSv, FallingSegmentCentroidLiesNearItsTallerLeftEnd) {
  std::vector<double> omega = ascending(1.0, 1.0, 11);
  std::vector<double> sv(11, 0.0);
  sv[10] = 100.0;  // paired with omega(1)
  const PsdfRun run = compute(omega, sv, 1.0e4, 0.05);
  const double g = run.psdf[0];
  ASSERT_GT(g, 1.0);
  EXPECT_EQ(run.psdf[1], 1.0e-9);
  const double b = 1.0e-9;
  const double tri_area = (g + b) * 0.5;
  const double centroid = 2 - (2 * g + b) / ((g + b) * 3);  // about 1 + 1/3
  double l0 = tri_area, l1 = tri_area * centroid, l2 = tri_area * centroid * centroid;
  for (int k = 2; k <= 10; ++k) {
    l0 += 1.0e-9;
    l1 += 1.0e-9 * (k + 0.5);
    l2 += 1.0e-9 * (k + 0.5) * (k + 0.5);
  }
  EXPECT_NEAR(run.variance, l0, 1e-12 * l0);
  EXPECT_NEAR(run.wc, std::sqrt(l2 / l0), 1e-12);
  EXPECT_NEAR(run.q, std::sqrt(1 - l1 * l1 / (l0 * l2)), 1e-6);
}

TEST(ComputePsdfFromSv, RejectsTooFewPointsAndNonPositiveDamping) {
  struct Case {
    int n;
    double damping;
    const char* message;
  };
  const Case cases[] = {
      {10, 0.05, "ERROR (COMPUTE_PSDF_FROM_SV): N_SPECT_PTS MUST BE > 10"},
      {11, 0.0, "ERROR (COMPUTE_PSDF_FROM_SV): PRIMARY_DAMP_RATIO MUST BE > 0"},
      {11, -0.05, "ERROR (COMPUTE_PSDF_FROM_SV): PRIMARY_DAMP_RATIO MUST BE > 0"},
  };
  for (const Case& c : cases) {
    std::vector<double> omega = ascending(1.0, 1.0, c.n);
    std::vector<double> sv(c.n, 1.0), psdf(c.n);
    double v, wc, q;
    try {
      COMPUTE_PSDF_FROM_SV(c.n, omega, psdf, sv, 10.0, c.damping, v, wc, q);
      ADD_FAILURE() << "no stop for n = " << c.n << ", damping = " << c.damping;
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.message(), c.message);
    }
  }
}

// omega = 1 .. 11 rad/s, G = 10 .. 110.
class InterpolatePsdfValue : public ::testing::Test {
 protected:
  std::vector<double> omega = ascending(1.0, 1.0, 11);
  std::vector<double> psdf = ascending(10.0, 10.0, 11);
  double at(double x, int mode) { return INTERPOLATE_PSDF_VALUE(x, 11, omega, psdf, mode); }
};

TEST_F(InterpolatePsdfValue, EndsAndNearAbscissaRuleInBothModes) {
  struct Case {
    double x;
    double expected;
  };
  const Case cases[] = {
      {-5.0, 10.0},         {0.5, 10.0},        {1.0, 10.0},         {1.0 + 0.9e-9, 10.0},
      {11.0, 110.0},        {11.0 - 0.9e-9, 110.0}, {50.0, 110.0},   {5.0 + 0.5e-9, 50.0},
      {5.0 - 0.5e-9, 50.0}, {5.0, 50.0},
  };
  for (int mode : {PSDF_NEAREST, PSDF_LINEAR}) {
    for (const Case& c : cases) {
      EXPECT_EQ(at(c.x, mode), c.expected) << "x = " << c.x << ", mode " << mode;
    }
  }
}

TEST_F(InterpolatePsdfValue, NearestNeighbourTakesTheLowerOrdinateAtTheMidpoint) {
  EXPECT_EQ(at(5.5, PSDF_NEAREST), 50.0);
  EXPECT_EQ(at(std::nextafter(5.5, 6.0), PSDF_NEAREST), 60.0);
  EXPECT_EQ(at(5.2, PSDF_NEAREST), 50.0);
  EXPECT_EQ(at(5.8, PSDF_NEAREST), 60.0);
  EXPECT_EQ(at(1.0 + 2.0e-9, PSDF_NEAREST), 10.0);
  EXPECT_EQ(at(11.0 - 2.0e-9, PSDF_NEAREST), 110.0);
}

TEST_F(InterpolatePsdfValue, LinearBetweenNeighboursAndNeverNegative) {
  EXPECT_DOUBLE_EQ(at(5.25, PSDF_LINEAR), 52.5);
  EXPECT_DOUBLE_EQ(at(1.5, PSDF_LINEAR), 15.0);
  EXPECT_DOUBLE_EQ(at(10.75, PSDF_LINEAR), 107.5);
  // Any mode other than 1 is linear.
  EXPECT_DOUBLE_EQ(at(5.25, 7), 52.5);

  psdf[4] = -1.0;
  psdf[5] = -3.0;
  EXPECT_EQ(at(5.25, PSDF_LINEAR), 0.0);
}

TEST_F(InterpolatePsdfValue, CountZeroReturnsZeroAndSmallCountsStop) {
  EXPECT_EQ(INTERPOLATE_PSDF_VALUE(3.0, 0, {}, {}, PSDF_LINEAR), 0.0);
  for (int n : {10, 1, -1}) {
    try {
      INTERPOLATE_PSDF_VALUE(3.0, n, omega, psdf, PSDF_LINEAR);
      ADD_FAILURE() << "no stop for n = " << n;
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.message(), "ERROR (INTERPOLATE_PSDF_VALUE): NUM_PSDF_DEF_PTS MUST BE > 10");
    }
  }
}

}  // namespace
}  // namespace synthoseis
