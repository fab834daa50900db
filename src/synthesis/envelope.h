// Intensity envelopes: none (1), trapezoidal (2), exponential (3) and
// compound (4).
#pragma once

#include <cstdint>
#include <span>

namespace synthoseis {

// The envelope types, by the numbers the deck gives them.
enum class EnvelopeType : std::int32_t { kNone = 1, kTrapezoidal = 2, kExponential = 3, kCompound = 4 };

// Whether a deck's ENV_TYPE names one of the types.
constexpr bool is_envelope_type(std::int32_t ENV_TYPE) {
  return ENV_TYPE >= static_cast<std::int32_t>(EnvelopeType::kNone) &&
         ENV_TYPE <= static_cast<std::int32_t>(EnvelopeType::kCompound);
}

struct EnvelopeValues {
  double ENV_DECAY_TIME = 0;
  double ENV_RISE_SLOPE = 0;
  double ENV_DECAY_SLOPE = 0;
  double ENV_DECAY_ALPHA = 0;
};

// Defaults and derived values of the trapezoidal and compound envelopes
// (ENV_TYPE 2 or 4; nothing is done for other types). May replace
// ENV_RISE_TIME, ENV_PLATEAU_TIME and PARAM_POWER_RISE; stops the run when
// rise and plateau exceed the duration by more than 0.001 s.
EnvelopeValues COMPLETE_ENVELOPE_VALUES(std::int32_t ENV_TYPE, double DURATION_SIGNAL,
                                        double& ENV_RISE_TIME, double& ENV_PLATEAU_TIME,
                                        double PARAM_ALPHA_EXP, double& PARAM_POWER_RISE);

// One run's envelope: the deck's type and parameters after their defaults,
// with the values derived from them.
struct Envelope {
  std::int32_t ENV_TYPE = static_cast<std::int32_t>(EnvelopeType::kNone);
  double ENV_RISE_TIME = 0, ENV_PLATEAU_TIME = 0, PARAM_A0_EXP = 0, PARAM_ALPHA_EXP = 0,
         PARAM_BETA_EXP = 0, PARAM_POWER_RISE = 0;
  EnvelopeValues ENVELOPE;
};

// The envelope of a record of DURATION_SIGNAL seconds from the deck's
// parameters, completed by COMPLETE_ENVELOPE_VALUES (and stopping as it does).
Envelope COMPLETE_ENVELOPE(std::int32_t ENV_TYPE, double DURATION_SIGNAL, double ENV_RISE_TIME,
                           double ENV_PLATEAU_TIME, double PARAM_A0_EXP, double PARAM_ALPHA_EXP,
                           double PARAM_BETA_EXP, double PARAM_POWER_RISE);

// Multiplies sample j by the envelope at t = (j-1)*dt.
void APPLY_ENVELOPE(std::int32_t N, std::span<double> ACC, double dt, double ENV_RISE_TIME,
                    double ENV_PLATEAU_TIME, double PARAM_A0_EXP, double PARAM_ALPHA_EXP,
                    double PARAM_BETA_EXP, double PARAM_POWER_RISE, double ENV_RISE_SLOPE,
                    double ENV_DECAY_SLOPE, std::int32_t ENVELOPE_SHAPE_TYPE_FLAG,
                    double ENV_DECAY_ALPHA, double ENV_DECAY_TIME);

// Applies the envelope to the first N samples; a record without envelope
// (type 1) is left as it is.
void APPLY_ENVELOPE(std::int32_t N, std::span<double> ACC, double dt, const Envelope& envelope);

}  // namespace synthoseis
