/*
 * Writes the closing report sections from values the caller has already computed. The scalar
 * sections pass a label, a value and a unit to small labelled-line helpers, while the tables and
 * series print a heading, a unit line and then one laid-out row per index. Spectra arrive as
 * pseudo-velocity, and displacement and acceleration are derived from it while printing. Loops
 * count from 1 so that the printed row number is the loop index, and arrays are read at index
 * minus one. No state is kept between calls except the row layouts, and only the best-motion and
 * measures sections flush the report.
 */
#include "results/results_report.h"

#include <cmath>

#include "base/capacities.h"
#include "base/constants.h"
#include "report/free_format.h"
#include "report/layout.h"
#include "report/report_stream.h"
#include "report/value_text.h"

namespace synthoseis {

namespace {

// Printed in the DIFFER column when the target vanishes but the computed
// value does not: the single-precision 9999.99, too wide for its F6.1 field,
// so the column shows asterisks.
constexpr double DIFF_CAP = static_cast<double>(9999.99f);

// The value becomes text before the line is laid out, so its format is decided by REAL_TO_TEXT and
// not by the label or unit.
void real_line(std::string_view label, double value, std::string_view unit) {
  WRITE_LABELLED(label, REAL_TO_TEXT(value), unit);
}

void integer_line(std::string_view label, std::int32_t value, std::string_view unit) {
  WRITE_LABELLED(label, INT_TO_TEXT(value), unit);
}

struct SpectralOrdinates {
  double SD = 0;   // spectral displacement SV/omega
  double PSA = 0;  // pseudo-acceleration SV*omega
};

SpectralOrdinates ordinates(double period, double sv) {
  const double omega = TWO_PI / period;
  SpectralOrdinates result;
  // Omega falls this low only for periods beyond about 6.3e9 s; both ordinates then stay zero
  // instead of SD being divided by almost nothing.
  if (std::fabs(omega) > 1.0e-9) {
    result.SD = sv / omega;
    result.PSA = sv * omega;
  }
  return result;
}

void write_primary_table(double damping, std::int32_t rows, std::span<const double> PERIOD_TABLE,
                         std::span<const double> SV_TARGET_TABLE, std::int32_t ld,
                         std::span<const double> SV_TABLE, std::span<const double> TIME_MAX_TABLE,
                         const UnitLabels& units) {
  WRITE_LINE("(/, T8,'STANDARDIZED RESPONSE SPECTRUM FOR PRIMARY DAMPING =', F6.3, ':',/)",
             {damping});
  WRITE_LINE(
      "(T4, '#', T8,'PERIOD', T19,'FREQ.', T26, 'TARGET SV', T39, 'CALC SV', T51, 'DIFFER',"
      "        T59,'DISPL.SPECT', T72,'ACCEL.SPECT', T86, 'TIME MAX')");
  // The units follow the column order: target and computed velocity, then displacement, then
  // acceleration. Reordering columns means reordering this list too.
  WRITE_LINE("(T10, '[s]',T19,'[Hz]',T27,A,T40,A,T52,'[%]',T63,A,T74,A,T89,'[s]')",
             {units.UNIT_VEL, units.UNIT_VEL, units.UNIT_DISP, units.UNIT_ACC});
  // Built on the first call and reused afterwards. The layout is shared with the header, whose
  // field ends must change along with it for readers to split the rows correctly.
  static const LayoutTemplate row(PRIMARY_TABLE_ROW);
  for (std::int32_t i = 1; i <= rows; ++i) {
    double period = PERIOD_TABLE[i - 1];
    // Keeps the division for the frequency finite and caps it at 1000 Hz, which still fits the
    // F9.2 field. The raised period is also the one used for SD and PSA, so the row agrees with
    // itself.
    if (period < 0.001) period = 0.001;
    const double target = SV_TARGET_TABLE[i - 1];
    // The primary damping is the first element of each period's block, hence no damping offset in
    // the index.
    const double sv = SV_TABLE[(i - 1) * ld];
    // Stays zero when target and computed value both vanish. Otherwise the sign shows the
    // direction: target 50 and computed 52 give +4.0, computed 48 gives -4.0.
    double difference = 0.0;
    if (std::fabs(target) > 1.0e-9) {
      difference = (sv / target - 1.0) * 100.0;
    } else if (std::fabs(sv) > 1.0e-9) {
      difference = DIFF_CAP;
    }
    const SpectralOrdinates o = ordinates(period, sv);
    WRITE_LINE(row, {i, period, 1.0 / period, target, sv, difference, o.SD, o.PSA,
                     TIME_MAX_TABLE[(i - 1) * ld]});
  }
}

// Has no target or difference columns, since SV_TARGET_TABLE is compared with the primary damping
// alone. The damping number d counts from 1 and selects the element inside each period's block.
void write_secondary_table(std::int32_t d, double damping, std::int32_t rows,
                           std::span<const double> PERIOD_TABLE, std::int32_t ld,
                           std::span<const double> SV_TABLE,
                           std::span<const double> TIME_MAX_TABLE, const UnitLabels& units) {
  WRITE_LINE("(/, 1X,40('- '))");
  WRITE_LINE("(/, T6,'STANDARDIZED RESPONSE SPECTRUM FOR SECONDARY DAMPING =',F6.3,':',/)",
             {damping});
  WRITE_LINE("(T4, '#', T10,'PERIOD',T22,'FREQ',T32,'PSA',T45,'PSV',T60,'SD',T70,'TIME MAX PSV')");
  WRITE_LINE("(T11, '[s]',T22,'[Hz]', T31, A, T44, A, T59, A, T73,'[s]')",
             {units.UNIT_ACC, units.UNIT_VEL, units.UNIT_DISP});
  static const LayoutTemplate row(
      "(I4, F11.5, F11.2, 1X, G13.5, 1X, G12.5, 1X, G12.5, 1X, F10.3)");
  for (std::int32_t k = 1; k <= rows; ++k) {
    double period = PERIOD_TABLE[k - 1];
    // A lower floor than in the primary table; the frequency reaches at most 1000000.00, ten
    // characters in a field of eleven.
    if (period < 1.0e-6) period = 1.0e-6;
    // With ld = 3, the third damping at the second period is element (2-1)*3 + (3-1) = 5.
    const double sv = SV_TABLE[(k - 1) * ld + (d - 1)];
    const SpectralOrdinates o = ordinates(period, sv);
    WRITE_LINE(row, {k, period, 1.0 / period, o.PSA, sv, o.SD,
                     TIME_MAX_TABLE[(k - 1) * ld + (d - 1)]});
  }
}

}  // namespace

void WRITE_OVERALL_BEST(const OverallBestSection& s) {
  WRITE_LINE("(/, 80('#'), //, T27, 'OVERALL BEST GROUND MOTION', //, 80('#'), /)");
  integer_line(result_labels::MOTION_BEST, s.MOTION_BEST, "[#]");
  integer_line(result_labels::ITERATION_BEST, s.ITER_BEST_PHASE1, "[#]");
  integer_line(result_labels::SEED_BEST, s.SEED_BEST, "[#]");
  WRITE_FREE();
  WRITE_LINE("(T11, 'METRICS AFTER FREQUENCY-DOMAIN OPTIMIZATION WITH SMOOTH PSDF:')");
  real_line("  NORMALIZED MEAN DIFFERENCE - OVERALL ......",
            s.RESULT_AFTER_PHASE1.DIFF_MEAN_OVERALL, "[%]");
  real_line("  NORMALIZED MEAN DIFFERENCE - TOP 5% .......", s.RESULT_AFTER_PHASE1.DIFF_MEAN_TOP5,
            "[%]");
  real_line("  NORMALIZED STANDARD DEVIATION .............", s.RESULT_AFTER_PHASE1.DIFF_STD, "[%]");
  // The equivalent difference comes from its own field, because the DIFF_EQUIV inside
  // RESULT_AFTER_PHASE1 is not used; the final block below does take it from its result.
  real_line("  EQUIVALENT DIFFERENCE (BEST OF PHASE 1) ...", s.EQUIV_AFTER_PHASE1, "[%]");
  WRITE_FREE();
  // Without a time-domain adjustment the whole block is left out, heading included, so a reader of
  // the report cannot count on its lines being there.
  if (s.time_domain_adjustment_ran) {
    WRITE_LINE("(T11, 'METRICS AFTER TIME-DOMAIN ADJUSTMENT WITH CORRECTIVE WAVELETS:')");
    real_line("  NORMALIZED MEAN DIFFERENCE - OVERALL ......", s.RESULT_FINAL.DIFF_MEAN_OVERALL,
              "[%]");
    real_line("  NORMALIZED MEAN DIFFERENCE - TOP 5% .......", s.RESULT_FINAL.DIFF_MEAN_TOP5, "[%]");
    real_line("  NORMALIZED STANDARD DEVIATION .............", s.RESULT_FINAL.DIFF_STD, "[%]");
    real_line("  EQUIVALENT DIFFERENCE (BEST OF PHASE 2) ...", s.RESULT_FINAL.DIFF_EQUIV, "[%]");
    WRITE_FREE();
  }
  FLUSH_REPORT();
}

void WRITE_MEASURES(const MeasuresBlock& b, const UnitLabels& units) {
  real_line(result_labels::PGA_FINAL, b.peaks.PGA_FINAL, units.UNIT_ACC);
  real_line(result_labels::AT_TIME, b.peaks.T_PGA_FINAL, "[s]");
  real_line(result_labels::PGA_BEFORE_SCALE, b.PGA_BEFORE_PHASE1, units.UNIT_ACC);
  // The same label as two lines above, so the two times can be told apart only by the acceleration
  // line each one follows. Keep each pair adjacent.
  real_line(result_labels::AT_TIME, b.T_PGA_BEFORE_PHASE1, "[s]");
  real_line(result_labels::PGV, b.peaks.PGV, units.UNIT_VEL);
  real_line(result_labels::PGD, b.peaks.PGD, units.UNIT_DISP);
  WRITE_FREE();
  real_line(result_labels::PFA, b.PFA_MAX, units.UNIT_ACC);
  real_line(result_labels::PFA_PERIOD, b.PFA_PERIOD, "[s]");
  WRITE_FREE();
  real_line(result_labels::ARIAS, b.ARIAS_I, units.UNIT_ARIAS);
  real_line(result_labels::ID_PLUS, b.peaks.ID_PLUS, units.UNIT_ARIAS);
  real_line(result_labels::ID_MINUS, b.peaks.ID_MINUS, units.UNIT_ARIAS);
  // Sum and difference are formed here from the two potentials printed above: 1.2 and 0.8 give 2.0
  // and 0.4. The sum can be compared with the Arias intensity line.
  real_line("  VERIFICATION (ID+ + ID-) ..................", b.peaks.ID_PLUS + b.peaks.ID_MINUS,
            units.UNIT_ARIAS);
  real_line("  NET ENERGY IMPULSE (ID+ - ID-) ............", b.peaks.ID_PLUS - b.peaks.ID_MINUS,
            units.UNIT_ARIAS);
  real_line(result_labels::CAV, b.CAV, units.UNIT_VEL);
  // Housner intensity integrates pseudo-velocity over period, which leaves a unit of length.
  real_line(result_labels::HOUSNER, b.HI, units.UNIT_DISP);
  real_line(result_labels::D5_95, b.D5_95, "[s]");
  FLUSH_REPORT();
}

void WRITE_HUSID_PLOT(std::int32_t N, double DT, std::span<const double> HUSID) {
  WRITE_FREE();
  WRITE_LINE("(/, T10,'#', T17,'TIME', T25,'NORMALIZED HUSID PLOT')");
  WRITE_LINE("(T18,'[s]', T32,'[-]')");
  // Must precede the read of the last sample. The headings are already written, so an empty record
  // still shows them.
  if (N < 1) return;
  // The last sample is the divisor, so the series is expected to be cumulative; the final row then
  // prints 1.
  const double total = HUSID[N - 1];
  // Written as a negated comparison so that a NaN total is turned away along with zero, tiny and
  // negative ones.
  if (!(total > 1.0e-12)) return;
  static const LayoutTemplate row("(I10, 1X, F10.4, 1X, F15.8)");
  for (std::int32_t i = 1; i <= N; ++i) {
    // Time is computed from the index, starting at 0, so no rounding error builds up along the
    // record: with DT = 0.01, row 101 is at 1.0 s.
    WRITE_LINE(row, {i, static_cast<double>(i - 1) * DT, HUSID[i - 1] / total});
  }
}

void WRITE_SPECTRUM_TABLES(std::int32_t N_DAMP_RATIOS, std::span<const double> DAMP_RATIOS,
                           std::int32_t N_TABLE_PTS, std::span<const double> PERIOD_TABLE,
                           std::span<const double> SV_TARGET_TABLE, std::int32_t leading_dimension,
                           std::span<const double> SV_TABLE, std::span<const double> TIME_MAX_TABLE,
                           const UnitLabels& units) {
  // The first damping ratio is read without checking the count, so the caller must supply at least
  // one.
  write_primary_table(DAMP_RATIOS[0], N_TABLE_PTS, PERIOD_TABLE, SV_TARGET_TABLE,
                      leading_dimension, SV_TABLE, TIME_MAX_TABLE, units);
  // Starts at the second ratio; with a single damping ratio no secondary table is printed.
  for (std::int32_t d = 2; d <= N_DAMP_RATIOS; ++d) {
    write_secondary_table(d, DAMP_RATIOS[d - 1], N_TABLE_PTS, PERIOD_TABLE, leading_dimension,
                          SV_TABLE, TIME_MAX_TABLE, units);
  }
}

// The duration is printed as passed in, not derived from N and DT_SIGNAL. The three series need at
// least N samples each; with N of zero only the summary lines and headings appear.
void WRITE_TIME_HISTORY(std::int32_t N, double DT_SIGNAL, double DURATION_SIGNAL,
                        std::span<const double> DISP, std::span<const double> VEL,
                        std::span<const double> ACC, const UnitLabels& units) {
  WRITE_FREE();
  integer_line(result_labels::HISTORY_POINTS, N, "[#]");
  real_line(result_labels::TIME_INCREMENT, DT_SIGNAL, "[s]");
  real_line("TOTAL DURATION ..............................", DURATION_SIGNAL, "[s]");
  WRITE_LINE("(/, T10,'#', T17,'TIME', T25,'DISPLACEMENT', T42,'VELOCITY', T57,'ACCELERATION')");
  WRITE_LINE("(T18, '[s]', T29,A, T44,A, T59,A)", {units.UNIT_DISP, units.UNIT_VEL, units.UNIT_ACC});
  static const LayoutTemplate row("(I10, 1X, F10.4, 1X, G15.6, 1X, G15.6, 1X, G15.6)");
  for (std::int32_t i = 1; i <= N; ++i) {
    WRITE_LINE(row, {i, static_cast<double>(i - 1) * DT_SIGNAL, DISP[i - 1], VEL[i - 1], ACC[i - 1]});
  }
}

}  // namespace synthoseis
