/*
 * Checks and completes the deck values and turns the user's target points into the working target,
 * writing the report sections along the way. Both entry points work in place on one RunState:
 * ECHO_INPUT settles the envelope fields of run.deck, and PREPARE_TARGET_SPECTRUM fills the
 * working arrays and narrows the period bounds. A check placed after a heading or an echo leaves
 * that text ahead of its STOP message, so the order of writes and checks is part of the behaviour.
 */
#include "driver/input_stage.h"

#include <cmath>
#include <cstdint>

#include "base/capacities.h"
#include "base/constants.h"
#include "base/stop.h"
#include "driver/echo.h"
#include "driver/target_point_rules.h"
#include "report/report_stream.h"
#include "spectrum/densify.h"
#include "synthesis/envelope.h"

namespace synthoseis {

namespace {

// Checks and derived values of the exponential envelope
// A0 (e^(-beta t) - e^(-alpha t)).
void derive_exponential_envelope(RunState& run) {
  DeckValues& deck = run.deck;
  const double alpha = deck.PARAM_ALPHA_EXP;
  const double beta = deck.PARAM_BETA_EXP;
  // Together the two checks give alpha > beta > 0, which keeps the logarithm below defined and its
  // divisor above zero.
  if (beta >= alpha) STOP("EXP ENV ERROR: PARAM_ALPHA_EXP MUST BE > PARAM_BETA_EXP");
  if (beta <= 0.0) STOP("EXP ENV ERROR: PARAM_BETA_EXP MUST BE > 0");
  deck.ENV_RISE_TIME = 0.0;
  // Time at which the difference of the two exponentials is largest.
  run.T_PEAK_EXP = std::log(alpha / beta) / (alpha - beta);
  // With alpha = 2 and beta = 1 the peak falls at ln 2 = 0.693 s, where the difference is 0.5 -
  // 0.25, so the peak value is 0.25 A0.
  run.PEAK_VALUE_EXP =
      deck.PARAM_A0_EXP * (std::exp(-beta * run.T_PEAK_EXP) - std::exp(-alpha * run.T_PEAK_EXP));
  // Half of what four peak times leave of the record: 10 s with a peak at 0.693 s gives 3.61 s. A
  // record of exactly four peak times gives zero and is accepted.
  deck.ENV_PLATEAU_TIME = (deck.DURATION_SIGNAL - 4.0 * run.T_PEAK_EXP) * 0.5;
  if (deck.ENV_PLATEAU_TIME < 0.0) STOP("EXPONENTIAL ENVELOPE ERROR: DURATION_SIGNAL TOO SHORT");
}

// The user's periods must start away from zero and increase by more than
// the least step from point to point.
void check_target_periods(const DeckValues& deck) {
  const std::int32_t n = deck.N_PTS_TARGET_SPECT;
  const auto& period = deck.PERIOD_TARG_USER;
  if (std::fabs(period[0]) < SHORTEST_TARGET_PERIOD) {
    STOP("INVALID PERIOD IN TARGET SPECTRUM (MUST BE GREATER THAN 1.0D-3)",
         {"ERROR: Period cannot be zero."});
  }
  for (std::int32_t i = 2; i <= n; ++i) {
    // A repeated period is refused too. Later code takes the first and last points as the ends of
    // the range, which relies on this order.
    if (period[i - 1] <= period[i - 2] + LEAST_TARGET_PERIOD_STEP) {
      STOP("TARGET SPECTRUM PERIODS MUST BE STRICTLY INCREASING.",
           {"ERROR: TARGET SPECTRUM PERIODS MUST BE STRICTLY INCREASING."});
    }
  }
}

// The user values as pseudo-accelerations.
void convert_target_values(RunState& run) {
  const DeckValues& deck = run.deck;
  const std::int32_t n = deck.N_PTS_TARGET_SPECT;
  // The type line is written inside the valid cases because WRITE_TARGET_TYPE must not be given an
  // unknown code.
  switch (deck.ICODE_TARGET_TYPE) {
    case 0:
      WRITE_TARGET_TYPE(deck);
      for (std::int32_t i = 0; i < n; ++i) run.SA_TARG_USER[i] = deck.VALUE_TARG_USER[i];
      break;
    case 1:
      WRITE_TARGET_TYPE(deck);
      for (std::int32_t i = 0; i < n; ++i) {
        // A pseudo-velocity of 0.5 at a period of 0.5 s becomes 6.28.
        run.SA_TARG_USER[i] = TWO_PI * deck.VALUE_TARG_USER[i] / deck.PERIOD_TARG_USER[i];
      }
      break;
    default:
      STOP("INVALID TARGET SPECTRUM TYPE (ICODE_TARGET_TYPE)");
  }
}

void build_working_target(RunState& run) {
  const DeckValues& deck = run.deck;
  const std::int32_t n = deck.N_PTS_TARGET_SPECT;
  if (n <= MOST_POINTS_DENSIFIED) {
    WRITE_DENSIFICATION_NOTE();
    const double step = DENSIFICATION_STEP(deck.PERIOD_TARG_USER[0], deck.PERIOD_TARG_USER[n - 1]);
    DENSIFY_TARGET(n, deck.PERIOD_TARG_USER, run.SA_TARG_USER, run.N_PTS_TARG_DENSE,
                   run.PERIOD_TARG_DENSE, run.SA_TARG_DENSE, step, MAX_DENSE_TARG_PTS);
  } else {
    run.N_PTS_TARG_DENSE = n;
    for (std::int32_t i = 0; i < n; ++i) {
      run.PERIOD_TARG_DENSE[i] = deck.PERIOD_TARG_USER[i];
      run.SA_TARG_DENSE[i] = run.SA_TARG_USER[i];
    }
  }
  // Pseudo-velocity is derived after either branch, from the final points, and undoes the
  // conversion above: 6.28 at 0.5 s gives 0.5 again.
  for (std::int32_t i = 0; i < run.N_PTS_TARG_DENSE; ++i) {
    run.SV_TARG_DENSE[i] = run.PERIOD_TARG_DENSE[i] * run.SA_TARG_DENSE[i] / TWO_PI;
  }
}

// Every later spectrum spans only the periods the working target defines.
void narrow_period_bounds(RunState& run) {
  DeckValues& deck = run.deck;
  const double first = run.PERIOD_TARG_DENSE[0];
  const double last = run.PERIOD_TARG_DENSE[run.N_PTS_TARG_DENSE - 1];
  // The bounds can only move inwards: 0.02 to 10 s with a target from 0.05 to 4 s becomes 0.05 to
  // 4 s.
  if (first > deck.T_TARGET_MIN) deck.T_TARGET_MIN = first;
  if (last < deck.T_TARGET_MAX) deck.T_TARGET_MAX = last;
}

}  // namespace

void ECHO_INPUT(RunState& run) {
  DeckValues& deck = run.deck;
  WRITE_PARAMETER_ECHO(run);
  WRITE_ENVELOPE_HEADING();
  if (!is_envelope_type(deck.ENV_TYPE)) {
    STOP("INVALID ENVELOPE FUNCTION TYPE (ENV_TYPE) SPECIFIED");
  }
  const auto type = static_cast<EnvelopeType>(deck.ENV_TYPE);
  if (type == EnvelopeType::kNone) {
    // No envelope: the whole record is "plateau".
    deck.ENV_RISE_TIME = 0.0;
    deck.ENV_PLATEAU_TIME = deck.DURATION_SIGNAL;
  }
  // The no-envelope values are completed before this echo, while the exponential ones are derived
  // after it, so its parameters are already written if a check stops the run.
  WRITE_ENVELOPE_PARAMETERS(deck);
  if (type == EnvelopeType::kExponential) {
    derive_exponential_envelope(run);
    WRITE_EXPONENTIAL_PEAK(run);
  }
  FLUSH_REPORT();
}

void PREPARE_TARGET_SPECTRUM(RunState& run) {
  WRITE_TARGET_HEADING();
  check_target_periods(run.deck);
  convert_target_values(run);
  build_working_target(run);
  narrow_period_bounds(run);
  WRITE_TARGET_TABLE(run);
  FLUSH_REPORT();
}

}  // namespace synthoseis
