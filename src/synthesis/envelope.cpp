/*
 * Shapes an acceleration record by multiplying each sample by a time-dependent factor. The
 * completion step must come first: it fills in a missing rise time, derives the decay time, slopes
 * and decay rate, and stops the run if rise and plateau don't fit the duration. The application
 * step then uses those values as given, without deriving them again. The Envelope overloads carry
 * both sets of values together, so a caller can't pair parameters with values derived from others.
 */
#include "synthesis/envelope.h"

#include <cmath>

#include "base/stop.h"

namespace synthoseis {

namespace {

// Rise or decay shorter than this has no usable slope.
constexpr double SLOPE_TIME_LIMIT = 1.0e-4;
// Excess of rise and plateau over the duration accepted as rounding (s).
constexpr double DURATION_EXCESS_LIMIT = 0.001;
constexpr double TIME_TOLERANCE = 1.0e-9;

}  // namespace

EnvelopeValues COMPLETE_ENVELOPE_VALUES(std::int32_t ENV_TYPE, double DURATION_SIGNAL,
                                        double& ENV_RISE_TIME, double& ENV_PLATEAU_TIME,
                                        double PARAM_ALPHA_EXP, double& PARAM_POWER_RISE) {
  EnvelopeValues values;
  const auto type = static_cast<EnvelopeType>(ENV_TYPE);
  // Other types get all-zero values, and the caller's parameters stay untouched.
  if (type != EnvelopeType::kTrapezoidal && type != EnvelopeType::kCompound) return values;

  // Without a rise time the shape rises over the first quarter of the
  // record and decays over the rest.
  if (ENV_RISE_TIME <= 0) {
    // A plateau supplied without a rise time is discarded too. A 20 s record then gets a 5 s rise,
    // no plateau and a 15 s decay.
    ENV_PLATEAU_TIME = 0;
    ENV_RISE_TIME = 0.25 * DURATION_SIGNAL;
  }
  // The decay is whatever the rise and plateau leave over. With 10 s in all, a 4 s rise and a
  // 6.0005 s plateau leave -0.0005 s, which is within the accepted excess and becomes 0.
  values.ENV_DECAY_TIME = (DURATION_SIGNAL - ENV_RISE_TIME) - ENV_PLATEAU_TIME;
  if (values.ENV_DECAY_TIME < -DURATION_EXCESS_LIMIT) STOP("ENVELOPE ERROR: DURATION_SIGNAL TOO SHORT");
  if (values.ENV_DECAY_TIME < 0) values.ENV_DECAY_TIME = 0;

  if (type == EnvelopeType::kTrapezoidal) {
    // Slopes are per second: a 5 s rise gives 0.2, and a 10 s decay gives -0.1.
    values.ENV_RISE_SLOPE = ENV_RISE_TIME > SLOPE_TIME_LIMIT ? 1.0 / ENV_RISE_TIME : 0.0;
    values.ENV_DECAY_SLOPE =
        values.ENV_DECAY_TIME > SLOPE_TIME_LIMIT ? -(1.0 / values.ENV_DECAY_TIME) : 0.0;
  } else {
    values.ENV_DECAY_ALPHA = PARAM_ALPHA_EXP;
    if (values.ENV_DECAY_ALPHA < 0) values.ENV_DECAY_ALPHA = 0;
    // The raised exponent is written back through the reference, so the caller must use the
    // updated value when applying the envelope.
    if (PARAM_POWER_RISE < 1) PARAM_POWER_RISE = 1;
  }
  return values;
}

void APPLY_ENVELOPE(std::int32_t N, std::span<double> ACC, double dt, double ENV_RISE_TIME,
                    double ENV_PLATEAU_TIME, double PARAM_A0_EXP, double PARAM_ALPHA_EXP,
                    double PARAM_BETA_EXP, double PARAM_POWER_RISE, double ENV_RISE_SLOPE,
                    double ENV_DECAY_SLOPE, std::int32_t ENVELOPE_SHAPE_TYPE_FLAG,
                    double ENV_DECAY_ALPHA, double ENV_DECAY_TIME) {
  const auto flag = static_cast<EnvelopeType>(ENVELOPE_SHAPE_TYPE_FLAG);
  if (flag == EnvelopeType::kNone) return;
  // Checked before the loop, so an invalid type stops the run with no sample changed.
  if (!is_envelope_type(ENVELOPE_SHAPE_TYPE_FLAG)) {
    STOP("APPLY_ENVELOPE: INVALID ENVELOPE_SHAPE_TYPE_FLAG SPECIFIED.");
  }

  // End of the plateau; a sample exactly at a boundary belongs to the
  // earlier segment.
  const double plateau_end = ENV_RISE_TIME + ENV_PLATEAU_TIME;
  for (std::int32_t j = 0; j < N; ++j) {
    const double t = static_cast<double>(j) * dt;
    double e;
    if (flag == EnvelopeType::kTrapezoidal) {
      if (t <= ENV_RISE_TIME) {
        if (ENV_RISE_TIME <= TIME_TOLERANCE) {
          e = 1.0;
        } else {
          e = t * ENV_RISE_SLOPE;
          if (e < 0) e = 0;
        }
      } else if (t <= plateau_end) {
        e = 1.0;
      } else if (ENV_DECAY_TIME > TIME_TOLERANCE) {
        // The line falls from 1 at the plateau's end. With a slope of -0.1, a sample 4 s later
        // gets 0.6; samples past the end of the decay would go negative and are held at 0.
        e = (t - plateau_end) * ENV_DECAY_SLOPE + 1.0;
        if (e < 0) e = 0;
      } else {
        e = 0.0;
      }
    } else if (flag == EnvelopeType::kExponential) {
      // Both exponentials are 1 at t = 0, so the factor starts at zero. With a positive amplitude,
      // it would be negative wherever the beta term decays faster than the alpha term, and is then
      // cut to 0.
      e = (std::exp(-(PARAM_BETA_EXP * t)) - std::exp(-(t * PARAM_ALPHA_EXP))) * PARAM_A0_EXP;
      // A negative amplitude is kept: it reverses the record's sign.
      if (e < 0 && PARAM_A0_EXP > 0) e = 0;
    } else {
      if (ENV_RISE_TIME > TIME_TOLERANCE && t <= ENV_RISE_TIME) {
        // With a 4 s rise and an exponent of 2, the sample at 2 s gets 0.25.
        e = std::pow(t / ENV_RISE_TIME, PARAM_POWER_RISE);
      } else if (t <= ENV_RISE_TIME || t <= plateau_end) {
        // Also takes the samples of a rise too short to divide by, so they get full amplitude.
        e = 1.0;
      } else {
        // Starts at 1 where the plateau ends, so there is no jump; a decay rate of 0 keeps the
        // factor at 1 to the end of the record.
        e = std::exp(-((t - plateau_end) * ENV_DECAY_ALPHA));
      }
    }
    ACC[j] = ACC[j] * e;
  }
}

Envelope COMPLETE_ENVELOPE(std::int32_t ENV_TYPE, double DURATION_SIGNAL, double ENV_RISE_TIME,
                           double ENV_PLATEAU_TIME, double PARAM_A0_EXP, double PARAM_ALPHA_EXP,
                           double PARAM_BETA_EXP, double PARAM_POWER_RISE) {
  Envelope envelope{ENV_TYPE,        ENV_RISE_TIME,  ENV_PLATEAU_TIME, PARAM_A0_EXP,
                    PARAM_ALPHA_EXP, PARAM_BETA_EXP, PARAM_POWER_RISE, {}};
  // The references bind to the new envelope's own fields, so the defaults land there and the
  // values passed in by the caller stay as they were.
  envelope.ENVELOPE = COMPLETE_ENVELOPE_VALUES(ENV_TYPE, DURATION_SIGNAL, envelope.ENV_RISE_TIME,
                                               envelope.ENV_PLATEAU_TIME, PARAM_ALPHA_EXP,
                                               envelope.PARAM_POWER_RISE);
  return envelope;
}

void APPLY_ENVELOPE(std::int32_t N, std::span<double> ACC, double dt, const Envelope& envelope) {
  if (static_cast<EnvelopeType>(envelope.ENV_TYPE) == EnvelopeType::kNone) return;
  const EnvelopeValues& values = envelope.ENVELOPE;
  APPLY_ENVELOPE(N, ACC, dt, envelope.ENV_RISE_TIME, envelope.ENV_PLATEAU_TIME,
                 envelope.PARAM_A0_EXP, envelope.PARAM_ALPHA_EXP, envelope.PARAM_BETA_EXP,
                 envelope.PARAM_POWER_RISE, values.ENV_RISE_SLOPE, values.ENV_DECAY_SLOPE,
                 envelope.ENV_TYPE, values.ENV_DECAY_ALPHA, values.ENV_DECAY_TIME);
}

}  // namespace synthoseis
