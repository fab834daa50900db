/*
 * Checks the logarithmically spaced grid and the log-log interpolation that works on such positive
 * abscissae, for values, warnings and stops. Calls that may stop go through run_captured, which
 * hands back the stop message and the report text as strings, empty when there was none. The
 * interpolation cases go through one helper, which calls the routine first and writes the warning
 * it returned afterwards, so that silence of the routine and wording of the warning are tested
 * apart. Output vectors start filled with a sentinel, so an element left unwritten shows.
 */
#include "spectrum/log_interp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "spectrum/spectrum_warnings.h"
#include "support/report_capture.h"

namespace synthoseis {
namespace {

using testing_support::CallOutcome;
using testing_support::run_captured;

// Differs from every bound and expected ordinate used below, so an untouched element cannot pass
// for a result.
constexpr double kSentinel = -777.0;

// ---------------------------------------------------------------- LOGSPACE

TEST(Logspace, ThreePointsPutTheGeometricMeanBetweenExactBounds) {
  std::vector<double> X(3, kSentinel);
  LOGSPACE(0.02, 4.0, X, 3);
  EXPECT_EQ(X[0], 0.02);
  EXPECT_EQ(X[2], 4.0);
  EXPECT_NEAR(X[1], std::sqrt(0.02 * 4.0), 1e-15);
  EXPECT_NEAR(X[1], 0.28284271247461906, 1e-15);
}

TEST(Logspace, ManyPointsHaveOneCommonRatioAndExactEnds) {
  constexpr int N = 101;
  std::vector<double> X(N, kSentinel);
  LOGSPACE(0.02, 4.0, X, N);
  EXPECT_EQ(X.front(), 0.02);
  EXPECT_EQ(X.back(), 4.0);
  // 100 steps take 0.02 to 4.0, a factor of 200, so the common ratio is 200^(1/100), about 1.0544.
  const double ratio = std::pow(4.0 / 0.02, 1.0 / (N - 1));
  for (int k = 1; k < N; ++k) {
    EXPECT_NEAR(X[k] / X[k - 1], ratio, 1e-13) << "k = " << k;
  }
}

TEST(Logspace, TwoPointsAreTheBounds) {
  std::vector<double> X(2, kSentinel);
  LOGSPACE(0.1, 3.7, X, 2);
  EXPECT_EQ(X, (std::vector<double>{0.1, 3.7}));
}

TEST(Logspace, OnePointIsTheLowerBoundWithoutAnyCheck) {
  // The last three pairs would stop the run with two or more points: a zero bound, reversed
  // bounds, negative bounds. With N = 1 the lower bound is returned before any of these tests.
  const struct {
    double x_min, x_max;
  } cases[] = {{0.5, 2.0}, {0.0, 2.0}, {3.0, 1.0}, {-1.0, -2.0}};
  for (const auto& c : cases) {
    // Three elements for a count of one: a write beyond the count would replace a sentinel.
    std::vector<double> X(3, kSentinel);
    const CallOutcome outcome = run_captured([&] { LOGSPACE(c.x_min, c.x_max, X, 1); });
    EXPECT_EQ(outcome.stop, "") << c.x_min << " " << c.x_max;
    EXPECT_EQ(X, (std::vector<double>{c.x_min, kSentinel, kSentinel}));
  }
}

TEST(Logspace, NoPointsTouchNothing) {
  // The bounds are negative and reversed, so this also shows that a count below one returns before
  // the bounds are tested. The call is not captured; a stop would leave as an exception and fail
  // the test.
  for (std::int32_t N : {0, -3}) {
    std::vector<double> X(2, kSentinel);
    LOGSPACE(-1.0, -5.0, X, N);
    EXPECT_EQ(X, (std::vector<double>{kSentinel, kSentinel}));
  }
}

TEST(Logspace, EqualBoundsGiveEqualValues) {
  std::vector<double> X(5, kSentinel);
  // Equal bounds must pass the order test, which rejects only an upper bound below the lower one.
  // The logarithm of 1 is exactly 0, which allows an exact comparison here.
  LOGSPACE(1.0, 1.0, X, 5);
  EXPECT_EQ(X, std::vector<double>(5, 1.0));
}

TEST(Logspace, BadBoundsStopTheRun) {
  const struct {
    double x_min, x_max;
    // At least 2 in each case, because smaller counts skip the tests of the bounds.
    std::int32_t N;
    const char* message;
  } cases[] = {
      {2.0, 1.0, 5, "ERROR (LOGSPACE): X_MAX >= X_MIN"},
      {0.0, 1.0, 5, "ERROR (LOGSPACE): X_MIN, X_MAX > 0"},
      {1.0, 0.0, 2, "ERROR (LOGSPACE): X_MIN, X_MAX > 0"},
      {-1.0, 1.0, 3, "ERROR (LOGSPACE): X_MIN, X_MAX > 0"},
      // Positivity is tested before the order of the bounds.
      {1.0, -1.0, 3, "ERROR (LOGSPACE): X_MIN, X_MAX > 0"},
  };
  for (const auto& c : cases) {
    std::vector<double> X(c.N, kSentinel);
    const CallOutcome outcome = run_captured([&] { LOGSPACE(c.x_min, c.x_max, X, c.N); });
    EXPECT_EQ(outcome.stop, c.message) << c.x_min << " " << c.x_max;
    // The message travels with the stop and must not also be written to the report.
    EXPECT_EQ(outcome.report, "");
  }
}

// ----------------------------------------------------- INTERPOLATE_LOG_LOG

// Runs the interpolation and returns Y_OUT with its warning, and in
// outcome.report the report lines of that warning; the interpolation itself
// must write nothing.
struct Interpolation {
  std::vector<double> y_out;
  ExtrapolationWarning warning;
  CallOutcome outcome;
};

// Runs one interpolation under capture, then turns its warning into report lines. After a stop the
// warning keeps its initial value, which the stop cases expect to produce no lines. The sizes
// passed come from x_in and x_out, so y_vals must be at least as long as x_in.
Interpolation interpolate(const std::vector<double>& x_in, const std::vector<double>& y_vals,
                          const std::vector<double>& x_out) {
  Interpolation result;
  result.y_out.assign(x_out.size(), kSentinel);
  result.outcome = run_captured([&] {
    result.warning = INTERPOLATE_LOG_LOG(static_cast<std::int32_t>(x_in.size()),
                                         static_cast<std::int32_t>(x_out.size()), x_in, y_vals,
                                         x_out, result.y_out);
  });
  // This must come before the report is replaced below, or text written by the interpolation
  // itself would be lost unseen.
  EXPECT_EQ(result.outcome.report, "") << "the interpolation wrote to the report";
  RunWarnings kept;
  // Only the report of this second capture is taken over, so outcome.stop still tells how the
  // interpolation ended.
  result.outcome.report = run_captured([&] { WRITE_EXTRAPOLATION_WARNING(result.warning, kept); }).report;
  // One warning of three lines, worded as the report gives them.
  EXPECT_EQ(kept.size(), result.warning.attempted ? 1u : 0u);
  // The warning goes to two places, the report and the kept list, and both must hold the same
  // lines.
  EXPECT_EQ(testing_support::kept_lines(kept), testing_support::trimmed_lines(result.outcome.report));
  return result;
}

TEST(InterpolateLogLog, ReproducesAPowerLawInsideTheData) {
  // The slope in logarithms is log(100/10) / log(10/1) = 1, so the data are the line y = 10 x and
  // 3.1623 gives 31.623.
  const Interpolation r = interpolate({1.0, 10.0}, {10.0, 100.0}, {1.0, 3.1623, 5.0, 10.0});
  EXPECT_EQ(r.outcome.stop, "");
  EXPECT_EQ(r.outcome.report, "");
  EXPECT_NEAR(r.y_out[1], 31.623, 1e-12);
  EXPECT_NEAR(r.y_out[2], 50.0, 1e-12);
  // The end abscissae are on the end segments and give the ordinates back.
  EXPECT_NEAR(r.y_out[0], 10.0, 1e-13);
  EXPECT_NEAR(r.y_out[3], 100.0, 1e-12);
}

TEST(InterpolateLogLog, FollowsEachSegmentsOwnPowerLaw) {
  // y = x^2 up to 2, then y = 4 (x/2)^-1 up to 8, then constant 1.
  const std::vector<double> x_in{1.0, 2.0, 8.0, 16.0};
  const std::vector<double> y_in{1.0, 4.0, 1.0, 1.0};
  // The repeated 1.5 checks that a second point in the same segment gets the same value. At 3.0
  // the middle segment gives 4 (3/2)^-1 = 8/3.
  const std::vector<double> x_out{1.5, 1.5, 3.0, 6.0, 7.9, 12.0};
  const Interpolation r = interpolate(x_in, y_in, x_out);
  ASSERT_EQ(r.outcome.stop, "");
  const double expected[] = {2.25, 2.25, 8.0 / 3.0, 4.0 / 3.0, 8.0 / 7.9, 1.0};
  for (std::size_t i = 0; i < x_out.size(); ++i) {
    EXPECT_NEAR(r.y_out[i], expected[i], 1e-13 * expected[i]) << "x = " << x_out[i];
  }
}

TEST(InterpolateLogLog, ExtrapolatesTheEndSegmentAndWarns) {
  const Interpolation r = interpolate({1.0, 10.0}, {10.0, 100.0}, {5.0, 100.0});
  EXPECT_EQ(r.outcome.stop, "");
  EXPECT_NEAR(r.y_out[1], 1000.0, 1e-10);
  // The warning names the first and last output points whichever of them lies outside: 5.0 is
  // within the data here and is listed all the same.
  EXPECT_EQ(r.outcome.report,
            " WARNING (INTERPOLATE_LOG_LOG): EXTRAPOLATION ATTEMPTED.\n"
            " X_OUT(1)=   5.0000000000000000       X_IN(1)=   1.0000000000000000     \n"
            " X_OUT(N)=   100.00000000000000       X_IN(N)=   10.000000000000000     \n");
}

TEST(InterpolateLogLog, WarnsOnceForPointsOutsideBothEnds) {
  const Interpolation r = interpolate({1.0, 10.0}, {10.0, 100.0}, {0.5, 2.0, 20.0});
  EXPECT_EQ(r.outcome.stop, "");
  EXPECT_NEAR(r.y_out[0], 5.0, 1e-13);
  EXPECT_NEAR(r.y_out[2], 200.0, 1e-11);
  EXPECT_EQ(r.outcome.report,
            " WARNING (INTERPOLATE_LOG_LOG): EXTRAPOLATION ATTEMPTED.\n"
            " X_OUT(1)=  0.50000000000000000       X_IN(1)=   1.0000000000000000     \n"
            " X_OUT(N)=   20.000000000000000       X_IN(N)=   10.000000000000000     \n");
}

TEST(InterpolateLogLog, PointsWithinToleranceOfTheEndsDrawNoWarning) {
  // Together with the next test this brackets the tolerance between 5e-10 and 2e-9.
  const double below = 1.0 - 5e-10;
  const double above = 10.0 + 5e-10;
  const Interpolation r = interpolate({1.0, 10.0}, {10.0, 100.0}, {below, above});
  EXPECT_EQ(r.outcome.stop, "");
  EXPECT_EQ(r.outcome.report, "");
  // Evaluated on the first segment's line: y = 10 x.
  EXPECT_NEAR(r.y_out[0], 10.0 * below, 1e-14);
  // The value is not clamped to the end ordinate: it must be 5e-9 above 100, far more than the
  // 1e-12 allowed.
  EXPECT_NEAR(r.y_out[1], 10.0 * above, 1e-12);
}

TEST(InterpolateLogLog, PointsBeyondTheToleranceWarn) {
  // One point per call, so that each end has to raise the warning by itself.
  for (const double x : {1.0 - 2e-9, 10.0 + 2e-9}) {
    const Interpolation r = interpolate({1.0, 10.0}, {10.0, 100.0}, {x});
    EXPECT_NE(r.outcome.report.find("EXTRAPOLATION ATTEMPTED."), std::string::npos) << x;
  }
}

TEST(InterpolateLogLog, TabulatedAbscissaeReturnTheirOrdinateBitForBit) {
  // 5, 7 and 0.123 are changed by a logarithm and exponential round trip,
  // so an interpolated value cannot pass for the ordinate itself.
  for (double y : {5.0, 7.0, 0.123}) ASSERT_NE(std::exp(std::log(y)), y);
  const std::vector<double> x_in{1.0, 2.0, 4.0, 8.0};
  const std::vector<double> y_in{3.0, 5.0, 7.0, 0.123};
  // The point at 3.0 lies between two tabulated ones, so the exact matches are also found after an
  // ordinary interpolation. The last point is off 4.0 by less than the tolerance and still gets
  // the ordinate 7 itself.
  const Interpolation r = interpolate(x_in, y_in, {2.0, 3.0, 4.0, 4.0 + 5e-10});
  ASSERT_EQ(r.outcome.stop, "");
  EXPECT_EQ(r.y_out[0], 5.0);
  EXPECT_EQ(r.y_out[2], 7.0);
  EXPECT_EQ(r.y_out[3], 7.0);
}

TEST(InterpolateLogLog, SegmentOfNoLogarithmicWidthGivesItsLeftOrdinate) {
  // The first two abscissae are closer than the tolerance.
  const double y1 = 5.0;
  const Interpolation r = interpolate({1.0, 1.0 + 1e-10, 2.0}, {y1, 9.0, 11.0}, {1.0});
  ASSERT_EQ(r.outcome.stop, "");
  // Compared bit for bit with the round trip, which for 5 differs from 5 itself: at the left end
  // the value comes through the logarithms, not from the exact-match path of inner abscissae.
  EXPECT_EQ(r.y_out[0], std::exp(std::log(y1)));
}

TEST(InterpolateLogLog, NoOutputPointsWriteNothing) {
  // With no output there is no first or last point to compare with the data, so no warning may
  // arise.
  const Interpolation r = interpolate({1.0, 10.0}, {10.0, 100.0}, {});
  EXPECT_EQ(r.outcome.stop, "");
  EXPECT_EQ(r.outcome.report, "");
}

TEST(InterpolateLogLog, BadDataStopsWithTheMessageOfItsBranch) {
  // The message tells which check fired, so each case is built to pass the earlier ones. The count
  // of input points is tested even when no output is asked for. The first ordinate is tested up
  // front: its zero stops the run although 2.5 needs only the second and third points. Later
  // ordinates are tested when an output point reaches them, so with the zero at 3.0 the point 1.5
  // passes and 2.5 stops.
  const struct {
    const char* what;
    std::vector<double> x_in, y_in, x_out;
    const char* message;
  } cases[] = {
      {"one input point", {1.0}, {1.0}, {1.0},
       "ERROR (INTERPOLATE_LOG_LOG): NUM_POINTS_IN MUST BE >= 2"},
      {"one input point and no output", {1.0}, {1.0}, {},
       "ERROR (INTERPOLATE_LOG_LOG): NUM_POINTS_IN MUST BE >= 2"},
      {"zero first abscissa", {0.0, 1.0, 2.0}, {1.0, 1.0, 1.0}, {0.5},
       "ERROR (INTERPOLATE_LOG_LOG): X VALUES MUST BE POSITIVE FOR LOG INTERP (PRE-CHECK)"},
      {"zero output abscissa", {1e-10, 1.0}, {1.0, 1.0}, {0.0},
       "ERROR (INTERPOLATE_LOG_LOG): X VALUES MUST BE POSITIVE FOR LOG INTERP (PRE-CHECK)"},
      {"zero first ordinate", {1.0, 2.0, 3.0}, {0.0, 1.0, 1.0}, {2.5},
       "ERROR (INTERPOLATE_LOG_LOG): Y VALUES MUST BE POSITIVE FOR LOG INTERP (PRE-CHECK)"},
      {"zero second ordinate at the left end", {1.0, 2.0, 3.0}, {1.0, 0.0, 1.0}, {1.0},
       "ERROR (INTERPOLATE_LOG_LOG): Y VALUES MUST BE POSITIVE (EXTRAP LEFT)"},
      {"zero last ordinate at the right end", {1.0, 2.0, 3.0}, {1.0, 1.0, 0.0}, {3.0},
       "ERROR (INTERPOLATE_LOG_LOG): Y VALUES MUST BE POSITIVE (EXTRAP RIGHT)"},
      {"negative last-but-one ordinate at the right end", {1.0, 2.0, 3.0}, {1.0, -1.0, 1.0},
       {3.0 + 5e-10}, "ERROR (INTERPOLATE_LOG_LOG): Y VALUES MUST BE POSITIVE (EXTRAP RIGHT)"},
      {"zero ordinate passed on the way", {1.0, 2.0, 3.0, 4.0}, {1.0, 1.0, 0.0, 1.0}, {3.5},
       "ERROR (INTERPOLATE_LOG_LOG): Y VALUES MUST BE POSITIVE (DURING LOOP)"},
      {"zero ordinate reached by a later point", {1.0, 2.0, 3.0, 4.0}, {1.0, 1.0, 0.0, 1.0},
       {1.5, 2.5}, "ERROR (INTERPOLATE_LOG_LOG): Y VALUES MUST BE POSITIVE (DURING LOOP)"},
  };
  for (const auto& c : cases) {
    const Interpolation r = interpolate(c.x_in, c.y_in, c.x_out);
    EXPECT_EQ(r.outcome.stop, c.message) << c.what;
    // A run that stops leaves no extrapolation warning either.
    EXPECT_EQ(r.outcome.report, "") << c.what;
  }
}

TEST(InterpolateLogLog, ZeroOrdinateOffThePathIsNotLookedAt) {
  // Only the points used for each output value are checked: a zero ordinate
  // beyond the last output point's segment does not stop the run.
  const Interpolation r =
      interpolate({1.0, 2.0, 3.0, 4.0}, {1.0, 2.0, 4.0, 0.0}, {1.5, 2.0, 2.5});
  EXPECT_EQ(r.outcome.stop, "");
  EXPECT_NEAR(r.y_out[0], 1.5, 1e-13);
  EXPECT_EQ(r.y_out[1], 2.0);
  // The exponent of the segment from 2 to 3 is log(4/2) / log(3/2), about 1.71, so 2.5 gives 2
  // (2.5/2)^1.71, about 2.93.
  EXPECT_NEAR(r.y_out[2], 2.0 * std::pow(1.25, std::log(2.0) / std::log(1.5)), 1e-13);
}


TEST(InterpolateLogLog, AbscissaThatIsNotANumberStaysOnTheFirstSegment) {
  // Every comparison with NaN is false, so neither end segment is taken and
  // the segment index never moves: the first segment is used rather than a
  // point before the data (the result is NaN either way).
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Interpolation r = interpolate({1.0, 2.0, 3.0}, {1.0, 2.0, 4.0}, {nan});
  EXPECT_EQ(r.outcome.stop, "");
  EXPECT_TRUE(std::isnan(r.y_out[0]));
  // A NaN as first abscissa must also get past the positivity test without a stop. The value is
  // left unchecked; only the absence of a stop is required.
  const Interpolation first_nan = interpolate({nan, 2.0, 3.0}, {1.0, 2.0, 4.0}, {2.5});
  EXPECT_EQ(first_nan.outcome.stop, "");
}

}  // namespace
}  // namespace synthoseis
