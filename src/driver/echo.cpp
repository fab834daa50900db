/*
 * Prints the run's parameters, envelope and target spectrum as labelled lines and one table, laid
 * out by Fortran-style format strings. The routines take values as they stand at the moment of the
 * call and change none, so order matters: ECHO_INPUT and PREPARE_TARGET_SPECTRUM place these calls
 * between their own checks and derivations. Scalars pass through real_line or integer_line.
 */
#include "driver/echo.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "base/constants.h"
#include "report/free_format.h"
#include "report/layout.h"
#include "report/report_stream.h"
#include "report/value_text.h"
#include "synthesis/envelope.h"

namespace synthoseis {

namespace {

// The value becomes text first, so reals and integers share the one WRITE_LABELLED layout.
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
  // TITLE was already centred to 80 characters by READ_INPUT_DECK, so a plain A field fills the
  // banner's width.
  WRITE_LINE(banner, {deck.TITLE});
}

// Builds one line from pieces: an indent, one item per ratio, then WRITE_FREE to end it. A first
// ratio of 0.05 appears as DAMP1=0.05; with a count of zero or less only the indent is written.
// READ_INPUT_DECK stops on a count above MAX_DAMP_VALS, which keeps the index inside the array.
void write_damping_ratio_line(const DeckValues& deck) {
  static const LayoutTemplate indent("(11(' '))");
  static const LayoutTemplate ratio("('DAMP', I1, '=', F4.2, 1X)");
  WRITE_LINE(indent, {}, false);
  for (std::int32_t i = 1; i <= deck.N_DAMP_RATIOS; ++i) {
    WRITE_LINE(ratio, {i, deck.DAMP_RATIOS[i - 1]}, false);
  }
  WRITE_FREE();
}

}  // namespace

// Needs the dense arrays, SV_TARG_DENSE included, that build_working_target fills.
void WRITE_TARGET_TABLE(const RunState& run) {
  integer_line("NO. OF POINTS DEFINING TARGET SPECTRUM .....", run.N_PTS_TARG_DENSE, "[#]");
  WRITE_FREE();
  const DeckValues& deck = run.deck;
  // Unit labels are 20 characters wide but the tab stops are 16 columns apart, so T60 and T76 land
  // on the blank padding of the label before. Label text longer than 16 characters would be
  // overwritten.
  WRITE_LINE(
      "(T6, '#',T11,'PERIOD',T25,'FREQUENCY',T40,'DISPL.SPECT.',T58,'VEL.SPECT.',T73,"
      "'ACCEL.SPECT.',/,        T13,'[s]', T27, '[Hz]', T44, A, T60, A, T76,A)",
      {deck.UNIT_DISP, deck.UNIT_VEL, deck.UNIT_ACC});
  static const LayoutTemplate row(
      "(T3, I4, T8,F10.5, T22, F11.3, T37, G15.6, T54, G15.6, T71, G15.6)");
  for (std::int32_t i = 1; i <= run.N_PTS_TARG_DENSE; ++i) {
    const double period = run.PERIOD_TARG_DENSE[i - 1];
    const double sv = run.SV_TARG_DENSE[i - 1];
    // For a period of 0.5 s and sv of 0.2, omega is about 12.57, giving 2 Hz, a displacement of
    // 0.0159 and an acceleration of 2.51.
    const double omega = TWO_PI / period;
    // Spectral displacement SV/omega and pseudo-acceleration omega*SV.
    WRITE_LINE(row, {i, period, 1.0 / period, sv / omega, sv, omega * sv});
  }
}

void WRITE_PARAMETER_ECHO(const RunState& run) {
  const DeckValues& deck = run.deck;
  write_banner(deck);

  WRITE_LINE("(/, T6, 'TARGET SPECTRUM AND FREQUENCY CONTENT DEFINITION:')");
  // These are the bounds before PREPARE_TARGET_SPECTRUM narrows them to the range of the working
  // target.
  real_line("TARGET SPECTRUM - SMALLEST PERIOD ..........", deck.T_TARGET_MIN, "[s]");
  real_line("TARGET SPECTRUM - LARGEST PERIOD ...........", deck.T_TARGET_MAX, "[s]");
  real_line("MOTION CONTENT - SMALLEST PERIOD ...........", deck.T_CONT_MIN, "[s]");
  real_line("MOTION CONTENT - LARGEST PERIOD ............", deck.T_CONT_MAX, "[s]");
  real_line("FREQUENCY GENERATION LN INCREMENT ..........", deck.REL_FREQ_INC, "[-]");

  WRITE_LINE("(/, T6, 'TIME HISTORY PARAMETERS:')");
  // A deck value of zero shows here as its default, duration / 10000: 0.002 s for 20 s.
  real_line("TIME INCREMENT FOR SIGNAL ..................", deck.DT_SIGNAL, "[s]");
  real_line("TOTAL DURATION OF SIGNAL ...................", deck.DURATION_SIGNAL, "[s]");
  // 20 s at 0.01 s gives 2001, as both end points count. A quotient that does not fit 32 bits
  // shows as MAX_ACC_PTS + 1.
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
  // Already clamped: a deck value of 9 is echoed as 5.
  integer_line("MAXIMUM OPTIMIZATION STATES TO RUN .........", deck.MAX_STATES, "[0-5]");
  real_line("TIME-DOMAIN IMPROVEMENT THRESHOLD ..........", deck.TD_IMPROVE_THRESHOLD, "[%]");

  WRITE_LINE("(/, T6, 'DAMPING RATIOS FOR SPECTRUM CALCULATION:')");
  integer_line("NO. OF DIFFERENT DAMPING RATIOS ............", deck.N_DAMP_RATIOS, "[#]");
  write_damping_ratio_line(deck);
}

