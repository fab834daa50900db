// Scaling to the target PGA by tapered windows, then baseline correction
// and clip.
#include "conditioning/pga.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/constants.h"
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
  RunWarnings kept;
  WRITE_PGA_WARNING(warning, kept);
  out.acc = std::move(acc);
  out.report = report.text();
  // The warning kept is worded as its report line.
  EXPECT_EQ(testing_support::kept_lines(kept), testing_support::trimmed_lines(out.report));
  EXPECT_EQ(kept.size(), warning == PgaWarning::kNone ? 0u : 1u);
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

namespace synthoseis {
namespace {

// The scaling loop written the plain way, as an oracle for the fast one:
// every pass scans the whole record for its peak and evaluates the taper's
// cosines afresh. Returns whether the loop converged.
bool plain_scaling(std::vector<double>& acc, double target, double dt, double window) {
  const auto n = static_cast<std::int64_t>(acc.size());
  const std::int64_t hw = std::llround(window * 2.0 * 0.5 / dt);
  for (int pass = 1; pass <= 1000; ++pass) {
    double value = 0.0;
    std::int64_t ip = 0;
    for (std::int64_t i = 0; i < n; ++i) {
      if (std::fabs(acc[i]) > value) {
        value = std::fabs(acc[i]);
        ip = i + 1;
      }
    }
    if (std::fabs(value - target) < 1.0e-4 * target || ip == 0) return true;
    const double r = target / value;
    std::int64_t start = ip - hw, length;
    if (start >= 1) {
      length = std::min(ip + hw, n) - start;
    } else {
      start = 1;
      length = ip + hw <= n ? ip + hw - 1 : (n >= 2 ? n - 1 : 0);
    }
    if (length <= 0) {
      acc[ip - 1] = r * acc[ip - 1];
      continue;
    }
    for (std::int64_t l = 0; l <= length; ++l) {
      const double angle = TWO_PI * static_cast<double>(l) / static_cast<double>(length);
      const double weight = 1.0 + 0.5 * (1.0 - std::cos(angle)) * (r - 1.0);
      acc[start + l - 1] = acc[start + l - 1] * weight;
    }
  }
  return false;
}

Adjusted plain_adjust(std::vector<double> acc, double target, double dt, double window) {
  Adjusted out;
  double value = 0.0;
  std::int64_t ip = 0;
  for (std::size_t i = 0; i < acc.size(); ++i) {
    if (std::fabs(acc[i]) > value) {
      value = std::fabs(acc[i]);
      ip = static_cast<std::int64_t>(i) + 1;
    }
  }
  out.pga_before = value;
  out.t_pga_before = static_cast<double>(ip - 1) * dt;
  out.report = plain_scaling(acc, target, dt, window) ? "" : kWarning;
  out.acc = corrected_and_clipped(acc, target, dt);
  return out;
}

void expect_same_bits(const Adjusted& expected, const Adjusted& actual) {
  ASSERT_EQ(expected.acc.size(), actual.acc.size());
  for (std::size_t i = 0; i < expected.acc.size(); ++i) {
    ASSERT_EQ(std::memcmp(&expected.acc[i], &actual.acc[i], sizeof(double)), 0)
        << "sample " << i << ": " << expected.acc[i] << " against " << actual.acc[i];
  }
  EXPECT_EQ(expected.pga_before, actual.pga_before);
  EXPECT_EQ(expected.t_pga_before, actual.t_pga_before);
  EXPECT_EQ(expected.report, actual.report);
}

// Records whose magnitudes repeat exactly (a few levels, both signs), so
// that equal peaks meet within a block, across block boundaries and far
// apart, and the first of them must win every pass.
std::vector<double> tied_record(std::mt19937_64& random, int n) {
  const double levels[] = {0.25, 0.5, 1.5, 2.0, 3.0};
  std::uniform_int_distribution<int> pick(0, 4), sign(0, 1);
  std::vector<double> acc(n);
  for (double& a : acc) a = (sign(random) ? 1.0 : -1.0) * levels[pick(random)];
  return acc;
}

std::vector<double> smooth_record(std::mt19937_64& random, int n) {
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<double> acc(n);
  double state = 0.0;
  for (double& a : acc) {
    state = 0.8 * state + noise(random);
    a = state;
  }
  return acc;
}

// The fast loop keeps block peaks and the taper terms of the last window
// length from pass to pass and from call to call; every combination of
// clipped windows, window lengths changing between passes and between
// calls, ties and records not a whole number of blocks must still give the
// plain loop's bits.
TEST(AdjustPga, BlockPeaksAndKeptTaperGiveThePlainLoopsBits) {
  struct Case {
    const char* what;
    int n;
    bool tied;
    double target;
    double dt;
    double window;
  };
  const Case cases[] = {
      {"ties, narrow window, scaling down to the warning", 700, true, 1.0, 0.01, 0.02},
      {"ties, one sample per pass", 130, true, 1.0, 0.01, 0.001},
      {"ties, window clipped at both ends in turn", 65, true, 0.8, 0.01, 0.25},
      {"ties, window wider than the record", 63, true, 0.8, 0.01, 5.0},
      {"one block exactly", 64, true, 1.2, 0.01, 0.05},
      {"scaling up", 129, false, 40.0, 0.01, 0.1},
      {"smooth record scaled down", 4001, false, 0.5, 0.01, 0.12},
      {"long record, wide window", 20001, false, 1.0, 0.005, 0.7},
      {"two samples", 2, true, 0.3, 0.01, 0.1},
      {"one sample", 1, false, 0.3, 0.01, 0.1},
  };
  std::mt19937_64 random(12);
  // Twice over, so that every case also meets the taper left by another.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const std::vector<double> acc =
          c.tied ? tied_record(random, c.n) : smooth_record(random, c.n);
      expect_same_bits(plain_adjust(acc, c.target, c.dt, c.window),
                       adjust(acc, c.target, c.dt, c.window));
    }
  }
}

// A sample that is not a number is never a peak; the record around it is
// still scaled as the plain loop scales it.
TEST(AdjustPga, SamplesThatAreNotNumbersAreSkippedByThePeakSearch) {
  std::mt19937_64 random(5);
  std::vector<double> acc = tied_record(random, 300);
  for (const int at : {0, 56, 62, 63, 64, 126, 200, 299}) acc[at] = std::nan("");
  expect_same_bits(plain_adjust(acc, 1.0, 0.01, 0.03), adjust(acc, 1.0, 0.01, 0.03));
}

}  // namespace
}  // namespace synthoseis
