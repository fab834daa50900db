// Correction of the PSDF from the ratio of target to computed spectrum.
#include "synthesis/update_psdf.h"

#include <gtest/gtest.h>

#include <vector>

namespace synthoseis {
namespace {

std::vector<double> spectrum_rows(const std::vector<double>& row1) {
  std::vector<double> rows(row1.size() * 5, -777.0);
  for (std::size_t i = 0; i < row1.size(); ++i) rows[i * 5] = row1[i];
  return rows;
}

double trapezoid_power(const std::vector<double>& omega, const std::vector<double>& g) {
  double p = 0;
  for (std::size_t k = 0; k + 1 < g.size(); ++k) p += (g[k + 1] + g[k]) * 0.5 * (omega[k + 1] - omega[k]);
  return p;
}

std::vector<double> update(const std::vector<double>& omega, const std::vector<double>& target,
                           const std::vector<double>& computed, const std::vector<double>& current) {
  std::vector<double> updated(current.size(), -1.0);
  UPDATE_PSDF(5, static_cast<std::int32_t>(current.size()), omega, target,
              spectrum_rows(computed), current, updated);
  return updated;
}

TEST(UpdatePsdf, SingleOrdinateClampsAndRelaxation) {
  // One point: no power normalisation, so each case shows the ordinate rule.
  struct Case {
    double target, computed;
    double factor;  // updated / current
  };
  const Case cases[] = {
      {2.0, 1.0, 1.54},         // ratio^2 = 4: increase clamped at 60%, 90% of it applied
      {1.0, 10.0, 0.145},       // ratio^2 = 0.01: decrease clamped at 95%
      {1.2, 1.0, 1.0 + 0.9 * 0.44},
      {1.0, 1.25, 1.0 - 0.9 * 0.36},
      {3.0, 1.0e-9, 1.54},      // no response: ratio^2 5/3, clamped
      {3.0, 0.0, 1.54},
  };
  for (const Case& c : cases) {
    const std::vector<double> updated = update({1.0}, {c.target}, {c.computed}, {2.0});
    EXPECT_NEAR(updated[0], 2.0 * c.factor, 1e-14) << c.target << " / " << c.computed;
  }
}

TEST(UpdatePsdf, IncreaseClampIsOnePointSixMinusOneInDoublePrecision) {
  // 1.6 - 1 is one unit in the last place above 0.6; for this ordinate the
  // difference survives into the corrected value.
  const double g = 5.3330796287724;
  const double increase = 1.6 - 1.0;
  ASSERT_NE(increase, 0.6);
  const std::vector<double> updated = update({1.0}, {3.0}, {1.0}, {g});
  EXPECT_EQ(updated[0], (g * increase) * 0.9 + g);
  EXPECT_NE(updated[0], (g * 0.6) * 0.9 + g);
}

TEST(UpdatePsdf, RatioOfExactlyOneLeavesTheOrdinateUnchanged) {
  for (double g : {0.3, 1.0e-9, 123.456, 0.0}) {
    const std::vector<double> updated = update({1.0}, {0.7}, {0.7}, {g});
    EXPECT_EQ(updated[0], g);
  }
}

TEST(UpdatePsdf, PeriodIndexPairsWithTheMirroredPsdfIndex) {
  // Only the first period (the shortest, highest frequency) is off target:
  // only the last PSDF ordinate moves, within the power band.
  const int n = 12;
  std::vector<double> omega(n), target(n, 1.0), computed(n, 1.0), current(n, 1.0);
  for (int k = 0; k < n; ++k) omega[k] = 1.0 + k;
  computed[0] = 1.0 / 1.1;  // ratio^2 = 1.21
  const std::vector<double> updated = update(omega, target, computed, current);
  for (int k = 0; k < n - 1; ++k) EXPECT_EQ(updated[k], 1.0) << k;
  EXPECT_NEAR(updated[n - 1], 1.0 + 0.9 * 0.21, 1e-12);
}

TEST(UpdatePsdf, NoResponseAnywhereRaisesAllAndRenormalisesToTenPercentMore) {
  const int n = 11;
  std::vector<double> omega(n), current(n);
  for (int k = 0; k < n; ++k) {
    omega[k] = 0.5 * (k + 1) * (k + 1);
    current[k] = 1.0 + 0.3 * k;
  }
  const std::vector<double> updated =
      update(omega, std::vector<double>(n, 2.0), std::vector<double>(n, 1.0e-9), current);
  EXPECT_NEAR(trapezoid_power(omega, updated) / trapezoid_power(omega, current), 1.1, 1e-14);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(updated[k] / current[k], 1.1, 1e-14) << k;
}

TEST(UpdatePsdf, PowerChangeIsLimitedToTenPercentEitherWay) {
  const int n = 11;
  std::vector<double> omega(n), current(n), target(n, 1.0), computed(n);
  for (int k = 0; k < n; ++k) {
    omega[k] = 1.0 + 2.0 * k;
    current[k] = 5.0 - 0.2 * k;
  }
  // Everything far too strong: each ordinate drops to 14.5%, then back up to 90% power.
  std::fill(computed.begin(), computed.end(), 10.0);
  std::vector<double> updated = update(omega, target, computed, current);
  EXPECT_NEAR(trapezoid_power(omega, updated) / trapezoid_power(omega, current), 0.9, 1e-14);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(updated[k] / current[k], 0.9, 1e-14);

  // A change inside the band is kept as computed: ratio^2 = 1.1025 gives +9.225%.
  std::fill(computed.begin(), computed.end(), 1.0 / 1.05);
  updated = update(omega, target, computed, current);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(updated[k], current[k] * (1 + 0.9 * 0.1025), 1e-12);
}

TEST(UpdatePsdf, NegligiblePowerIsNotRenormalised) {
  const int n = 11;
  std::vector<double> omega(n), current(n, 1.0e-12);
  for (int k = 0; k < n; ++k) omega[k] = 1.0 + k;
  const std::vector<double> updated =
      update(omega, std::vector<double>(n, 1.0), std::vector<double>(n, 0.0), current);
  for (double g : updated) EXPECT_NEAR(g, 1.54e-12, 1e-25);
}

}  // namespace
}  // namespace synthoseis
