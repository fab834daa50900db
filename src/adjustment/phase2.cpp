#include "adjustment/phase2.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "adjustment/wavelet.h"
#include "conditioning/baseline.h"
#include "conditioning/pga.h"
#include "base/capacities.h"
#include "base/constants.h"
#include "report/free_format.h"
#include "report/layout.h"
#include "report/report_stream.h"
#include "report/value_text.h"
#include "spectrum/response_spectrum.h"
#include "spectrum/spectrum_warnings.h"
#include "synthesis/match_metrics.h"

namespace synthoseis {

namespace {

// Every Phase 2 spectrum is of the primary damping alone, stored in arrays
// shaped like SV_SPECT.
constexpr std::int32_t kLeadingDimension = MAX_DAMP_VALS;

constexpr std::int32_t kMaxStates = 5;
constexpr std::int32_t kMaxSweepsPerState = 500;
constexpr double kTrialFactorPlus = 1.25;
constexpr double kTrialFactorMinus = -1.25;
constexpr double kNonZeroFactor = 1.0e-9;
constexpr double kLeastSquaresDenominator = 1.0e-12;

struct OptimizationState {
  double WAVELET_STRENGTH;
  std::int32_t WAVELET_CYCLES;
  double DECAY_FACTOR;
};

// Strong, short wavelets first; later states make finer, longer corrections
// and let failing periods fade more slowly.
constexpr OptimizationState kStateTable[kMaxStates] = {
    {0.4, 4, 0.75}, {0.25, 4, 0.85}, {0.2, 6, 0.9}, {0.1, 6, 0.95}, {0.08, 7, 0.95},
};

std::size_t samples(std::int32_t n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

void copy_motion(std::span<const double> from, std::span<double> to, std::int32_t N) {
  std::copy_n(from.begin(), samples(N), to.begin());
}

// Pseudo-velocity and peak-response times of a motion at the primary damping.
void primary_spectrum(std::span<const double> acc, std::int32_t N, double DT,
                      std::span<const double> PERIODS_SPECT, std::int32_t N_PERIODS_SPECT,
                      std::span<const double> DAMP_RATIOS, std::span<double> SV,
                      std::span<double> TMAX, RunWarnings& warnings) {
  double unused_pfa = 0.0;
  double unused_pfa_period = 0.0;
  WRITE_SPECT_WARNING(SPECT(kLeadingDimension, SV, TMAX, unused_pfa, unused_pfa_period, acc, N,
                            DT, PERIODS_SPECT, N_PERIODS_SPECT, DAMP_RATIOS,
                            PRIMARY_DAMPING_ONLY),
                      warnings);
}

const LayoutTemplate& skipping_notice() {
  static const LayoutTemplate layout(
      "(/,80('*'),/,T11,'SKIPPING PHASE 2: TIME-DOMAIN ADJUSTMENT (MAX_STATES = 0)',/,80('*'))");
  return layout;
}

const LayoutTemplate& phase_heading() {
  static const LayoutTemplate layout(
      "(/,80('*'),/,T11,'PHASE 2: TIME-DOMAIN ADJUSTMENT USING CORRECTIVE WAVELETS',/,80('*'))");
  return layout;
}

const LayoutTemplate& state_separator() {
  static const LayoutTemplate layout("(/, 80('-'),/)");
  return layout;
}

const LayoutTemplate& sweep_separator() {
  static const LayoutTemplate layout("(/, 1X, 40('= '),/)");
  return layout;
}

void write_state_header(std::int32_t state, const OptimizationState& row) {
  WRITE_LINE(state_separator());
  WRITE_LABELLED("ENTERING OPTIMIZATION STATE ..................", INT_TO_TEXT(state), "[#]");
  WRITE_LABELLED("INITIAL WAVELET STRENGTH .....................",
                 REAL_TO_TEXT(row.WAVELET_STRENGTH), "[-]");
  WRITE_LABELLED("WAVELET CYCLES ...............................", INT_TO_TEXT(row.WAVELET_CYCLES),
                 "[#]");
  WRITE_LABELLED("ADAPTIVE DECAY FACTOR ........................", REAL_TO_TEXT(row.DECAY_FACTOR),
                 "[-]");
}

void write_sweep_heading(std::int32_t sweep, std::int32_t state) {
  WRITE_LINE(sweep_separator());
  WRITE_LABELLED_OF("RESULTS FOR SWEEP OF STATE ..................", INT_TO_TEXT(sweep), state,
                    "[#]");
}

void write_sweep_results(const MatchResult& sweep_result, double EQ_SWEEP, double EQ_BEST) {
  WRITE_FREE();
  WRITE_LABELLED("NORMALIZED MEAN DIFFERENCE - OVERALL ........",
                 REAL_TO_TEXT(sweep_result.DIFF_MEAN_OVERALL), "[%]");
  WRITE_LABELLED("NORMALIZED MEAN DIFFERENCE - TOP 5% .........",
                 REAL_TO_TEXT(sweep_result.DIFF_MEAN_TOP5), "[%]");
  WRITE_LABELLED("NORMALIZED STANDARD DEVIATION ...............",
                 REAL_TO_TEXT(sweep_result.DIFF_STD), "[%]");
  WRITE_LABELLED("EQUIVALENCE DIFFERENCE THIS SWEEP ...........", REAL_TO_TEXT(EQ_SWEEP), "[%]");
  WRITE_LABELLED("BEST-KNOWN EQUIVALENCE DIFFERENCE ...........", REAL_TO_TEXT(EQ_BEST), "[%]");
}

// Everything a trial evaluation needs that stays fixed during Phase 2.
struct Phase2Run {
  std::int32_t N;
  double DT;
  double PGA_TARGET;
  double T_RMS;
  std::span<const double> PERIODS_SPECT;
  std::int32_t NP;
  std::span<const double> SV_TARGET_SPECT;
  std::span<const double> DAMP_RATIOS;
  std::span<double> SV_SCRATCH;
  std::span<double> TMAX_SCRATCH;
  Phase2Workspace& work;
  RunWarnings& warnings;

  double equivalent_difference(std::span<const double> sv) const {
    return MATCH_METRICS(kLeadingDimension, NP, SV_TARGET_SPECT, sv).DIFF_EQUIV;
  }

  // E(alpha): the working motion with the wavelet added at `position` with
  // amplitude alpha*BASE_AMP, conditioned like every motion the program
  // judges (baseline, target PGA), measured by its equivalent difference.
  // The trial motion is left in ACC_TRIAL.
  double evaluate_trial(double alpha, double BASE_AMP, std::int32_t NW, double position) const {
    copy_motion(work.ACC_WORK, work.ACC_TRIAL, N);
    ADD_WAVELET(work.ACC_TRIAL, N, DT, work.WAVELET, NW, position, alpha * BASE_AMP);
    CORRECT_BASELINE(N, work.ACC_TRIAL, DT);
    double unused_pga_before = 0.0;
    double unused_t_pga_before = 0.0;
    WRITE_PGA_WARNING(ADJUST_PGA(N, work.ACC_TRIAL, PGA_TARGET, unused_pga_before,
                                 unused_t_pga_before, DT, T_RMS),
                      warnings);
    primary_spectrum(work.ACC_TRIAL, N, DT, PERIODS_SPECT, NP, DAMP_RATIOS, SV_SCRATCH,
                     TMAX_SCRATCH, warnings);
    return equivalent_difference(SV_SCRATCH);
  }

  // One visit of period d (0-based): three trials of a wavelet tuned to the
  // period, the best of them kept when it beats the working motion.
  void correct_period(std::size_t d, const OptimizationState& row) const {
    double EQ_CURRENT = equivalent_difference(work.SV_WORK);

    const double T = PERIODS_SPECT[d];
    std::int32_t NW = 0;
    bool valid = false;
    GENERATE_WAVELET(DT, static_cast<double>(row.WAVELET_CYCLES) * T, 1.0 / T, work.WAVELET, NW,
                     valid);
    if (!valid) return;

    const std::size_t primary = d * static_cast<std::size_t>(kLeadingDimension);
    const double position = LOCATE_WAVELET_TIME(work.ACC_WORK, N, DT, work.TMAX_WORK[primary],
                                                2.0 * T);

    const double E_ZERO = EQ_CURRENT;
    double ALPHA_BEST = 0.0;
    copy_motion(work.ACC_WORK, work.ACC_TRIAL_BEST, N);

    // The spectral deficit turned into an acceleration: positive where the
    // motion's spectrum lies below the target.
    const double BASE_AMP =
        ((work.ADAPT_FACTOR[d] * row.WAVELET_STRENGTH) * (SV_TARGET_SPECT[d] - work.SV_WORK[primary])) *
        (TWO_PI / T);

    const auto try_factor = [&](double alpha) {
      const double E = evaluate_trial(alpha, BASE_AMP, NW, position);
      if (E < EQ_CURRENT) {
        EQ_CURRENT = E;
        ALPHA_BEST = alpha;
        copy_motion(work.ACC_TRIAL, work.ACC_TRIAL_BEST, N);
      }
      return E;
    };

    // The second trial is judged against the result the first one left.
    const double E_PLUS = try_factor(kTrialFactorPlus);
    const double E_MINUS = try_factor(kTrialFactorMinus);
    try_factor(PARABOLIC_STEP(E_PLUS, E_MINUS, E_ZERO));

    if (std::fabs(ALPHA_BEST) > kNonZeroFactor) {
      copy_motion(work.ACC_TRIAL_BEST, work.ACC_WORK, N);
      primary_spectrum(work.ACC_WORK, N, DT, PERIODS_SPECT, NP, DAMP_RATIOS, work.SV_WORK,
                       work.TMAX_WORK, warnings);
      work.ADAPT_FACTOR[d] = 1.0;
    } else {
      // A period whose corrections keep failing is tried ever more gently.
      work.ADAPT_FACTOR[d] = work.ADAPT_FACTOR[d] * row.DECAY_FACTOR;
    }
  }
};

}  // namespace

Phase2Workspace::Phase2Workspace()
    : ACC_BEST(MAX_ACC_PTS),
      ACC_WORK(MAX_ACC_PTS),
      ACC_TRIAL(MAX_ACC_PTS),
      ACC_TRIAL_BEST(MAX_ACC_PTS),
      SV_WORK(static_cast<std::size_t>(MAX_DAMP_VALS) * MAX_SPECT_PTS, 0.0),
      TMAX_WORK(static_cast<std::size_t>(MAX_DAMP_VALS) * MAX_SPECT_PTS, 0.0),
      ADAPT_FACTOR(MAX_SPECT_PTS, 1.0),
      WAVELET(MAX_WAVELET_PTS) {}

void RESCALE_LEAST_SQUARES(std::span<double> motion, std::int32_t N, double DT,
                           std::span<const double> PERIODS_SPECT, std::int32_t N_PERIODS_SPECT,
                           std::span<const double> SV_TARGET_SPECT,
                           std::span<const double> DAMP_RATIOS, std::span<double> SV_SCRATCH,
                           std::span<double> TMAX_SCRATCH, RunWarnings& warnings) {
  primary_spectrum(motion, N, DT, PERIODS_SPECT, N_PERIODS_SPECT, DAMP_RATIOS, SV_SCRATCH,
                   TMAX_SCRATCH, warnings);

  // The spectrum scales with the motion, so NUM/DEN minimises the sum of
  // squared differences to the target.
  double factor = 1.0;
  if (N_PERIODS_SPECT >= 1) {
    double NUM = 0.0;
    double DEN = 0.0;
    for (std::size_t d = 0; d < samples(N_PERIODS_SPECT); ++d) {
      const double S = SV_SCRATCH[d * static_cast<std::size_t>(kLeadingDimension)];
      NUM += SV_TARGET_SPECT[d] * S;
      DEN += S * S;
    }
    if (DEN > kLeastSquaresDenominator) factor = NUM / DEN;
  }

  for (std::size_t i = 0; i < samples(N); ++i) motion[i] = motion[i] * factor;
  CORRECT_BASELINE(N, motion, DT);
}

void TIME_DOMAIN_ADJUSTMENT(std::span<double> motion, const Phase2Setup& setup,
                            std::span<double> SV_SCRATCH, std::span<double> TMAX_SCRATCH,
                            Phase2Workspace& work, RunWarnings& warnings) {
  const auto& [N_PTS_SIGNAL, DT_SIGNAL, PGA_TARGET, T_RMS, N_PERIODS_SPECT, PERIODS_SPECT,
               SV_TARGET_SPECT, DAMP_RATIOS] = setup.target;
  const std::int32_t MAX_STATES = setup.MAX_STATES;
  const double TD_IMPROVE_THRESHOLD = setup.TD_IMPROVE_THRESHOLD;
  if (MAX_STATES <= 0) {
    WRITE_LINE(skipping_notice());
    return;
  }
  WRITE_LINE(phase_heading());
  FLUSH_REPORT();

  const Phase2Run run{N_PTS_SIGNAL, DT_SIGNAL,       PGA_TARGET,  T_RMS,        PERIODS_SPECT,
                      N_PERIODS_SPECT, SV_TARGET_SPECT, DAMP_RATIOS, SV_SCRATCH, TMAX_SCRATCH,
                      work,            warnings};
  const std::int32_t N = N_PTS_SIGNAL;
  const std::size_t NP = samples(N_PERIODS_SPECT);

  copy_motion(motion, work.ACC_BEST, N);
  primary_spectrum(work.ACC_BEST, N, DT_SIGNAL, PERIODS_SPECT, N_PERIODS_SPECT, DAMP_RATIOS,
                   SV_SCRATCH, TMAX_SCRATCH, warnings);
  double EQ_BEST = run.equivalent_difference(SV_SCRATCH);

  const std::int32_t last_state = std::min(MAX_STATES, kMaxStates);
  for (std::int32_t STATE = 1; STATE <= last_state; ++STATE) {
    const OptimizationState& row = kStateTable[STATE - 1];
    write_state_header(STATE, row);
    FLUSH_REPORT();

    std::fill_n(work.ADAPT_FACTOR.begin(), NP, 1.0);

    for (std::int32_t SWEEP = 1; SWEEP <= kMaxSweepsPerState; ++SWEEP) {
      // Every sweep restarts from the best motion known, so a sweep that does
      // not improve is thrown away whole, its rescale included.
      const double EQ_START = EQ_BEST;
      copy_motion(work.ACC_BEST, work.ACC_WORK, N);
      RESCALE_LEAST_SQUARES(work.ACC_WORK, N, DT_SIGNAL, PERIODS_SPECT, N_PERIODS_SPECT,
                            SV_TARGET_SPECT, DAMP_RATIOS, SV_SCRATCH, TMAX_SCRATCH, warnings);
      primary_spectrum(work.ACC_WORK, N, DT_SIGNAL, PERIODS_SPECT, N_PERIODS_SPECT, DAMP_RATIOS,
                       work.SV_WORK, work.TMAX_WORK, warnings);

      // Shortest period first; each accepted correction is the starting point
      // of the next period's trials.
      for (std::size_t d = 0; d < NP; ++d) run.correct_period(d, row);

      const MatchResult sweep_result =
          MATCH_METRICS(kLeadingDimension, N_PERIODS_SPECT, SV_TARGET_SPECT, work.SV_WORK);
      const double EQ_SWEEP = sweep_result.DIFF_EQUIV;
      write_sweep_heading(SWEEP, STATE);

      const double IMPROVEMENT = EQ_START - EQ_SWEEP;
      if (IMPROVEMENT > 0.0) {
        EQ_BEST = EQ_SWEEP;
        copy_motion(work.ACC_WORK, work.ACC_BEST, N);
      }

      write_sweep_results(sweep_result, EQ_SWEEP, EQ_BEST);
      FLUSH_REPORT();

      if (IMPROVEMENT < TD_IMPROVE_THRESHOLD) break;
    }
  }

  copy_motion(work.ACC_BEST, motion, N);
}

}  // namespace synthoseis