// Separate from the parameters because ECHO_INPUT checks ENV_TYPE between the two.
void WRITE_ENVELOPE_HEADING() { WRITE_LINE("(/, T6, 'ENVELOPE FUNCTION DEFINITION:')"); }

// There is no default case, so an unknown ENV_TYPE would write nothing; ECHO_INPUT stops on one
// first.
void WRITE_ENVELOPE_PARAMETERS(const DeckValues& deck) {
  switch (static_cast<EnvelopeType>(deck.ENV_TYPE)) {
    case EnvelopeType::kNone:
      integer_line("ENVELOPE FUNCTION TYPE (NONE) ..............", deck.ENV_TYPE, "[#]");
      break;
    case EnvelopeType::kTrapezoidal:
      integer_line("ENVELOPE FUNCTION TYPE (TRAPEZOIDAL) .......", deck.ENV_TYPE, "[#]");
      real_line("INTENSITY ENVELOPE RISE TIME ...............", deck.ENV_RISE_TIME, "[s]");
      real_line("INTENSITY ENVELOPE PLATEAU DURATION ........", deck.ENV_PLATEAU_TIME, "[s]");
      break;
    // Rise and plateau times are left out because derive_exponential_envelope sets them only after
    // this call.
    case EnvelopeType::kExponential:
      integer_line("ENVELOPE FUNCTION TYPE (EXPONENTIAL) .......", deck.ENV_TYPE, "[#]");
      real_line("AMPLITUDE FACTOR (A0) ......................", deck.PARAM_A0_EXP, "[-]");
      real_line("RISE EXPONENT (ALPHA) ......................", deck.PARAM_ALPHA_EXP, "[-]");
      real_line("DECAY EXPONENT (BETA) ......................", deck.PARAM_BETA_EXP, "[-]");
      break;
    case EnvelopeType::kCompound:
      integer_line("ENVELOPE FUNCTION TYPE (COMPOUND) ..........", deck.ENV_TYPE, "[#]");
      real_line("INTENSITY ENVELOPE RISE TIME ...............", deck.ENV_RISE_TIME, "[s]");
      real_line("INTENSITY ENVELOPE PLATEAU DURATION ........", deck.ENV_PLATEAU_TIME, "[s]");
      real_line("POWER FOR RISE PART ........................", deck.PARAM_POWER_RISE, "[-]");
      real_line("DECAY PARAMETER ALPHA ......................", deck.PARAM_ALPHA_EXP, "[-]");
      break;
  }
}

// Valid only after derive_exponential_envelope. With alpha 2, beta 1 and A0 1, the time is ln 2 =
// 0.693 s and the peak 0.25.
void WRITE_EXPONENTIAL_PEAK(const RunState& run) {
  real_line("CALCULATED TIME TO PEAK ....................", run.T_PEAK_EXP, "[s]");
  real_line("CALCULATED PEAK VALUE ......................", run.PEAK_VALUE_EXP, "[-]");
}

void WRITE_TARGET_HEADING() { WRITE_LINE("(/, T6, 'TARGET SPECTRUM:')"); }

void WRITE_TARGET_TYPE(const DeckValues& deck) {
  static constexpr std::string_view kTypeLabel = "TARGET SPECTRUM TYPE (ICODE) ...............";
  // Any nonzero code would print as velocity, so convert_target_values calls this only for 0 and
  // 1.
  integer_line(kTypeLabel, deck.ICODE_TARGET_TYPE,
               deck.ICODE_TARGET_TYPE == 0 ? "(ACCELERATION)" : "(VELOCITY)");
}

// Written only when build_working_target densifies, that is for at most 189 user points.
void WRITE_DENSIFICATION_NOTE() {
  WRITE_LINE(
      "(/, T6, 'NOTE: THE USER-SUPPLIED SPECTRUM HAS BEEN DENSIFIED', /,           "
      "T12,'FOR A PRECISE FIT TO ITS PIECEWISE-LINEAR SEGMENTS.', /)");
}

}  // namespace synthoseis
