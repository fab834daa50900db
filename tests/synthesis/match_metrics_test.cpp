// Spectrum-match metrics and the insertion sort behind the top-5% mean.
#include "synthesis/match_metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace synthoseis {
namespace {

// The computed spectrum in the layout of SPECT: one column of five damping
// rows per period, row 1 filled.
std::vector<double> spectrum_rows(const std::vector<double>& row1, int leading_dimension = 5) {
  std::vector<double> rows(row1.size() * leading_dimension, -777.0);
  for (std::size_t i = 0; i < row1.size(); ++i) rows[i * leading_dimension] = row1[i];
  return rows;
}

MatchResult metrics(const std::vector<double>& target, const std::vector<double>& computed) {
  return MATCH_METRICS(5, static_cast<std::int32_t>(target.size()), target,
                       spectrum_rows(computed));
}

TEST(MatchMetrics, WorkedExampleOfThreePeriods) {
  // M = 4, differences 2.5, 5 and 10 percent.
  const MatchResult r = metrics({1, 2, 4}, {1.1, 1.8, 4.4});
  EXPECT_NEAR(r.DIFF_MEAN_OVERALL, 5.8333, 0.00005);
  EXPECT_NEAR(r.DIFF_STD, 3.1180, 0.00005);
  EXPECT_NEAR(r.DIFF_MEAN_TOP5, 10.0, 1e-12);
  EXPECT_NEAR(r.DIFF_EQUIV, 5.7889, 0.00005);
  EXPECT_EQ(r.DIFF_EQUIV,
            (r.DIFF_MEAN_OVERALL * 0.35 + r.DIFF_MEAN_TOP5 * 0.25) + r.DIFF_STD * 0.4);
}

TEST(MatchMetrics, TheOutputArgumentFormMatches) {
  const std::vector<double> target = {1, 2, 4};
  const std::vector<double> rows = spectrum_rows({1.1, 1.8, 4.4});
  double mean = -1, std_dev = -1, top5 = -1, equiv = -1;
  MATCH_METRICS(5, 3, target, rows, mean, std_dev, top5, equiv);
  const MatchResult r = MATCH_METRICS(5, 3, target, rows);
  EXPECT_EQ(mean, r.DIFF_MEAN_OVERALL);
  EXPECT_EQ(std_dev, r.DIFF_STD);
  EXPECT_EQ(top5, r.DIFF_MEAN_TOP5);
  EXPECT_EQ(equiv, r.DIFF_EQUIV);
}

TEST(MatchMetrics, TopFivePercentAveragesTheLargestNMinusKPlusOneDifferences) {
  struct Case {
    int n;
    int averaged;
  };
  const Case cases[] = {{1, 1},   {2, 1},    {10, 1},   {11, 2},  {20, 2},
                        {30, 2},  {100, 6},  {200, 11}, {501, 26}};
  for (const Case& c : cases) {
    // Target 1000 everywhere and differences of i (i = 1 .. n), i.e. i/10
    // percent, in scrambled order: the top m average (2n - m + 1)/20.
    std::vector<double> target(c.n, 1000.0), computed(c.n);
    for (int i = 0; i < c.n; ++i) computed[i] = 1000.0 + ((i * 7) % c.n + 1);
    const MatchResult r = metrics(target, computed);
    EXPECT_NEAR(r.DIFF_MEAN_TOP5, (2.0 * c.n - c.averaged + 1) / 20.0, 1e-9) << "n = " << c.n;
    EXPECT_NEAR(r.DIFF_MEAN_OVERALL, (c.n + 1) / 20.0, 1e-9) << "n = " << c.n;
  }
}

TEST(MatchMetrics, SinglePeriod) {
  const MatchResult r = metrics({2.0}, {2.5});
  EXPECT_EQ(r.DIFF_MEAN_OVERALL, 25.0);
  EXPECT_EQ(r.DIFF_MEAN_TOP5, 25.0);
  EXPECT_EQ(r.DIFF_STD, 0.0);
  EXPECT_EQ(r.DIFF_EQUIV, 25.0 * 0.35 + 25.0 * 0.25);
}

TEST(MatchMetrics, PerfectMatchAndNoPeriods) {
  const MatchResult r = metrics({1, 3, 2, 5}, {1, 3, 2, 5});
  EXPECT_EQ(r.DIFF_MEAN_OVERALL, 0.0);
  EXPECT_EQ(r.DIFF_MEAN_TOP5, 0.0);
  EXPECT_EQ(r.DIFF_STD, 0.0);
  EXPECT_EQ(r.DIFF_EQUIV, 0.0);

  double mean = -1, std_dev = -1, top5 = -1, equiv = -1;
  MATCH_METRICS(5, 0, {}, {}, mean, std_dev, top5, equiv);
  EXPECT_EQ(mean, 0.0);
  EXPECT_EQ(std_dev, 0.0);
  EXPECT_EQ(top5, 0.0);
  EXPECT_EQ(equiv, 0.0);
}

TEST(MatchMetrics, NormaliserIsTheLargestTargetOrOne) {
  // All-zero target: differences are absolute values times 100.
  const MatchResult zero_target = metrics({0, 0, 0, 0}, {0, 0.02, 0, 0});
  EXPECT_DOUBLE_EQ(zero_target.DIFF_MEAN_OVERALL, 0.5);
  EXPECT_DOUBLE_EQ(zero_target.DIFF_MEAN_TOP5, 2.0);
  // A largest target below 1e-9 counts as no target.
  const MatchResult tiny = metrics({5.0e-10, 0}, {0, 0});
  EXPECT_DOUBLE_EQ(tiny.DIFF_MEAN_OVERALL, 5.0e-10 * 100 / 2);
  // The same absolute mismatch counts the same at a small and at the
  // largest target value.
  const MatchResult at_small = metrics({1, 10}, {2, 10});
  const MatchResult at_peak = metrics({1, 10}, {1, 11});
  EXPECT_EQ(at_small.DIFF_EQUIV, at_peak.DIFF_EQUIV);
  EXPECT_EQ(at_small.DIFF_MEAN_OVERALL, 5.0);
}

TEST(MatchMetrics, EqualDifferencesGiveZeroDeviationEvenWhenTheVarianceRoundsNegative) {
  // Three differences of 0.1: S2/N - mean^2 is about -1.7e-18.
  const MatchResult r = metrics({0, 0, 0}, {0.001, 0.001, 0.001});
  EXPECT_EQ(r.DIFF_STD, 0.0);
  EXPECT_DOUBLE_EQ(r.DIFF_MEAN_OVERALL, 0.1);
}

TEST(MatchMetrics, ReadsOnlyTheFirstRowOfEachColumn) {
  const std::vector<double> target = {1, 2, 4};
  std::vector<double> rows = spectrum_rows({1.1, 1.8, 4.4}, 3);
  const MatchResult r3 = MATCH_METRICS(3, 3, target, rows);
  EXPECT_NEAR(r3.DIFF_EQUIV, 5.7889, 0.00005);
  // A negative leading dimension reads the first element for every period.
  const MatchResult r0 = MATCH_METRICS(-4, 3, target, std::vector<double>{4.0});
  EXPECT_DOUBLE_EQ(r0.DIFF_MEAN_OVERALL, (75.0 + 50.0 + 0.0) / 3);
}

TEST(SortAscending, StraightInsertionKeepsEqualValuesInOrder) {
  std::vector<double> a = {3, -1, 2, 0.0, -0.0, 7, -5, 2, 0.0};
  SORT_ASCENDING(a, 9);
  EXPECT_EQ(a, (std::vector<double>{-5, -1, 0, 0, 0, 2, 2, 3, 7}));
  // 0.0, -0.0, 0.0 compare equal and keep their order.
  EXPECT_FALSE(std::signbit(a[2]));
  EXPECT_TRUE(std::signbit(a[3]));
  EXPECT_FALSE(std::signbit(a[4]));

  std::vector<double> partial = {5, 4, 3, 2, 1};
  SORT_ASCENDING(partial, 3);
  EXPECT_EQ(partial, (std::vector<double>{3, 4, 5, 2, 1}));
  SORT_ASCENDING(partial, 1);
  SORT_ASCENDING(partial, 0);
  EXPECT_EQ(partial, (std::vector<double>{3, 4, 5, 2, 1}));
}

}  // namespace
}  // namespace synthoseis
