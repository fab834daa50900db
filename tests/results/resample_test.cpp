#include "results/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/capacities.h"
#include "report/report_stream.h"
#include "support/report_capture.h"

namespace synthoseis {
namespace {

constexpr std::int32_t kLd = MAX_DAMP_VALS;
constexpr std::int32_t kRows = N_TABLE_PTS;
constexpr double kUntouched = -555.0;

// Computed spectra over np periods and three damping ratios, with values that
// name their period and row: SV(d, j) = 1000 d + j, TIME_MAX(d, j) = j / 100 + d,
// target(j) = 7 j. Means of blocks of such values tell which periods a row took.
class ResampleTable : public ::testing::Test {
 protected:
  static constexpr std::int32_t kDamp = 3;

  void compute(std::int32_t np, double t_min = 0.05, double t_max = 4.0) {
    np_ = np;
    t_min_ = t_min;
    t_max_ = t_max;
    periods_.resize(np);
    for (std::int32_t j = 0; j < np; ++j) {
      periods_[j] = np == 1 ? t_min : t_min * std::pow(t_max / t_min, double(j) / (np - 1));
    }
    periods_.back() = t_max;
    sv_.assign(static_cast<std::size_t>(np) * kLd, 0.0);
    tmax_.assign(static_cast<std::size_t>(np) * kLd, 0.0);
    target_.assign(np, 0.0);
    for (std::int32_t j = 1; j <= np; ++j) {
      target_[j - 1] = 7.0 * j;
      for (std::int32_t d = 1; d <= kDamp; ++d) {
        sv_[(j - 1) * kLd + (d - 1)] = 1000.0 * d + j;
        tmax_[(j - 1) * kLd + (d - 1)] = j / 100.0 + d;
      }
    }
  }

  void run() {
    period_table_.assign(kRows, kUntouched);
    target_table_.assign(kRows, kUntouched);
    sv_table_.assign(static_cast<std::size_t>(kRows) * kLd, kUntouched);
    tmax_table_.assign(static_cast<std::size_t>(kRows) * kLd, kUntouched);
    RunWarnings kept;
    RESAMPLE_SPECTRUM_TABLE(t_min_, t_max_, np_, periods_, kLd, sv_, tmax_, target_, kDamp, kRows,
                            period_table_, sv_table_, tmax_table_, target_table_, kept);
    EXPECT_TRUE(kept.empty()) << "the tables span the computed periods: no extrapolation";
  }

  double sv_table(std::int32_t d, std::int32_t i) const { return sv_table_[(i - 1) * kLd + (d - 1)]; }
  double tmax_table(std::int32_t d, std::int32_t i) const {
    return tmax_table_[(i - 1) * kLd + (d - 1)];
  }

  // Every row holds the means of computed periods first..last.
  void expect_block(std::int32_t i, std::int32_t first, std::int32_t last) const {
    const double mean_j = (first + last) / 2.0;
    EXPECT_NEAR(target_table_[i - 1], 7.0 * mean_j, 1e-9) << "row " << i;
    for (std::int32_t d = 1; d <= kDamp; ++d) {
      EXPECT_NEAR(sv_table(d, i), 1000.0 * d + mean_j, 1e-9) << "row " << i << " damping " << d;
      EXPECT_NEAR(tmax_table(d, i), mean_j / 100.0 + d, 1e-12) << "row " << i << " damping " << d;
    }
  }

  void expect_rows_beyond_damping_untouched() const {
    for (std::int32_t i = 1; i <= kRows; ++i) {
      for (std::int32_t d = kDamp + 1; d <= kLd; ++d) {
        ASSERT_EQ(sv_table(d, i), kUntouched);
        ASSERT_EQ(tmax_table(d, i), kUntouched);
      }
    }
  }

  void expect_log_spaced_table_periods() const {
    EXPECT_EQ(period_table_.front(), t_min_);
    EXPECT_EQ(period_table_.back(), t_max_);
    for (std::int32_t i = 1; i <= kRows; ++i) {
      const double expected = t_min_ * std::pow(t_max_ / t_min_, double(i - 1) / (kRows - 1));
      ASSERT_NEAR(period_table_[i - 1], expected, 1e-12 * expected) << "row " << i;
    }
  }

