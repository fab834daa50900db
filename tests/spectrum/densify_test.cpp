#include "spectrum/densify.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/report_capture.h"

namespace synthoseis {
namespace {

using testing_support::CallOutcome;
using testing_support::run_captured;

constexpr std::int32_t kCapacity = 500;

struct Densified {
  std::int32_t count = -1;
  std::vector<double> period;
  std::vector<double> sa;
  CallOutcome outcome;
};

Densified densify(const std::vector<double>& T, const std::vector<double>& SA, double step,
                  std::int32_t capacity = kCapacity) {
  Densified d;
  d.period.assign(kCapacity, -1.0);
  d.sa.assign(kCapacity, -1.0);
  d.outcome = run_captured([&] {
    DENSIFY_TARGET(static_cast<std::int32_t>(T.size()), T, SA, d.count, d.period, d.sa, step,
                   capacity);
  });
  if (d.count >= 0) {
    d.period.resize(d.count);
    d.sa.resize(d.count);
  }
  return d;
}

// Checks that the points strictly between user points a and b lie on their
// straight line, one step apart, the first one step after a, none within
// the tolerance of b.
void expect_segment(const Densified& d, std::size_t a, std::size_t b, double step) {
  const double x1 = d.period[a], y1 = d.sa[a], x2 = d.period[b], y2 = d.sa[b];
  for (std::size_t k = a + 1; k < b; ++k) {
    const double p = d.period[k];
    EXPECT_NEAR(p, x1 + static_cast<double>(k - a) * step, 1e-13) << "k = " << k;
    // Each period is the previous one plus the step, exactly.
    EXPECT_EQ(p, d.period[k - 1] + step) << "k = " << k;
    EXPECT_LT(p, x2 - 1e-9) << "k = " << k;
    EXPECT_NEAR(d.sa[k], y1 + (y2 - y1) * (p - x1) / (x2 - x1), 1e-15) << "k = " << k;
  }
  EXPECT_GE(d.period[b - 1] + step, x2 - 1e-9) << "a further point fits before the user point";
}

TEST(DensificationStep, SharesTheBandIn199StepsWithAFloor) {
  EXPECT_EQ(DENSIFICATION_STEP(0.1, 2.0), (2.0 - 0.1) / 199.0);
  EXPECT_NEAR(DENSIFICATION_STEP(0.1, 2.0), 0.0095477386934673, 1e-15);
  EXPECT_EQ(DENSIFICATION_STEP(1.0, 1.0), 1e-6);
  EXPECT_EQ(DENSIFICATION_STEP(1.0, 1.0001), 1e-6);
}

TEST(DensifyTarget, ThreeUserPointsGrowTo201WithTheUserPointsUnchanged) {
  const std::vector<double> T{0.1, 0.5, 2.0};
  const std::vector<double> SA{0.23, 0.91, 0.37};
  const double step = DENSIFICATION_STEP(T.front(), T.back());
  const Densified d = densify(T, SA, step);
  ASSERT_EQ(d.outcome.stop, "");
  EXPECT_EQ(d.outcome.report, "");
  ASSERT_EQ(d.count, 201);
  // 41 inserted points in the first segment, 157 in the second.
  const std::size_t user[] = {0, 42, 200};
  for (int u = 0; u < 3; ++u) {
    EXPECT_EQ(d.period[user[u]], T[u]);
    EXPECT_EQ(d.sa[user[u]], SA[u]);
  }
  expect_segment(d, 0, 42, step);
  expect_segment(d, 42, 200, step);
  EXPECT_NEAR(d.period[41], 0.1 + 41 * step, 1e-13);
}

TEST(DensifyTarget, InsertedValuesAreOnTheStraightLineNotTheLogLogCurve) {
  const Densified d = densify({1.0, 2.0}, {0.4, 0.2}, 0.25);
  ASSERT_EQ(d.count, 5);
  EXPECT_EQ(d.period, (std::vector<double>{1.0, 1.25, 1.5, 1.75, 2.0}));
  EXPECT_NEAR(d.sa[2], 0.3, 1e-15);
  EXPECT_NEAR(d.sa[1], 0.35, 1e-15);
  EXPECT_NEAR(d.sa[3], 0.25, 1e-15);
}

TEST(DensifyTarget, FlatSegmentKeepsItsValue) {
  const Densified d = densify({0.2, 0.3, 1.0}, {0.7, 0.7, 0.7}, 0.01);
  ASSERT_EQ(d.outcome.stop, "");
  for (double sa : d.sa) EXPECT_EQ(sa, 0.7);
}

TEST(DensifyTarget, PeriodARoundingErrorShortOfTheUserPointIsNotInserted) {
  // Ten additions of 0.1 fall just short of 1.0: that sum is the user
  // point, which follows exactly, not one more inserted point.
  double sum = 0.0;
  for (int k = 0; k < 10; ++k) sum += 0.1;
  ASSERT_LT(sum, 1.0);
  const Densified d = densify({0.0, 1.0}, {1.0, 2.0}, 0.1);
  ASSERT_EQ(d.count, 11);
  EXPECT_EQ(d.period.back(), 1.0);
  EXPECT_EQ(d.sa.back(), 2.0);
  expect_segment(d, 0, 10, 0.1);
}

TEST(DensifyTarget, SegmentShorterThanTheStepGetsNoInsertedPoint) {
  const Densified d = densify({0.1, 0.105, 0.5}, {1.0, 1.1, 0.2}, 0.01);
  ASSERT_EQ(d.outcome.stop, "");
  EXPECT_EQ(d.period[0], 0.1);
  EXPECT_EQ(d.period[1], 0.105);
  EXPECT_EQ(d.sa[1], 1.1);
  EXPECT_NEAR(d.period[2], 0.115, 1e-15);
}

TEST(DensifyTarget, OnePointIsCopiedAndNoPointsGiveAnEmptySpectrum) {
  const Densified one = densify({0.4}, {0.8}, 1e-6);
  EXPECT_EQ(one.count, 1);
  EXPECT_EQ(one.period, std::vector<double>{0.4});
  EXPECT_EQ(one.sa, std::vector<double>{0.8});
  const Densified none = densify({}, {}, 1e-6);
  EXPECT_EQ(none.count, 0);
}

TEST(DensifyTarget, StopsWhenAPointWouldExceedTheCapacity) {
  // From 0 to 9 with a step of 1: eight inserted points and the two user
  // points, ten in all.
  const struct {
    std::int32_t capacity;
    const char* stop;
  } cases[] = {
      {10, ""},
      {9, "MAX_TARG_PTS_DENSE IN .inc FILE IS TOO SMALL FOR DENSIFIED SPECTRUM."},  // at the end point
      {5, "MAX_TARG_PTS_DENSE IN .inc FILE IS TOO SMALL FOR DENSIFIED SPECTRUM."},  // while inserting
  };
  for (const auto& c : cases) {
    const Densified d = densify({0.0, 9.0}, {1.0, 1.0}, 1.0, c.capacity);
    EXPECT_EQ(d.outcome.stop, c.stop) << "capacity " << c.capacity;
    EXPECT_EQ(d.outcome.report, "");
    if (*c.stop == '\0') {
      EXPECT_EQ(d.count, 10);
    }
  }
  const Densified fine = densify({0.1, 2.0}, {1.0, 1.0}, 1e-3);
  EXPECT_EQ(fine.outcome.stop,
            "MAX_TARG_PTS_DENSE IN .inc FILE IS TOO SMALL FOR DENSIFIED SPECTRUM.");
}

}  // namespace
}  // namespace synthoseis
