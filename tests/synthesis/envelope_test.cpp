// Intensity envelopes: defaults of the trapezoidal and compound shapes and
// the factor applied to each sample.
#include "synthesis/envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/stop.h"

namespace synthoseis {
namespace {

// The exponential parameters A0 and beta play no part in the completion;
// they are given values of their own so that their passage is seen.
Envelope complete(int type, double duration, double rise, double plateau, double alpha,
                  double power) {
  return COMPLETE_ENVELOPE(type, duration, rise, plateau, 3.0, alpha, 0.25, power);
}

TEST(CompleteEnvelopeValues, TrapezoidWithoutRiseTimeRisesOverTheFirstQuarter) {
  const Envelope c = complete(2, 20.0, 0.0, 7.0, 0.0, 0.0);
  EXPECT_EQ(c.ENV_RISE_TIME, 5.0);
  EXPECT_EQ(c.ENV_PLATEAU_TIME, 0.0);
  EXPECT_EQ(c.ENVELOPE.ENV_DECAY_TIME, 15.0);
  EXPECT_EQ(c.ENVELOPE.ENV_RISE_SLOPE, 0.2);
  EXPECT_EQ(c.ENVELOPE.ENV_DECAY_SLOPE, -(1.0 / 15.0));
  EXPECT_EQ(c.ENVELOPE.ENV_DECAY_ALPHA, 0.0);
}

TEST(CompleteEnvelopeValues, ExcessOverTheDurationUpToAMillisecondIsAccepted) {
  const Envelope c = complete(2, 10.0, 4.0, 6.0005, 0.0, 0.0);
  EXPECT_EQ(c.ENVELOPE.ENV_DECAY_TIME, 0.0);
  EXPECT_EQ(c.ENVELOPE.ENV_DECAY_SLOPE, 0.0);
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
  const Envelope short_decay = complete(2, 10.0, 4.0, 6.0 - 5.0e-5, 0.0, 0.0);
  EXPECT_NEAR(short_decay.ENVELOPE.ENV_DECAY_TIME, 5.0e-5, 1e-12);
  EXPECT_EQ(short_decay.ENVELOPE.ENV_DECAY_SLOPE, 0.0);
  EXPECT_EQ(short_decay.ENVELOPE.ENV_RISE_SLOPE, 0.25);

  const Envelope short_rise = complete(2, 10.0, 5.0e-5, 2.0, 0.0, 0.0);
  EXPECT_EQ(short_rise.ENVELOPE.ENV_RISE_SLOPE, 0.0);
}

TEST(CompleteEnvelopeValues, CompoundClampsItsPowerAndDecay) {
  const Envelope c = complete(4, 20.0, 2.0, 8.0, -0.3, 0.5);
  EXPECT_EQ(c.PARAM_POWER_RISE, 1.0);
  EXPECT_EQ(c.ENVELOPE.ENV_DECAY_ALPHA, 0.0);
  EXPECT_EQ(c.ENVELOPE.ENV_DECAY_TIME, 10.0);
  EXPECT_EQ(c.ENVELOPE.ENV_RISE_SLOPE, 0.0);
  EXPECT_EQ(c.ENVELOPE.ENV_DECAY_SLOPE, 0.0);

  const Envelope kept = complete(4, 20.0, 2.0, 8.0, 0.7, 2.0);
  EXPECT_EQ(kept.PARAM_POWER_RISE, 2.0);
  EXPECT_EQ(kept.ENVELOPE.ENV_DECAY_ALPHA, 0.7);
}

TEST(CompleteEnvelopeValues, OtherTypesAreLeftAlone) {
  for (int type : {1, 3}) {
    const Envelope c = complete(type, 20.0, 0.0, 3.0, 0.5, 0.5);
    EXPECT_EQ(c.ENV_RISE_TIME, 0.0);
    EXPECT_EQ(c.ENV_PLATEAU_TIME, 3.0);
    EXPECT_EQ(c.PARAM_POWER_RISE, 0.5);
    EXPECT_EQ(c.ENVELOPE.ENV_DECAY_TIME, 0.0);
  }
}

TEST(CompleteEnvelope, CarriesTheTypeAndTheExponentialParameters) {
  for (int type : {1, 2, 3, 4}) {
    const Envelope c = complete(type, 20.0, 2.0, 8.0, 0.7, 2.0);
    EXPECT_EQ(c.ENV_TYPE, type);
    EXPECT_EQ(c.PARAM_A0_EXP, 3.0);
    EXPECT_EQ(c.PARAM_ALPHA_EXP, 0.7);
    EXPECT_EQ(c.PARAM_BETA_EXP, 0.25);
  }
}

// An envelope of the given type, rise and plateau, with a linear rise and
// nothing derived yet.
Envelope shape(std::int32_t type, double rise = 0, double plateau = 0) {
  Envelope s;
  s.ENV_TYPE = type;
  s.ENV_RISE_TIME = rise;
  s.ENV_PLATEAU_TIME = plateau;
  s.PARAM_POWER_RISE = 1;
  return s;
}

// The factors of the shape at t = 0, dt, ..., applied to a record of ones.
std::vector<double> factors(const Envelope& s, int n, double dt) {
  std::vector<double> acc(n, 1.0);
  APPLY_ENVELOPE(n, acc, dt, s);
  return acc;
}

Envelope trapezoid(double duration, double rise, double plateau) {
  return COMPLETE_ENVELOPE(2, duration, rise, plateau, 0.0, 0.0, 0.0, 1.0);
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
    Envelope s = trapezoid(2.0, 5.0e-5, 1.0);
    const std::vector<double> e = factors(s, 3, 2.5e-5);
    EXPECT_EQ(e, (std::vector<double>{0, 0, 0}));
  }
  // A rise of at most 1e-9 s: factor 1 from the first sample.
  {
    Envelope s = shape(2, 1.0e-10, 1.0);
    s.ENVELOPE.ENV_DECAY_TIME = 1.0;
    s.ENVELOPE.ENV_DECAY_SLOPE = -1.0;
    EXPECT_EQ(factors(s, 3, 0.5), (std::vector<double>{1, 1, 1}));
  }
}

TEST(ApplyEnvelope, ExponentialShape) {
  // alpha = 2, beta = 1, A0 = 4: peak 0.25 A0 = 1 at ln 2.
  Envelope s = shape(3);
  s.PARAM_A0_EXP = 4.0;
  s.PARAM_ALPHA_EXP = 2.0;
  s.PARAM_BETA_EXP = 1.0;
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
  s.PARAM_A0_EXP = -4.0;
  const std::vector<double> reversed = factors(s, 200, dt);
  for (int j = 1; j < 200; ++j) EXPECT_EQ(reversed[j], -e[j]);

  // alpha < beta makes the bracket negative: cut to 0 for a positive A0.
  Envelope inverted = shape(3);
  inverted.PARAM_A0_EXP = 1.0;
  inverted.PARAM_ALPHA_EXP = 1.0;
  inverted.PARAM_BETA_EXP = 2.0;
  for (double f : factors(inverted, 20, 0.1)) EXPECT_EQ(f, 0.0);
}

TEST(ApplyEnvelope, CompoundShape) {
  // Rise 2 s with power 2, plateau 1 s, decay exp(-0.5 (t - 3)).
  Envelope s = shape(4, 2.0, 1.0);
  s.PARAM_POWER_RISE = 2.0;
  s.ENVELOPE.ENV_DECAY_ALPHA = 0.5;
  s.ENVELOPE.ENV_DECAY_TIME = 7.0;
  const std::vector<double> e = factors(s, 21, 0.5);
  EXPECT_EQ(e[0], 0.0);
  EXPECT_EQ(e[1], 0.0625);
  EXPECT_EQ(e[2], 0.25);
  EXPECT_EQ(e[4], 1.0);  // t = 2: end of the rise
  EXPECT_EQ(e[6], 1.0);  // t = 3: end of the plateau
  for (int j = 7; j < 21; ++j) EXPECT_DOUBLE_EQ(e[j], std::exp(-0.5 * (j * 0.5 - 3.0)));

  // No rise: factor 1 from the start; no decay parameter: 1 to the end.
  const Envelope flat = shape(4, 0.0, 1.0);
  EXPECT_EQ(factors(flat, 5, 0.5), (std::vector<double>{1, 1, 1, 1, 1}));
}

TEST(ApplyEnvelope, NoEnvelopeAndInvalidFlag) {
  EXPECT_EQ(factors(shape(1, 3.0, 1.0), 4, 0.5), (std::vector<double>(4, 1.0)));
  for (int flag : {0, 5, -2}) {
    try {
      factors(shape(flag), 4, 0.5);
      ADD_FAILURE() << "no stop for flag " << flag;
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.message(), "APPLY_ENVELOPE: INVALID ENVELOPE_SHAPE_TYPE_FLAG SPECIFIED.");
    }
  }
}

}  // namespace
}  // namespace synthoseis
