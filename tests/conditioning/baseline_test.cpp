// Removal of the linear baseline trend.
#include "conditioning/baseline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/capacities.h"
#include "base/stop.h"
#include "support/report_capture.h"

namespace synthoseis {
namespace {

using testing_support::CapturedReport;

// Checks that CORRECT_BASELINE takes a straight line C0 + C1 t out of a record in place, so that
// the motion integrated from it ends at rest. A record is corrected, then compared with hand
// values, with its own copy from before, or through its end velocity and displacement, which are
// integrated here independently by the trapezoidal rule. The remaining tests fix the limits:
// records too short to correct, and the largest number of points accepted before the run is
// stopped.
struct EndValues {
  double velocity = 0, displacement = 0;
};

// Trapezoidal end velocity and end displacement of a record.
EndValues integrate(const std::vector<double>& a, double dt) {
  EndValues end;
  double v = 0;
  for (std::size_t i = 0; i + 1 < a.size(); ++i) {
    const double v_next = v + (a[i] + a[i + 1]) * 0.5 * dt;
    // Uses the velocity at both ends of the step, so it must run before v moves on to v_next.
    end.displacement += (v + v_next) * 0.5 * dt;
    v = v_next;
  }
  end.velocity = v;
  return end;
}

std::vector<double> wavy_record(int n, double dt) {
  std::vector<double> a(n);
  for (int i = 0; i < n; ++i) {
    const double t = i * dt;
    // The offset and slope give a trend to remove; the two waves keep the record from being a
    // straight line, which the correction would wipe out entirely.
    a[i] = 0.3 + 0.05 * t + std::sin(3.1 * t) + 0.4 * std::cos(7.7 * t + 0.3);
  }
  return a;
}

// For a constant c, V = cT and D = cT^2/2, so C0 = 6D/T^2 - 2V/T = 3c - 2c = c and C1 = 6V/T^2 -
// 12D/T^3 = 0: the line removed is the record itself.
TEST(CorrectBaseline, ConstantRecordBecomesZero) {
  std::vector<double> a(501, 2.5);
  CORRECT_BASELINE(501, a, 0.01);
  for (double x : a) EXPECT_NEAR(x, 0.0, 1e-12);
}

TEST(CorrectBaseline, ThreeSamplesWorkedByHand) {
  // a = 1, 0, 0 with dt = 1: V = 0, 0.5, 0.5; D = 0.75; T = 2;
  // C0 = 0.625, C1 = -0.375.
  std::vector<double> a = {1.0, 0.0, 0.0};
  CORRECT_BASELINE(3, a, 1.0);
  // The line is 0.625, 0.25, -0.125 at the three samples. Every number is a binary fraction, so
  // exact comparison holds.
  EXPECT_EQ(a, (std::vector<double>{0.375, -0.25, 0.125}));
}

TEST(CorrectBaseline, ShortOrInstantRecordsAreLeftAlone) {
  struct Case {
    int n;
    double dt;
  };
  // Three samples are the fewest that get corrected, as the hand-worked case shows; here the same
  // count is left alone because its duration, 2e-10 s, is too close to zero to divide by.
  for (const Case& c : {Case{0, 0.01}, Case{1, 0.01}, Case{2, 0.01}, Case{50, 0.0}, Case{3, 1.0e-10}}) {
    // At least one sample is made even for n = 0, so a stray write to the first one would be seen.
    std::vector<double> a = wavy_record(std::max(c.n, 1), 0.01);
    const std::vector<double> before = a;
    CORRECT_BASELINE(c.n, a, c.dt);
    EXPECT_EQ(a, before) << "n = " << c.n << ", dt = " << c.dt;
  }
}

TEST(CorrectBaseline, MotionComesToRestAtTheEnd) {
  for (const double dt : {0.005, 0.02}) {
    const int n = 2001;
    std::vector<double> a = wavy_record(n, dt);
    const EndValues before = integrate(a, dt);
    CORRECT_BASELINE(n, a, dt);
    const EndValues after = integrate(a, dt);
    EXPECT_NEAR(after.velocity, 0.0, 1e-12 * std::fabs(before.velocity) + 1e-13);
    // The trapezoidal displacement keeps a residual -C1 T dt^2 / 12.
    const double t = (n - 1) * dt;
    const double c1 = 6 * before.velocity / (t * t) - 12 * before.displacement / (t * t * t);
    // The trapezoidal rule is exact for the line's velocity but overshoots its displacement by C1
    // T dt^2 / 12. In the three-sample case the corrected record ends at D = 0.0625 = 0.375 * 2 /
    // 12.
    EXPECT_NEAR(after.displacement, -c1 * t * dt * dt / 12, 1e-9 * std::fabs(before.displacement));
  }
}

TEST(CorrectBaseline, SubtractsOneStraightLine) {
  const int n = 400;
  const double dt = 0.01;
  const std::vector<double> original = wavy_record(n, dt);
  std::vector<double> a = original;
  CORRECT_BASELINE(n, a, dt);
  // The line is recovered from the first and last samples alone; the loop then holds every sample
  // between them to it.
  const double c0 = original[0] - a[0];
  const double slope = (original[n - 1] - a[n - 1] - c0) / ((n - 1) * dt);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(original[i] - a[i], c0 + slope * i * dt, 1e-12);
}

TEST(CorrectBaseline, SecondCorrectionOnlyRemovesTheDisplacementResidual) {
  // After one correction only the trapezoidal displacement residual of
  // order dt^2 is left, so a second correction moves the record by a
  // fraction of order (dt / T)^2 of the first one.
  const int n = 1500;
  const double dt = 0.01;
  const double t = (n - 1) * dt;
  const std::vector<double> original = wavy_record(n, dt);
  std::vector<double> a = original;
  CORRECT_BASELINE(n, a, dt);
  const std::vector<double> once = a;
  CORRECT_BASELINE(n, a, dt);
  double first = 0, second = 0;
  for (int i = 0; i < n; ++i) {
    first = std::max(first, std::fabs(once[i] - original[i]));
    second = std::max(second, std::fabs(a[i] - once[i]));
  }
  // Makes sure the first correction was substantial, so the ratio below measures the residual and
  // not rounding. With 1500 samples the bound is 1/1499^2, about 4.5e-7 of the first change.
  EXPECT_GT(first, 0.1);
  EXPECT_LT(second, first * (dt / t) * (dt / t));
}

TEST(CorrectBaseline, CapacityOfTheRecord) {
  // One sample more than the limit, used for both calls: the limit applies to the count passed in,
  // not to the size of the vector.
  std::vector<double> a(MAX_ACC_PTS + 1, 1.0);
  {
    CapturedReport report;
    CORRECT_BASELINE(MAX_ACC_PTS, a, 0.01);
    EXPECT_NEAR(a[0], 0.0, 1e-9);
    EXPECT_EQ(report.text(), "");
  }
  CapturedReport report;
  try {
    CORRECT_BASELINE(MAX_ACC_PTS + 1, a, 0.01);
    // Reached only if the call returns; without it a missing stop would pass unnoticed.
    ADD_FAILURE() << "no stop";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.message(), "Increase MAX_ACC_PTS parameter in main program");
    EXPECT_EQ(stop.error_lines(), std::vector<std::string>{
                                      "ERROR (CORRECT_BASELINE): NUM_ACCEL_POINTS > MAX_ACC_PTS"});
  }
  EXPECT_EQ(report.text(), "") << "the error line travels with the stop";
}

}  // namespace
}  // namespace synthoseis
