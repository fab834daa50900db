#include "driver/echo.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "base/constants.h"
#include "base/stop.h"
#include "report/free_format.h"
#include "report/layout.h"
#include "report/report_stream.h"
#include "report/value_text.h"
#include "spectrum/densify.h"

namespace synthoseis {

namespace {

// Target points up to this count are densified along their segments; more
// points are taken as they are.
constexpr std::int32_t kMostPointsDensified = 189;

void real_line(std::string_view label, double value, std::string_view unit) {
  WRITE_LABELLED(label, REAL_TO_TEXT(value), unit);
}

void integer_line(std::string_view label, std::int32_t value, std::string_view unit) {
  WRITE_LABELLED(label, INT_TO_TEXT(value), unit);
}

void write_banner(const DeckValues& deck) {
  static const LayoutTemplate banner(
      "(80('*'),/,/,30X,'S Y N T H O S E I S',/,/,A,/,/,"
      "11X,'SPECTRUM-COMPATIBLE ARTIFICIAL ACCELEROGRAM GENERATION',/,/,80('*'))");
  WRITE_LINE(banner, {deck.TITLE});
}

void write_damping_ratio_line(const DeckValues& deck) {
  static const LayoutTemplate indent("(11(' '))");
  static const LayoutTemplate ratio("('DAMP', I1, '=', F4.2, 1X)");
  WRITE_LINE(indent, {}, false);
  for (std::int32_t i = 1; i <= deck.N_DAMP_RATIOS; ++i) {
    WRITE_LINE(ratio, {i, deck.DAMP_RATIOS[i - 1]}, false);
  }
  WRITE_FREE();
}

// Checks and derived values of the exponential envelope
// A0 (e^(-beta t) - e^(-alpha t)), made after its parameters are echoed.
void derive_exponential_envelope(RunState& run) {
  DeckValues& deck = run.deck;
  const double alpha = deck.PARAM_ALPHA_EXP;
  const double beta = deck.PARAM_BETA_EXP;
  if (beta >= alpha) STOP("EXP ENV ERROR: PARAM_ALPHA_EXP MUST BE > PARAM_BETA_EXP");
  if (beta <= 0.0) STOP("EXP ENV ERROR: PARAM_BETA_EXP MUST BE > 0");
  deck.ENV_RISE_TIME = 0.0;
  // Time at which the difference of the two exponentials is largest.
  run.T_PEAK_EXP = std::log(alpha / beta) / (alpha - beta);
  run.PEAK_VALUE_EXP =
      deck.PARAM_A0_EXP * (std::exp(-beta * run.T_PEAK_EXP) - std::exp(-alpha * run.T_PEAK_EXP));
  deck.ENV_PLATEAU_TIME = (deck.DURATION_SIGNAL - 4.0 * run.T_PEAK_EXP) * 0.5;
  if (deck.ENV_PLATEAU_TIME < 0.0) STOP("EXPONENTIAL ENVELOPE ERROR: DURATION_SIGNAL TOO SHORT");
}

void write_envelope_section(RunState& run) {
  DeckValues& deck = run.deck;
  WRITE_LINE("(/, T6, 'ENVELOPE FUNCTION DEFINITION:')");
  switch (deck.ENV_TYPE) {
    case 1:
      integer_line("ENVELOPE FUNCTION TYPE (NONE) ..............", deck.ENV_TYPE, "[#]");
      // No envelope: the whole record is "plateau".
      deck.ENV_RISE_TIME = 0.0;
      deck.ENV_PLATEAU_TIME = deck.DURATION_SIGNAL;
      break;
    case 2:
      integer_line("ENVELOPE FUNCTION TYPE (TRAPEZOIDAL) .......", deck.ENV_TYPE, "[#]");
      real_line("INTENSITY ENVELOPE RISE TIME ...............", deck.ENV_RISE_TIME, "[s]");
      real_line("INTENSITY ENVELOPE PLATEAU DURATION ........", deck.ENV_PLATEAU_TIME, "[s]");
      break;
    case 3:
      integer_line("ENVELOPE FUNCTION TYPE (EXPONENTIAL) .......", deck.ENV_TYPE, "[#]");
      real_line("AMPLITUDE FACTOR (A0) ......................", deck.PARAM_A0_EXP, "[-]");
      real_line("RISE EXPONENT (ALPHA) ......................", deck.PARAM_ALPHA_EXP, "[-]");
      real_line("DECAY EXPONENT (BETA) ......................", deck.PARAM_BETA_EXP, "[-]");
      derive_exponential_envelope(run);
      real_line("CALCULATED TIME TO PEAK ....................", run.T_PEAK_EXP, "[s]");
      real_line("CALCULATED PEAK VALUE ......................", run.PEAK_VALUE_EXP, "[-]");
      break;
    case 4:
      integer_line("ENVELOPE FUNCTION TYPE (COMPOUND) ..........", deck.ENV_TYPE, "[#]");
      real_line("INTENSITY ENVELOPE RISE TIME ...............", deck.ENV_RISE_TIME, "[s]");
      real_line("INTENSITY ENVELOPE PLATEAU DURATION ........", deck.ENV_PLATEAU_TIME, "[s]");
      real_line("POWER FOR RISE PART ........................", deck.PARAM_POWER_RISE, "[-]");
      real_line("DECAY PARAMETER ALPHA ......................", deck.PARAM_ALPHA_EXP, "[-]");
      break;
    default:
      STOP("INVALID ENVELOPE FUNCTION TYPE (ENV_TYPE) SPECIFIED");
  }
}

// The user's periods must start away from zero and increase by more than
// 0.0001 s from point to point.
void check_target_periods(const DeckValues& deck) {
  const std::int32_t n = deck.N_PTS_TARGET_SPECT;
  const auto& period = deck.PERIOD_TARG_USER;
  if (std::fabs(period[0]) < 0.001) {
    WRITE_FREE({"ERROR: Period cannot be zero."});
    STOP("INVALID PERIOD IN TARGET SPECTRUM (MUST BE GREATER THAN 1.0D-3)");
  }
  for (std::int32_t i = 2; i <= n; ++i) {
    if (period[i - 1] <= period[i - 2] + 0.0001) {
      WRITE_FREE({"ERROR: TARGET SPECTRUM PERIODS MUST BE STRICTLY INCREASING."});
      STOP("TARGET SPECTRUM PERIODS MUST BE STRICTLY INCREASING.");
    }
  }
}

// The user values as pseudo-accelerations.
void convert_target_values(RunState& run) {
  const DeckValues& deck = run.deck;
  const std::int32_t n = deck.N_PTS_TARGET_SPECT;
  static constexpr std::string_view kTypeLabel = "TARGET SPECTRUM TYPE (ICODE) ...............";
  switch (deck.ICODE_TARGET_TYPE) {
    case 0:
      integer_line(kTypeLabel, deck.ICODE_TARGET_TYPE, "(ACCELERATION)");
      for (std::int32_t i = 0; i < n; ++i) run.SA_TARG_USER[i] = deck.VALUE_TARG_USER[i];
      break;
    case 1:
      integer_line(kTypeLabel, deck.ICODE_TARGET_TYPE, "(VELOCITY)");
      for (std::int32_t i = 0; i < n; ++i) {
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
  if (n <= kMostPointsDensified) {
    WRITE_LINE(
        "(/, T6, 'NOTE: THE USER-SUPPLIED SPECTRUM HAS BEEN DENSIFIED', /,           "
        "T12,'FOR A PRECISE FIT TO ITS PIECEWISE-LINEAR SEGMENTS.', /)");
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
  for (std::int32_t i = 0; i < run.N_PTS_TARG_DENSE; ++i) {
    run.SV_TARG_DENSE[i] = run.PERIOD_TARG_DENSE[i] * run.SA_TARG_DENSE[i] / TWO_PI;
  }
}

// Every later spectrum spans only the periods the working target defines.
void narrow_period_bounds(RunState& run) {
  DeckValues& deck = run.deck;
  const double first = run.PERIOD_TARG_DENSE[0];
  const double last = run.PERIOD_TARG_DENSE[run.N_PTS_TARG_DENSE - 1];
  if (first > deck.T_TARGET_MIN) deck.T_TARGET_MIN = first;
  if (last < deck.T_TARGET_MAX) deck.T_TARGET_MAX = last;
}

void write_target_table(const RunState& run) {
  const DeckValues& deck = run.deck;
  WRITE_LINE(
      "(T6, '#',T11,'PERIOD',T25,'FREQUENCY',T40,'DISPL.SPECT.',T58,'VEL.SPECT.',T73,"
      "'ACCEL.SPECT.',/,        T13,'[s]', T27, '[Hz]', T44, A, T60, A, T76,A)",
      {deck.UNIT_DISP, deck.UNIT_VEL, deck.UNIT_ACC});
  static const LayoutTemplate row(
      "(T3, I4, T8,F10.5, T22, F11.3, T37, G15.6, T54, G15.6, T71, G15.6)");
  for (std::int32_t i = 1; i <= run.N_PTS_TARG_DENSE; ++i) {
    const double period = run.PERIOD_TARG_DENSE[i - 1];
    const double sv = run.SV_TARG_DENSE[i - 1];
    const double omega = TWO_PI / period;
    // Spectral displacement SV/omega and pseudo-acceleration omega*SV.
    WRITE_LINE(row, {i, period, 1.0 / period, sv / omega, sv, omega * sv});
  }
}

}  // namespace

void WRITE_INPUT_ECHO(RunState& run) {
  const DeckValues& deck = run.deck;
  write_banner(deck);

  WRITE_LINE("(/, T6, 'TARGET SPECTRUM AND FREQUENCY CONTENT DEFINITION:')");
  real_line("TARGET SPECTRUM - SMALLEST PERIOD ..........", deck.T_TARGET_MIN, "[s]");
  real_line("TARGET SPECTRUM - LARGEST PERIOD ...........", deck.T_TARGET_MAX, "[s]");
  real_line("MOTION CONTENT - SMALLEST PERIOD ...........", deck.T_CONT_MIN, "[s]");
  real_line("MOTION CONTENT - LARGEST PERIOD ............", deck.T_CONT_MAX, "[s]");
  real_line("FREQUENCY GENERATION LN INCREMENT ..........", deck.REL_FREQ_INC, "[-]");

  WRITE_LINE("(/, T6, 'TIME HISTORY PARAMETERS:')");
  real_line("TIME INCREMENT FOR SIGNAL ..................", deck.DT_SIGNAL, "[s]");
  real_line("TOTAL DURATION OF SIGNAL ...................", deck.DURATION_SIGNAL, "[s]");
  integer_line("NUMBER OF POINTS IN SIGNAL .................", deck.N_PTS_SIGNAL, "[#]");

  WRITE_LINE("(/, T6, 'ANALYSIS TARGETS AND RESOLUTION:')");
  real_line("TARGET PEAK GROUND ACCELERATION (PGA) ......", deck.PGA_TARGET, deck.UNIT_ACC);
  real_line("GRAVITATIONAL ACCELERATION - FOR ARIAS_I ...", deck.GRAV_ACCEL, deck.UNIT_ACC);
  integer_line("NO. OF PERIODS FOR RESPONSE SPECTRUM .......", deck.N_PERIODS_SPECT, "[#]");

  WRITE_LINE("(/, T6, 'SIMULATION LOOP PARAMETERS:')");
  integer_line("RANDOM NUMBER SEED (INITIAL) ...............", deck.RANDOM_SEED, "[#]");
  integer_line("NO. OF DIFFERENT MOTIONS TO GENERATE .......", deck.N_MOTIONS, "[#]");
  integer_line("NO. OF ITERATIONS FOR SPECTRUM MATCHING ....", deck.N_ITER_MATCH, "[#]");

  WRITE_LINE("(/, T6, 'TIME-DOMAIN ADJUSTMENT PARAMETERS (PHASE 2):')");
  integer_line("MAXIMUM OPTIMIZATION STATES TO RUN .........", deck.MAX_STATES, "[0-5]");
  real_line("TIME-DOMAIN IMPROVEMENT THRESHOLD ..........", deck.TD_IMPROVE_THRESHOLD, "[%]");

  WRITE_LINE("(/, T6, 'DAMPING RATIOS FOR SPECTRUM CALCULATION:')");
  integer_line("NO. OF DIFFERENT DAMPING RATIOS ............", deck.N_DAMP_RATIOS, "[#]");
  write_damping_ratio_line(deck);

  write_envelope_section(run);
  FLUSH_REPORT();
}

void WRITE_TARGET_SPECTRUM(RunState& run) {
  WRITE_LINE("(/, T6, 'TARGET SPECTRUM:')");
  check_target_periods(run.deck);
  convert_target_values(run);
  build_working_target(run);
  narrow_period_bounds(run);
  integer_line("NO. OF POINTS DEFINING TARGET SPECTRUM .....", run.N_PTS_TARG_DENSE, "[#]");
  WRITE_FREE();
  write_target_table(run);
  FLUSH_REPORT();
}

}  // namespace synthoseis