  std::int32_t np_ = 0;
  double t_min_ = 0, t_max_ = 0;
  std::vector<double> periods_, sv_, tmax_, target_;
  std::vector<double> period_table_, target_table_, sv_table_, tmax_table_;
  testing_support::CapturedReport report_;
};

TEST_F(ResampleTable, TwoHundredAndOnePeriodsAverageOnePair) {
  compute(201);
  run();
  expect_log_spaced_table_periods();
  for (std::int32_t i = 1; i <= 100; ++i) expect_block(i, i, i);
  expect_block(101, 101, 102);
  for (std::int32_t i = 102; i <= 200; ++i) expect_block(i, i + 1, i + 1);
  expect_rows_beyond_damping_untouched();
  EXPECT_EQ(report_.text(), "");
}

TEST_F(ResampleTable, FiveHundredAndOnePeriodsCoverEveryPeriodOnce) {
  compute(501);
  run();
  expect_log_spaced_table_periods();
  expect_block(1, 1, 3);
  expect_block(2, 4, 5);
  expect_block(200, 499, 501);

  // Rebuild the blocks from the row means of j (the target is 7 j): each
  // block starts right after the previous one and holds 2 or 3 periods.
  std::int32_t first = 1;
  for (std::int32_t i = 1; i <= kRows; ++i) {
    const double twice_mean = 2.0 * target_table_[i - 1] / 7.0;
    const std::int32_t last = static_cast<std::int32_t>(std::lround(twice_mean)) - first;
    ASSERT_NEAR(twice_mean, first + last, 1e-9) << "row " << i;
    ASSERT_GE(last - first, 1) << "row " << i;
    ASSERT_LE(last - first, 2) << "row " << i;
    expect_block(i, first, last);
    first = last + 1;
  }
  EXPECT_EQ(first, 502);
  expect_rows_beyond_damping_untouched();
}

TEST_F(ResampleTable, ExactlyTwoHundredPeriodsAreCopied) {
  // Bounds slightly off the computed periods: the table periods are the
  // computed ones all the same.
  compute(200, 0.05, 4.0);
  t_min_ = 0.051;
  t_max_ = 3.9;
  run();
  for (std::int32_t i = 1; i <= kRows; ++i) {
    ASSERT_EQ(period_table_[i - 1], periods_[i - 1]);
    ASSERT_EQ(target_table_[i - 1], target_[i - 1]);
    for (std::int32_t d = 1; d <= kDamp; ++d) {
      ASSERT_EQ(sv_table(d, i), sv_[(i - 1) * kLd + (d - 1)]);
      ASSERT_EQ(tmax_table(d, i), tmax_[(i - 1) * kLd + (d - 1)]);
    }
  }
  expect_rows_beyond_damping_untouched();
}

TEST_F(ResampleTable, FewerPeriodsAreInterpolatedInLogLog) {
  // Power laws are straight lines in log-log coordinates, so the
  // interpolation reproduces them exactly at every table period.
  compute(100);
  for (std::int32_t j = 0; j < 100; ++j) {
    const double T = periods_[j];
    target_[j] = 2.0 * std::pow(T, 0.7);
    for (std::int32_t d = 1; d <= kDamp; ++d) {
      sv_[j * kLd + (d - 1)] = d * std::pow(T, -0.5);
      tmax_[j * kLd + (d - 1)] = 3.0 * d * T;
    }
  }
  run();
  expect_log_spaced_table_periods();
  for (std::int32_t i = 1; i <= kRows; ++i) {
    const double T = period_table_[i - 1];
    ASSERT_NEAR(target_table_[i - 1], 2.0 * std::pow(T, 0.7), 1e-12 * target_table_[i - 1]);
    for (std::int32_t d = 1; d <= kDamp; ++d) {
      ASSERT_NEAR(sv_table(d, i), d * std::pow(T, -0.5), 1e-12 * sv_table(d, i));
      ASSERT_NEAR(tmax_table(d, i), 3.0 * d * T, 1e-12 * tmax_table(d, i));
    }
  }
  expect_rows_beyond_damping_untouched();
  EXPECT_EQ(report_.text(), "") << "no extrapolation warning expected";
}

TEST_F(ResampleTable, ZeroComputedValueEntersTheInterpolationNearTheFloor) {
  compute(11);
  // Second damping row: zero at period 6, and a zero time of peak response
  // for the whole first row (an oscillator that never moved).
  for (std::int32_t j = 0; j < 11; ++j) tmax_[j * kLd] = 0.0;
  sv_[5 * kLd + 1] = 0.0;
  run();
  double smallest_near_zero = 1.0e300;
  for (std::int32_t i = 1; i <= kRows; ++i) {
    ASSERT_NEAR(tmax_table(1, i), 1.0e-12, 1.0e-22) << "row " << i;
    const double T = period_table_[i - 1];
    if (T > periods_[4] && T < periods_[6]) {
      smallest_near_zero = std::fmin(smallest_near_zero, sv_table(2, i));
    }
  }
  // Around period 6 the row dips by many orders of magnitude towards the floor.
  EXPECT_LT(smallest_near_zero, 1.0e-3);
  // The first and last rows keep their own computed values.
  EXPECT_NEAR(sv_table(2, 1), 2001.0, 1e-9);
  EXPECT_NEAR(sv_table(2, kRows), 2011.0, 1e-9);
}

}  // namespace
}  // namespace synthoseis
