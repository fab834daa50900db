#include "synthesis/phase1.h"

#include <algorithm>
#include <string_view>

#include "conditioning/baseline.h"
#include "conditioning/pga.h"
#include "base/capacities.h"
#include "report/free_format.h"
#include "report/layout.h"
#include "report/report_stream.h"
#include "report/value_text.h"
#include "spectrum/response_spectrum.h"
#include "spectrum/spectrum_warnings.h"
#include "synthesis/frequency_grid.h"
#include "synthesis/psdf.h"
#include "synthesis/update_psdf.h"

namespace synthoseis {

namespace {


// The best iteration of the motion being refined.
struct MotionBest {
  std::int32_t ITER_BEST_MOTION = 0;
  MatchResult RESULT_BEST_MOTION{BIG_DIFF, BIG_DIFF, BIG_DIFF, BIG_DIFF};
  double PGA_BEFORE_BEST_MOTION = 0;
  double T_PGA_BEFORE_BEST_MOTION = 0;
};

void copy_record(std::int32_t n, std::span<const double> from, std::span<double> to) {
  std::copy_n(from.begin(), n, to.begin());
}

// One iteration: synthesis with the current content, envelope, baseline
// correction, scaling to the target PGA, response spectrum, fit and PSDF
// correction; the motion's best iteration is replaced only by a strictly
// better fit (the first iteration is always taken).
void run_iteration(const Phase1Setup& setup, Phase1Storage& storage, std::int32_t ITER_NO,
                   MotionBest& best, RunWarnings& warnings) {
  const std::int32_t n_spect = setup.target.N_PERIODS_SPECT;
  const std::int32_t n_freq = setup.N_FREQ_PTS_ACTUAL;
  const std::int32_t n_acc = setup.target.N_PTS_SIGNAL;

  if (ITER_NO >= 2) {
    copy_record(n_spect, storage.PSDF_UPDATED, storage.PSDF_CURRENT);
    // A corrected PSDF is discretised as steps around each spectrum frequency.
    REBUILD_PSDF_CONTENT(n_freq, setup.OMEGA_SYNTH, n_spect, setup.OMEGA_SPECT,
                         storage.PSDF_CURRENT, PSDF_NEAREST, storage.PSDF_CONTENT);
  }
  FORM_AMP2_SYNTH(n_freq, storage.PSDF_CONTENT, setup.DOMEGA_SYNTH, storage.AMP2_SYNTH);
  SYNTHESIZE_MOTION(n_acc, n_freq, storage.ACC_SYNTH, storage.AMP2_SYNTH, setup.OMEGA_SYNTH,
                    storage.PHASE_SYNTH, setup.target.DT_SIGNAL);
  APPLY_ENVELOPE(n_acc, storage.ACC_SYNTH, setup.target.DT_SIGNAL, setup.envelope);
  CORRECT_BASELINE(n_acc, storage.ACC_SYNTH, setup.target.DT_SIGNAL);
  WRITE_PGA_WARNING(ADJUST_PGA(n_acc, storage.ACC_SYNTH, setup.target.PGA_TARGET, storage.PGA_BEFORE,
                               storage.T_PGA_BEFORE, setup.target.DT_SIGNAL, setup.target.T_RMS),
                    warnings);
  WRITE_SPECT_WARNING(SPECT(MAX_DAMP_VALS, storage.SV_SPECT, storage.TIME_MAX_SPECT,
                            storage.PFA_MAX, storage.PFA_PERIOD, storage.ACC_SYNTH, n_acc,
                            setup.target.DT_SIGNAL, setup.target.PERIODS_SPECT, n_spect, setup.target.DAMP_RATIOS,
                            PRIMARY_DAMPING_ONLY),
                      warnings);
  const MatchResult result =
      MATCH_METRICS(MAX_DAMP_VALS, n_spect, setup.target.SV_TARGET_SPECT, storage.SV_SPECT);
  // Runs in the last iteration too; that correction is not used.
  UPDATE_PSDF(MAX_DAMP_VALS, n_spect, setup.OMEGA_SPECT, setup.target.SV_TARGET_SPECT, storage.SV_SPECT,
              storage.PSDF_CURRENT, storage.PSDF_UPDATED);

  // A fit that is not a number never compares better.
  if (best.RESULT_BEST_MOTION.DIFF_EQUIV > result.DIFF_EQUIV || ITER_NO == 1) {
    copy_record(n_acc, storage.ACC_SYNTH, storage.ACC_BEST_MOTION);
    best.ITER_BEST_MOTION = ITER_NO;
    best.RESULT_BEST_MOTION = result;
    best.PGA_BEFORE_BEST_MOTION = storage.PGA_BEFORE;
    best.T_PGA_BEFORE_BEST_MOTION = storage.T_PGA_BEFORE;
  }
}

// What a motion summary and the Phase 1 summary share: the motion, its
// kept iteration and seed, then three of its statistics. The labels of the
// motion and of the overall mean are each summary's own.
void write_summary_lines(const LayoutTemplate& separator, std::string_view motion_label,
                         std::int32_t motion, std::int32_t iteration, std::int32_t seed,
                         std::string_view overall_label, const MatchResult& result) {
  WRITE_LINE(separator);
  WRITE_LABELLED(motion_label, INT_TO_TEXT(motion), "[#]");
  WRITE_LABELLED("SELECTED FROM ITERATION CYCLE ...............", INT_TO_TEXT(iteration), "[#]");
  WRITE_LABELLED("USING INITIAL SEED ..........................", INT_TO_TEXT(seed), "[#]");
  WRITE_FREE();
  WRITE_LABELLED(overall_label, REAL_TO_TEXT(result.DIFF_MEAN_OVERALL), "[%]");
  WRITE_LABELLED("NORMALIZED MEAN DIFFERENCE - TOP 5% .........",
                 REAL_TO_TEXT(result.DIFF_MEAN_TOP5), "[%]");
  WRITE_LABELLED("NORMALIZED STANDARD DEVIATION ...............", REAL_TO_TEXT(result.DIFF_STD),
                 "[%]");
}

void write_motion_summary(std::int32_t MOTION_NO, std::int32_t SEED_MOTION, const MotionBest& best,
                          double EQUIV_BEST_PHASE1) {
  static const LayoutTemplate separator("(/, 1X,40('= '), /)");
  const MatchResult& result = best.RESULT_BEST_MOTION;
  write_summary_lines(separator, "RESULTS FOR GENERATED GROUND MOTION .........", MOTION_NO,
                      best.ITER_BEST_MOTION, SEED_MOTION,
                      "NORMALIZED MEAN DIFFERENCE - OVERALL ........", result);
  WRITE_LABELLED("SELECTED EQUIVALENT DIFFERENCE THIS MOTION ..",
                 REAL_TO_TEXT(result.DIFF_EQUIV), "[%]");
  WRITE_LABELLED("BEST-KNOWN EQUIVALENCE DIFFERENCE ...........", REAL_TO_TEXT(EQUIV_BEST_PHASE1),
                 "[%]");
}

void write_phase1_summary(const Phase1Result& phase1) {
  static const LayoutTemplate separator("(/, 1X,80('='), /)");
  write_summary_lines(separator, "RESULTS FOR BEST MOTION (PHASE 1) ...........",
                      phase1.MOTION_BEST, phase1.ITER_BEST_PHASE1, phase1.SEED_BEST,
                      "NORMALIZED MEAN DIFFERENCE - OVEALL .........", phase1.RESULT_BEST_PHASE1);
  WRITE_LABELLED("EQUIVALENT DIFFERENCE (BEST OF PHASE 1) .....",
                 REAL_TO_TEXT(phase1.EQUIV_BEST_PHASE1), "[%]");
}

}  // namespace

namespace {

// A zero-page array of n elements; only a fill other than zero writes it.
ZeroedArray<double> filled_array(std::size_t n, double fill) {
  ZeroedArray<double> array(n);
  if (fill != 0.0) std::fill(array.begin(), array.end(), fill);
  return array;
}

}  // namespace

Phase1Storage::Phase1Storage(double fill)
    : PSDF_CURRENT(MAX_SPECT_PTS, fill),
      PSDF_UPDATED(MAX_SPECT_PTS, fill),
      PSDF_CONTENT(filled_array(kGridPoints, fill)),
      AMP2_SYNTH(filled_array(kGridPoints, fill)),
      PHASE_SYNTH(filled_array(kGridPoints, fill)),
      ACC_SYNTH(filled_array(MAX_ACC_PTS, fill)),
      ACC_BEST_MOTION(filled_array(MAX_ACC_PTS, fill)),
      ACC_BEST_PHASE1(filled_array(MAX_ACC_PTS, fill)),
      SV_SPECT(kSpectrumCells, fill),
      TIME_MAX_SPECT(kSpectrumCells, fill) {}

Phase1Result RUN_PHASE1(const Phase1Setup& setup, Phase1Storage& storage,
                        RandomGenerator& generator, std::int32_t& RANDOM_SEED, RunWarnings& warnings) {
  static const LayoutTemplate heading(
      "(/,80('*'),/,T5,'PHASE 1: GENERATION OF SEISMIC MOTIONS WITH FREQUENCY DOMAIN "
      "OPTIMIZATION',/,80('*'))");
  WRITE_LINE(heading);

  Phase1Result phase1;
  phase1.EQUIV_BEST_PHASE1 = BIG_DIFF;

  for (std::int32_t MOTION_NO = 1; MOTION_NO <= setup.N_MOTIONS; ++MOTION_NO) {
    // Each motion's phases depend only on its seed; the draw after them
    // gives the next motion's seed.
    const std::int32_t SEED_MOTION = RANDOM_SEED;
    GENERATE_PHASES(generator, SEED_MOTION, setup.N_FREQ_PTS_ACTUAL, storage.PHASE_SYNTH);
    RANDOM_SEED = NEXT_SEED(generator);

    MotionBest best;
    for (std::int32_t ITER_NO = 1; ITER_NO <= setup.N_ITER_MATCH; ++ITER_NO) {
      run_iteration(setup, storage, ITER_NO, best, warnings);
    }

    const double EQUIV_BEST_MOTION = best.RESULT_BEST_MOTION.DIFF_EQUIV;
    if (phase1.EQUIV_BEST_PHASE1 > EQUIV_BEST_MOTION || MOTION_NO == 1) {
      phase1.EQUIV_BEST_PHASE1 = EQUIV_BEST_MOTION;
      phase1.MOTION_BEST = MOTION_NO;
      phase1.ITER_BEST_PHASE1 = best.ITER_BEST_MOTION;
      phase1.SEED_BEST = SEED_MOTION;
      phase1.RESULT_BEST_PHASE1 = best.RESULT_BEST_MOTION;
      copy_record(setup.target.N_PTS_SIGNAL, storage.ACC_BEST_MOTION, storage.ACC_BEST_PHASE1);
      phase1.PGA_BEFORE_PHASE1 = best.PGA_BEFORE_BEST_MOTION;
      phase1.T_PGA_BEFORE_PHASE1 = best.T_PGA_BEFORE_BEST_MOTION;
    }

    write_motion_summary(MOTION_NO, SEED_MOTION, best, phase1.EQUIV_BEST_PHASE1);
    FLUSH_REPORT();

    // Every motion starts again from the initial PSDF and its linear
    // discretisation.
    if (MOTION_NO < setup.N_MOTIONS) {
      copy_record(setup.target.N_PERIODS_SPECT, setup.PSDF_INITIAL, storage.PSDF_CURRENT);
      REBUILD_PSDF_CONTENT(setup.N_FREQ_PTS_ACTUAL, setup.OMEGA_SYNTH, setup.target.N_PERIODS_SPECT,
                           setup.OMEGA_SPECT, setup.PSDF_INITIAL, PSDF_LINEAR,
                           storage.PSDF_CONTENT);
    }
  }

  if (phase1.MOTION_BEST >= 1) {
    write_phase1_summary(phase1);
    FLUSH_REPORT();
  }
  return phase1;
}

}  // namespace synthoseis
