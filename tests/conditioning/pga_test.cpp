// Scaling to the target PGA by tapered windows, then baseline correction
// and clip.
#include "conditioning/pga.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "conditioning/baseline.h"
#include "support/report_capture.h"

namespace synthoseis {
namespace {

using testing_support::CapturedReport;

constexpr char kWarning[] = " WARNING (ADJUST_PGA): PGA adjustment loop exceeded 1000 iterations.\n";

struct Adjusted {
  std::vector<double> acc;
  double pga_before = -7.0;
  double t_pga_before = -8.0;
  std::string report;  // the report lines of the returned warning
};

Adjusted adjust(std::vector<double> acc, double target, double dt, double window,
                std::optional<int> n = std::nullopt) {
  Adjusted out;
  CapturedReport report;
  const PgaWarning warning = ADJUST_PGA(n.value_or(static_cast<int>(acc.size())), acc, target,
                                        out.pga_before, out.t_pga_before, dt, window);
  EXPECT_EQ(report.text(), "") << "the adjustment wrote to the report";
  WRITE_PGA_WARNING(warning);
  out.acc = std::move(acc);
  out.report = report.text();
  return out;
}

// The baseline correction and clip that close every adjustment.
std::vector<double> corrected_and_clipped(std::vector<double> acc, double target, double dt) {
  CORRECT_BASELINE(static_cast<std::int32_t>(acc.size()), acc, dt);
  for (double& a : acc) {
    if (std::fabs(a) > target) a = std::copysign(target, a);
  }
  return acc;
}

double peak(const std::vector<double>& acc) {
  double p = 0;
  for (double a : acc) p = std::max(p, std::fabs(a));
  return p;
}

// A smooth background of small values with one spike.
std::vector<double> spike_record(int n, int spike_at, double spike, double background) {
  std::vector<double> acc(n);
  for (int i = 0; i < n; ++i) acc[i] = background * std::sin(0.37 * i + 0.2);
  acc[spike_at - 1] = spike;
  return acc;
}

TEST(AdjustPga, NothingHappensWithoutTargetOrSamples) {
  const std::vector<double> record = {0.1, -0.5, 0.3, 0.2};
  struct Case {
    int n;
    double target;
  };
  for (const Case& c : {Case{0, 1.0}, Case{-3, 1.0}, Case{4, 0.0}, Case{4, -1.0}}) {
    const Adjusted out = adjust(record, c.target, 0.01, 0.1, c.n);
    EXPECT_EQ(out.acc, record);
    EXPECT_EQ(out.pga_before, -7.0);
    EXPECT_EQ(out.t_pga_before, -8.0);
    EXPECT_EQ(out.report, "");
  }
}

TEST(AdjustPga, ZeroOrNegligibleRecordIsOnlyMeasured) {
  const Adjusted zero = adjust(std::vector<double>(20, 0.0), 1.0, 0.01, 0.1);
  EXPECT_EQ(zero.pga_before, 0.0);
  EXPECT_EQ(zero.t_pga_before, -8.0);
  EXPECT_EQ(zero.acc, std::vector<double>(20, 0.0));

  // A baseline correction would change this record; it is not applied.
  const std::vector<double> tiny = {0, 5e-10, -3e-10, 1e-10, 2e-10};
  const Adjusted negligible = adjust(tiny, 1.0, 0.01, 0.1);
  EXPECT_EQ(negligible.pga_before, 5e-10);
  EXPECT_EQ(negligible.t_pga_before, -8.0);
  EXPECT_EQ(negligible.acc, tiny);
}

TEST(AdjustPga, EqualPeaksReportTheEarlierSample) {
  std::vector<double> acc = spike_record(30, 4, -0.8, 0.1);
  acc[8] = 0.8;
  const Adjusted out = adjust(acc, 1.0, 0.02, 0.1);
  EXPECT_EQ(out.pga_before, 0.8);
  EXPECT_EQ(out.t_pga_before, 3 * 0.02);
}

TEST(AdjustPga, PeakWithinToleranceIsOnlyCorrectedAndClipped) {
  const std::vector<double> acc = spike_record(300, 120, 2.0 * (1 + 5e-5), 0.6);
  const Adjusted out = adjust(acc, 2.0, 0.01, 0.3);
  EXPECT_EQ(out.acc, corrected_and_clipped(acc, 2.0, 0.01));
  EXPECT_EQ(out.pga_before, 2.0 * (1 + 5e-5));
  EXPECT_EQ(out.t_pga_before, 119 * 0.01);
  EXPECT_EQ(out.report, "");
}

TEST(AdjustPga, WindowBelowHalfAStepScalesOnlyThePeakSample) {
  // Scaling up: the peak reaches the target in one pass, the second pass
  // converges.
  const double dt = 0.01;
  std::vector<double> acc = spike_record(100, 10, 0.5, 0.2);
  const Adjusted out = adjust(acc, 1.0, dt, 0.4 * dt);
  acc[9] = (1.0 / 0.5) * 0.5;
  EXPECT_EQ(out.acc, corrected_and_clipped(acc, 1.0, dt));
  EXPECT_EQ(out.report, "");
}

TEST(AdjustPga, WarningOnlyWhenPassOneThousandStillScales) {
  // HW = 0 and m samples of magnitude 2 above a target of 1: each pass
  // brings one of them to the target, the next pass after the last one
  // converges.
  struct Case {
    int above_target;
    bool warned;
  };
  for (const Case& c : {Case{998, false}, Case{999, false}, Case{1000, true}, Case{1300, true}}) {
    std::vector<double> acc(1400, 0.5);
    for (int i = 0; i < c.above_target; ++i) acc[i] = (i % 2 == 0) ? 2.0 : -2.0;
    const Adjusted out = adjust(acc, 1.0, 0.01, 0.001);
    EXPECT_EQ(out.report, c.warned ? kWarning : "") << c.above_target << " samples above";
    EXPECT_LE(peak(out.acc), 1.0);
  }
}

TEST(AdjustPga, TwoSampleRecordUnderAWideWindowCannotBeScaled) {
  // The taper over samples 1..2 has weight 1 at both ends and 0 in
  // between: nothing moves, and only the clip brings the record down.
  const Adjusted out = adjust({3.0, -1.0}, 1.0, 0.01, 1.0);
  EXPECT_EQ(out.report, kWarning);
  EXPECT_EQ(out.acc, (std::vector<double>{1.0, -1.0}));
}

TEST(AdjustPga, SingleSampleRecordIsScaledAlone) {
  const Adjusted out = adjust({0.3}, 1.0, 0.01, 1.0);
  EXPECT_NEAR(out.acc[0], 1.0, 1e-12);
  EXPECT_LE(out.acc[0], 1.0);
  EXPECT_EQ(out.pga_before, 0.3);
  EXPECT_EQ(out.t_pga_before, 0.0);
}

TEST(AdjustPga, SamplesOutsideTheWindowReceiveOnlyTheBaselineTrend) {
  // One dominant spike: a single pass brings it to the target, so the
  // record outside the window [first, last] is changed by the straight
  // baseline line alone.
  struct Case {
    int spike_at;
    double window;  // s, dt = 0.01: half-width of window / dt samples
    int first, last;
  };
  const Case cases[] = {
      {100, 0.2, 80, 120},   // inside the record
      {190, 0.2, 170, 200},  // cut at the end
      {10, 0.2, 1, 30},      // cut at the start
      {100, 0.204, 80, 120}, // 20.4 samples round to 20
      {100, 0.205, 79, 121}, // 20.5 samples round away from zero
  };
  for (const Case& c : cases) {
    const std::vector<double> acc = spike_record(200, c.spike_at, 3.0, 0.3);
    const Adjusted out = adjust(acc, 2.0, 0.01, c.window);
    ASSERT_EQ(out.report, "");
    std::vector<int> outside;
    for (int i = 1; i <= 200; ++i) {
      if (i <= c.first || i >= c.last) outside.push_back(i);
    }
    // Fit the line through the first and last outside samples.
    const int i0 = outside.front(), i1 = outside.back();
    const double d0 = acc[i0 - 1] - out.acc[i0 - 1], d1 = acc[i1 - 1] - out.acc[i1 - 1];
    for (int i : outside) {
      const double line = d0 + (d1 - d0) * (i - i0) / (i1 - i0);
      EXPECT_NEAR(acc[i - 1] - out.acc[i - 1], line, 1e-12) << "spike " << c.spike_at << ", sample " << i;
    }
    // Just inside the window the taper changes the record.
    if (c.first > 1) {
      const double line = d0 + (d1 - d0) * (c.first + 1 - i0) / (i1 - i0);
      EXPECT_GT(std::fabs(acc[c.first] - out.acc[c.first] - line), 1e-6) << "spike " << c.spike_at;
    }
    // The spike left the loop within tolerance of the target; then the
    // baseline line was subtracted and the result clipped.
    const double line_at_spike = d0 + (d1 - d0) * (c.spike_at - i0) / (i1 - i0);
    EXPECT_NEAR(out.acc[c.spike_at - 1], std::min(2.0, 2.0 - line_at_spike), 2.0e-4)
        << "spike " << c.spike_at;
  }
}

TEST(AdjustPga, WindowWiderThanTheRecordIsCentredOnTheRecord) {
  // The whole record is tapered from its first to its last sample in every
  // pass, so the accumulated factor is symmetric about the middle of the
  // record, wherever the peak is. With a constant background b, the second
  // differences of the result are b times those of that factor (the
  // baseline line has none).
  const int n = 101;
  std::vector<double> acc(n, 0.1);
  acc[29] = 0.5;  // off-centre peak, scaled up towards 1
  const Adjusted out = adjust(acc, 1.0, 0.01, 5.0);
  EXPECT_EQ(out.report, "");
  auto second_difference = [&](int i) {  // 1-based centre sample
    return out.acc[i - 2] - 2 * out.acc[i - 1] + out.acc[i];
  };
  for (int i = 2; i <= n - 1; ++i) {
    const int mirror = n + 1 - i;
    if (std::abs(i - 30) <= 1 || std::abs(mirror - 30) <= 1) continue;
    EXPECT_NEAR(second_difference(i), second_difference(mirror), 1e-12) << "sample " << i;
  }
  // The taper is not trivial: the background grew most at the middle.
  EXPECT_GT(std::fabs(second_difference(51)), 1e-6);
}

TEST(AdjustPga, NoSampleEverExceedsTheTarget) {
  const double dt = 0.01;
  for (int shape = 0; shape < 4; ++shape) {
    std::vector<double> acc(1500);
    for (int i = 0; i < 1500; ++i) {
      const double t = i * dt;
      acc[i] = std::sin(2.3 * t + shape) * std::exp(-0.1 * t) + 0.4 * std::sin(17.0 * t * (1 + shape)) +
               0.05 * shape * t;
    }
    for (double target : {0.05, 0.7, 3.0}) {
      for (double window : {0.0, 0.003, 0.05, 0.4, 20.0}) {
        const Adjusted out = adjust(acc, target, dt, window);
        ASSERT_LE(peak(out.acc), target) << "shape " << shape << ", target " << target
                                         << ", window " << window;
      }
    }
  }
}

}  // namespace
}  // namespace synthoseis

namespace synthoseis {
namespace {

TEST(AdjustPga, TargetThatIsNotFiniteEndsScalingWithoutWritingOutsideTheRecord) {
  // A NaN scale factor turns one sample into NaN per pass; once no sample
  // is a peak any more the scaling stops instead of indexing sample 0.
  for (const double target : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    const Adjusted out = adjust({0.3, -0.2, 0.1}, target, 0.5, 0.1);
    EXPECT_EQ(out.pga_before, 0.3);
    EXPECT_EQ(out.report, "") << target;
    for (double a : out.acc) EXPECT_TRUE(std::isnan(a)) << target;
  }
}

}  // namespace
}  // namespace synthoseis
