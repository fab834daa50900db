// Intensity envelopes: defaults of the trapezoidal and compound shapes and
// the factor applied to each sample.
#include "synthesis/envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/stop.h"

namespace synthoseis {
namespace {

struct Completed {
  EnvelopeValues values;
  double rise, plateau, power;
};

Completed complete(int type, double duration, double rise, double plateau, double alpha,
                   double power) {
  Completed c{{}, rise, plateau, power};
  c.values = COMPLETE_ENVELOPE_VALUES(type, duration, c.rise, c.plateau, alpha, c.power);
  return c;
}

TEST(CompleteEnvelopeValues, TrapezoidWithoutRiseTimeRisesOverTheFirstQuarter) {
  const Completed c = complete(2, 20.0, 0.0, 7.0, 0.0, 0.0);
  EXPECT_EQ(c.rise, 5.0);
  EXPECT_EQ(c.plateau, 0.0);
  EXPECT_EQ(c.values.ENV_DECAY_TIME, 15.0);
  EXPECT_EQ(c.values.ENV_RISE_SLOPE, 0.2);
  EXPECT_EQ(c.values.ENV_DECAY_SLOPE, -(1.0 / 15.0));
  EXPECT_EQ(c.values.ENV_DECAY_ALPHA, 0.0);
}

TEST(CompleteEnvelopeValues, ExcessOverTheDurationUpToAMillisecondIsAccepted) {
  const Completed c = complete(2, 10.0, 4.0, 6.0005, 0.0, 0.0);
  EXPECT_EQ(c.values.ENV_DECAY_TIME, 0.0);
  EXPECT_EQ(c.values.ENV_DECAY_SLOPE, 0.0);
  for (int type : {2, 4}) {
    try {
      complete(type, 10.0, 4.0, 6.002, 0.0, 0.0);
      ADD_FAILURE() << "no stop for type " << type;
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.message(), "ENVELOPE ERROR: DURATION_SIGNAL TOO SHORT");
    }
  }
}

TEST(CompleteEnvelopeValues, SlopesVanishForTimesAtOrBelowATenthOfAMillisecond) {
  const Completed short_decay = complete(2, 10.0, 4.0, 6.0 - 5.0e-5, 0.0, 0.0);
  EXPECT_NEAR(short_decay.values.ENV_DECAY_TIME, 5.0e-5, 1e-12);
  EXPECT_EQ(short_decay.values.ENV_DECAY_SLOPE, 0.0);
  EXPECT_EQ(short_decay.values.ENV_RISE_SLOPE, 0.25);

  const Completed short_rise = complete(2, 10.0, 5.0e-5, 2.0, 0.0, 0.0);
  EXPECT_EQ(short_rise.values.ENV_RISE_SLOPE, 0.0);
}

TEST(CompleteEnvelopeValues, CompoundClampsItsPowerAndDecay) {
  const Completed c = complete(4, 20.0, 2.0, 8.0, -0.3, 0.5);
  EXPECT_EQ(c.power, 1.0);
  EXPECT_EQ(c.values.ENV_DECAY_ALPHA, 0.0);
  EXPECT_EQ(c.values.ENV_DECAY_TIME, 10.0);
  EXPECT_EQ(c.values.ENV_RISE_SLOPE, 0.0);
  EXPECT_EQ(c.values.ENV_DECAY_SLOPE, 0.0);

  const Completed kept = complete(4, 20.0, 2.0, 8.0, 0.7, 2.0);
  EXPECT_EQ(kept.power, 2.0);
  EXPECT_EQ(kept.values.ENV_DECAY_ALPHA, 0.7);
}

TEST(CompleteEnvelopeValues, OtherTypesAreLeftAlone) {
  for (int type : {1, 3}) {
    const Completed c = complete(type, 20.0, 0.0, 3.0, 0.5, 0.5);
    EXPECT_EQ(c.rise, 0.0);
    EXPECT_EQ(c.plateau, 3.0);
    EXPECT_EQ(c.power, 0.5);
    EXPECT_EQ(c.values.ENV_DECAY_TIME, 0.0);
  }
}

struct Shape {
  int flag;
  double rise = 0, plateau = 0, a0 = 0, alpha = 0, beta = 0, power = 1;
  EnvelopeValues values{};
};

// The factors of the shape at t = 0, dt, ..., applied to a record of ones.
std::vector<double> factors(const Shape& s, int n, double dt) {
  std::vector<double> acc(n, 1.0);
  APPLY_ENVELOPE(n, acc, dt, s.rise, s.plateau, s.a0, s.alpha, s.beta, s.power,
                 s.values.ENV_RISE_SLOPE, s.values.ENV_DECAY_SLOPE, s.flag,
                 s.values.ENV_DECAY_ALPHA, s.values.ENV_DECAY_TIME);
  return acc;
}

Shape trapezoid(double duration, double rise, double plateau) {
  Shape s{2, rise, plateau};
  double power = 1;
  s.values = COMPLETE_ENVELOPE_VALUES(2, duration, s.rise, s.plateau, 0.0, power);
  return s;
}

TEST(ApplyEnvelope, TrapezoidBoundariesBelongToTheEarlierSegment) {
  // Rise 1 s, plateau 2 s, decay 2 s, dt 0.25 s.
  const std::vector<double> e = factors(trapezoid(5.0, 1.0, 2.0), 21, 0.25);
  const double expected[] = {0, 0.25, 0.5, 0.75, 1,     1,   1,    1,    1,   1,   1,
                             1, 1,    0.875, 0.75, 0.625, 0.5, 0.375, 0.25, 0.125, 0};
  for (int j = 0; j < 21; ++j) EXPECT_DOUBLE_EQ(e[j], expected[j]) << "sample " << j + 1;
}

TEST(ApplyEnvelope, TrapezoidDegenerateRiseAndDecay) {
  // No decay left: every sample after the plateau gets 0.
  {
    const std::vector<double> e = factors(trapezoid(2.0, 1.0, 1.0005), 6, 0.5);
    EXPECT_EQ(e, (std::vector<double>{0, 0.5, 1, 1, 1, 0}));
  }
  // Rise and plateau filling the duration exactly: the sample at the end of
  // the plateau still belongs to it.
  {
    const std::vector<double> e = factors(trapezoid(2.0, 1.0, 1.0), 6, 0.5);
    EXPECT_EQ(e, (std::vector<double>{0, 0.5, 1, 1, 1, 0}));
  }
  // A decay between 1e-9 and 1e-4 s has no slope: factor 1 after the plateau.
  {
    const std::vector<double> e = factors(trapezoid(2.0, 1.0, 1.0 - 5.0e-5), 6, 0.5);
    EXPECT_EQ(e, (std::vector<double>{0, 0.5, 1, 1, 1, 1}));
  }
  // A rise between 1e-9 and 1e-4 s has no slope: factor 0 during the rise.
  {
    Shape s = trapezoid(2.0, 5.0e-5, 1.0);
    const std::vector<double> e = factors(s, 3, 2.5e-5);
    EXPECT_EQ(e, (std::vector<double>{0, 0, 0}));
  }
  // A rise of at most 1e-9 s: factor 1 from the first sample.
  {
    Shape s{2, 1.0e-10, 1.0};
    s.values.ENV_DECAY_TIME = 1.0;
    s.values.ENV_DECAY_SLOPE = -1.0;
    EXPECT_EQ(factors(s, 3, 0.5), (std::vector<double>{1, 1, 1}));
  }
}

TEST(ApplyEnvelope, ExponentialShape) {
  // alpha = 2, beta = 1, A0 = 4: peak 0.25 A0 = 1 at ln 2.
  Shape s{3};
  s.a0 = 4.0;
  s.alpha = 2.0;
  s.beta = 1.0;
  const double dt = 0.05;
  const std::vector<double> e = factors(s, 200, dt);
  EXPECT_EQ(e[0], 0.0);
  double peak = 0;
  for (int j = 0; j < 200; ++j) {
    const double t = j * dt;
    EXPECT_NEAR(e[j], 4.0 * (std::exp(-t) - std::exp(-2 * t)), 1e-15);
    peak = std::max(peak, e[j]);
  }
  EXPECT_NEAR(peak, 1.0, 1e-3);

  // A negative amplitude reverses the record and is kept.
  s.a0 = -4.0;
  const std::vector<double> reversed = factors(s, 200, dt);
  for (int j = 1; j < 200; ++j) EXPECT_EQ(reversed[j], -e[j]);

  // alpha < beta makes the bracket negative: cut to 0 for a positive A0.
  Shape inverted{3};
  inverted.a0 = 1.0;
  inverted.alpha = 1.0;
  inverted.beta = 2.0;
  for (double f : factors(inverted, 20, 0.1)) EXPECT_EQ(f, 0.0);
}

TEST(ApplyEnvelope, CompoundShape) {
  // Rise 2 s with power 2, plateau 1 s, decay exp(-0.5 (t - 3)).
  Shape s{4, 2.0, 1.0};
  s.power = 2.0;
  s.values.ENV_DECAY_ALPHA = 0.5;
  s.values.ENV_DECAY_TIME = 7.0;
  const std::vector<double> e = factors(s, 21, 0.5);
  EXPECT_EQ(e[0], 0.0);
  EXPECT_EQ(e[1], 0.0625);
  EXPECT_EQ(e[2], 0.25);
  EXPECT_EQ(e[4], 1.0);  // t = 2: end of the rise
  EXPECT_EQ(e[6], 1.0);  // t = 3: end of the plateau
  for (int j = 7; j < 21; ++j) EXPECT_DOUBLE_EQ(e[j], std::exp(-0.5 * (j * 0.5 - 3.0)));

  // No rise: factor 1 from the start; no decay parameter: 1 to the end.
  Shape flat{4, 0.0, 1.0};
  EXPECT_EQ(factors(flat, 5, 0.5), (std::vector<double>{1, 1, 1, 1, 1}));
}

TEST(ApplyEnvelope, NoEnvelopeAndInvalidFlag) {
  EXPECT_EQ(factors(Shape{1, 3.0, 1.0}, 4, 0.5), (std::vector<double>(4, 1.0)));
  for (int flag : {0, 5, -2}) {
    try {
      factors(Shape{flag}, 4, 0.5);
      ADD_FAILURE() << "no stop for flag " << flag;
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.message(), "APPLY_ENVELOPE: INVALID ENVELOPE_SHAPE_TYPE_FLAG SPECIFIED.");
    }
  }
}

}  // namespace
}  // namespace synthoseis
