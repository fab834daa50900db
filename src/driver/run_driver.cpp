/*
 * Drives a run from the deck to the closing line of the report, with one RunState carrying
 * everything between the steps. PREPARE_RUN reads and checks the deck and lays out the periods;
 * then either SYNTHESIZE_AND_REPORT creates a motion or ADJUST_GIVEN_MOTION_AND_REPORT takes one
 * from its caller. On both paths the motion is held in arrays.ACC_BEST_PHASE1, which the
 * adjustment, the final evaluation and the report take in turn. The steps read what earlier ones
 * left in the state, so their order matters.
 */
#include "driver/run_driver.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

#include <istream>
#include <memory>

#include "adjustment/phase2.h"
#include "driver/deck_reader.h"
#include "driver/input_stage.h"
#include "driver/run_end.h"
#include "driver/run_state.h"
#include "driver/standard_input.h"
#include "base/constants.h"
#include "base/float_flags.h"
#include "base/stop.h"
#include "base/worker_pool.h"
#include "report/layout.h"
#include "report/report_stream.h"
#include "report/value_text.h"
#include "results/final_measures.h"
#include "results/intensity.h"
#include "results/resample.h"
#include "results/results_report.h"
#include "spectrum/fast/spect_fast.h"
#include "spectrum/fast/spect_threads.h"
#include "spectrum/log_interp.h"
#include "spectrum/response_spectrum.h"
#include "spectrum/spectrum_warnings.h"
#include "synthesis/psdf.h"

namespace synthoseis {

// Runs after the target stage, because N_PTS_TARG_DENSE is not known earlier, and before the
// period arrays are filled by count. A count equal to its capacity passes.
void CHECK_CAPACITIES(const RunState& run) {
  const DeckValues& deck = run.deck;
  if (deck.N_PTS_SIGNAL > MAX_ACC_PTS) STOP("MAX_ACC_PTS OUT OF MEMORY");
  if (deck.N_PERIODS_SPECT > MAX_SPECT_PTS) STOP("MAX_SPECT_PTS OUT OF MEMORY");
  if (deck.N_PTS_TARGET_SPECT > MAX_USER_TARG_PTS) STOP("MAX_USER_TARG_PTS OUT OF MEMORY");
  if (run.N_PTS_TARG_DENSE > MAX_DENSE_TARG_PTS) STOP("MAX_DENSE_TARG_PTS OUT OF MEMORY");
  if (deck.N_DAMP_RATIOS > MAX_DAMP_VALS) STOP("MAX_DAMP_VALS OUT OF MEMORY");
}

void LAY_OUT_SPECTRUM_PERIODS(RunState& run) {
  const DeckValues& deck = run.deck;
  const std::int32_t n = deck.N_PERIODS_SPECT;
  // The bounds must already be narrowed to the working target, as the target is interpolated at
  // these periods below.
  LOGSPACE(deck.T_TARGET_MIN, deck.T_TARGET_MAX, run.PERIODS_SPECT, n);
  // PSDF index k and period index n + 1 - k describe the same frequency.
  for (std::int32_t i = 1; i <= n; ++i) {
    // FREQ_SPECT keeps the order of the periods, while OMEGA_SPECT is filled from its far end so
    // that it rises. With n = 3 and periods 0.1, 1 and 10 s, the first pass stores 62.8 rad/s in
    // OMEGA_SPECT[2] and the last 0.628 in OMEGA_SPECT[0].
    run.FREQ_SPECT[i - 1] = 1.0 / run.PERIODS_SPECT[i - 1];
    run.OMEGA_SPECT[n - i] = TWO_PI / run.PERIODS_SPECT[i - 1];
  }
  INTERPOLATE_LOG_LOG_REPORTED(run.N_PTS_TARG_DENSE, n, run.PERIOD_TARG_DENSE, run.SV_TARG_DENSE,
                               run.PERIODS_SPECT, run.SV_TARGET_SPECT, run.warnings);
}

int RUN_THREADS(const RunState& run) {
  // Bookkeeping, none of the run's arithmetic: its flags are dropped.
  const SeparateFlags bookkeeping;
  const DeckValues& deck = run.deck;
  // A negative count would turn into a huge size when cast, so it is raised to zero and gives an
  // empty span. The periods must have been laid out before this is called.
  const std::span<const double> periods(run.PERIODS_SPECT.data(),
                                        static_cast<std::size_t>(std::max(deck.N_PERIODS_SPECT, 0)));
  return run_thread_count(
      spect_call_shape(deck.N_PTS_SIGNAL, deck.DT_SIGNAL, periods, spect_lane_width()),
      WorkerPool::kMaxThreads);
}

double PRIMARY_DAMPING(const DeckValues& deck) {
  const double ratio = deck.DAMP_RATIOS[0];
  // Written as a negated comparison so that NaN is refused along with zero and negative ratios.
  if (!(ratio > 0.0)) STOP("ERROR: PRIMARY DAMPING MUST BE > 0");
  return ratio;
}

namespace {

void write_psdf_properties(const RunState& run) {
  WRITE_LINE("(/, T6, 'PROPERTIES OF THE INITIAL THEORETICAL PSDF:')");
  // WC is an angular frequency; dividing by two pi gives hertz, so 12.57 rad/s is shown as 2 Hz.
  WRITE_LABELLED("PSDF_INITIAL CENTRAL ANGULAR FREQUENCY (f) ..", REAL_TO_TEXT(run.WC / TWO_PI),
                 "[Hz]");
  WRITE_LABELLED("PSDF_INITIAL CENTRAL ANGULAR FREQUENCY (WC) .", REAL_TO_TEXT(run.WC), "[rad/s]");
  WRITE_LABELLED("PSDF_INITIAL DISPERSION PARAMETER (Q) .......", REAL_TO_TEXT(run.Q), "[-]");
  WRITE_LABELLED("PSDF_INITIAL STD. DEV. OF ACCELERATIONS .....",
                 REAL_TO_TEXT(std::sqrt(run.VAR_ACC_PSDF)), run.deck.UNIT_ACC);
}

void write_content_properties(const RunState& run) {
  const FrequencyGridSummary& grid = run.grid;
  WRITE_LINE("(/, T6, 'PROPERTIES OF THE DISCRETIZED CONTENT FOR SYNTHESIS:')");
  WRITE_LABELLED("TOTAL POWER (INTEGRAL OF PSDF_CONTENT) ......",
                 REAL_TO_TEXT(grid.TOTAL_POWER_CONTENT), run.deck.UNIT_POWER);
  WRITE_LABELLED("ROOT-MEAN-SQUARE FREQUENCY ..................",
                 REAL_TO_TEXT(grid.OMEGA_RMS / TWO_PI), "[Hz]");
  WRITE_LABELLED("ROOT-MEAN-SQUARE CIRCULAR FREQUENCY .........", REAL_TO_TEXT(grid.OMEGA_RMS),
                 "[rad/s]");
  WRITE_LABELLED("PERIOD CORRESPONDING TO RMS FREQUENCY .......", REAL_TO_TEXT(grid.T_RMS), "[s]");
  WRITE_LABELLED("NUMBER OF FREQUENCIES FOR SYNTHESIS .........",
                 INT_TO_TEXT(grid.N_FREQ_PTS_ACTUAL), "[#]");
}

// Rows from the longest period to the shortest.
void write_initial_psdf_table(const RunState& run) {
  const std::int32_t n = run.deck.N_PERIODS_SPECT;
  WRITE_LINE(
      "(/, T7,'COMPUTED INITIAL ACCELERATION POWER SPECTRAL DENSITY (PSDF_INITIAL):',/,"
      "           T6,'#', T11, 'PERIOD', T25, 'FREQUENCY', T40, 'PSDF VALUE')");
  WRITE_LINE("(T13, '[s]', T28, '[Hz]', T41, A)", {run.deck.UNIT_POWER});
  // Static, so the layout is built once, on the first call, and not again for each row.
  static const LayoutTemplate row("(T3, I4, T8,F10.5, T22,F10.2, T37,G15.5)");
  for (std::int32_t i = 1; i <= n; ++i) {
    // PSDF_INITIAL follows the rising order of OMEGA_SPECT, the other two arrays the rising order
    // of the periods, hence the mirrored index. With n = 3, row 1 pairs PSDF_INITIAL[0] with
    // PERIODS_SPECT[2].
    WRITE_LINE(row, {i, run.PERIODS_SPECT[n - i], run.FREQ_SPECT[n - i], run.PSDF_INITIAL[i - 1]});
  }
}

// The initial PSDF from the target, the envelope values, the synthesis grid
// and their report sections.
void derive_initial_psdf_and_grid(RunState& run) {
  DeckValues& deck = run.deck;
  // The mean of the duration and the plateau: 20 s with a 10 s plateau gives 15 s. Without an
  // envelope ECHO_INPUT has set the plateau to the duration, so the whole record counts.
  run.DURATION_STRONG_MOTION = (deck.DURATION_SIGNAL + deck.ENV_PLATEAU_TIME) * 0.5;
  run.PRIMARY_DAMP_RATIO = PRIMARY_DAMPING(deck);
  // Supplies PSDF_INITIAL, which the steps below start from, and VAR_ACC_PSDF, WC and Q, which the
  // report shows.
  COMPUTE_PSDF_FROM_SV(deck.N_PERIODS_SPECT, run.OMEGA_SPECT, run.PSDF_INITIAL, run.SV_TARGET_SPECT,
                       run.DURATION_STRONG_MOTION, run.PRIMARY_DAMP_RATIO, run.VAR_ACC_PSDF, run.WC,
                       run.Q);
  run.envelope = COMPLETE_ENVELOPE(deck.ENV_TYPE, deck.DURATION_SIGNAL, deck.ENV_RISE_TIME,
                                   deck.ENV_PLATEAU_TIME, deck.PARAM_A0_EXP, deck.PARAM_ALPHA_EXP,
                                   deck.PARAM_BETA_EXP, deck.PARAM_POWER_RISE);
  run.arrays.PSDF_CURRENT = run.PSDF_INITIAL;
  // The summary returned here is needed later: match_target takes T_RMS from it and run_phase1 the
  // number of synthesis frequencies.
  run.grid = BUILD_FREQUENCY_GRID(deck.OMEGA_CONT_MIN, deck.OMEGA_CONT_MAX, deck.REL_FREQ_INC,
                                  deck.N_PERIODS_SPECT, run.OMEGA_SPECT, run.PSDF_INITIAL,
                                  run.OMEGA_SYNTH, run.DOMEGA_SYNTH, run.arrays.PSDF_CONTENT);
  WRITE_GRID_WARNING(run.grid, run.warnings);
  write_psdf_properties(run);
  write_content_properties(run);
  write_initial_psdf_table(run);
  FLUSH_REPORT();
}

// The target both phases match, from the run-wide state.
MatchTarget match_target(const RunState& run) {
  // Both phases get their target from this one place, so a change here reaches both. The frequency
  // grid must have been built first, for T_RMS.
  const DeckValues& deck = run.deck;
  MatchTarget target;
  target.N_PTS_SIGNAL = deck.N_PTS_SIGNAL;
  target.DT_SIGNAL = deck.DT_SIGNAL;
  target.PGA_TARGET = deck.PGA_TARGET;
  target.T_RMS = run.grid.T_RMS;
  target.N_PERIODS_SPECT = deck.N_PERIODS_SPECT;
  target.PERIODS_SPECT = run.PERIODS_SPECT;
  target.SV_TARGET_SPECT = run.SV_TARGET_SPECT;
  target.DAMP_RATIOS = deck.DAMP_RATIOS;
  return target;
}

void run_phase1(RunState& run) {
  const DeckValues& deck = run.deck;
  // The members are initialized by position, so this list must stay in the order in which
  // Phase1Setup declares them.
  const Phase1Setup setup{deck.N_MOTIONS,  deck.N_ITER_MATCH, match_target(run),
                          run.OMEGA_SPECT, run.PSDF_INITIAL,  run.grid.N_FREQ_PTS_ACTUAL,
                          run.OMEGA_SYNTH, run.DOMEGA_SYNTH,  run.envelope};
  run.phase1 = RUN_PHASE1(setup, run.arrays, run.random, run.deck.RANDOM_SEED, run.warnings);
}

void run_phase2(RunState& run) {
  const DeckValues& deck = run.deck;
  // The measures reached so far are kept under their own names before the adjustment, so that the
  // report can show them beside the final ones.
  run.RESULT_AFTER_PHASE1 = run.phase1.RESULT_BEST_PHASE1;
  run.EQUIV_AFTER_PHASE1 = run.phase1.EQUIV_BEST_PHASE1;
  Phase2Setup setup;
  setup.target = match_target(run);
  setup.MAX_STATES = deck.MAX_STATES;
  setup.TD_IMPROVE_THRESHOLD = deck.TD_IMPROVE_THRESHOLD;
  TIME_DOMAIN_ADJUSTMENT(run.arrays.ACC_BEST_PHASE1, setup, run.arrays.SV_SPECT,
                         run.arrays.TIME_MAX_SPECT, run.phase2, run.warnings);
}

UnitLabels unit_labels(const DeckValues& deck) {
  return UnitLabels{deck.UNIT_DISP, deck.UNIT_VEL, deck.UNIT_ACC, deck.UNIT_ARIAS};
}

// The final motion's spectrum at every damping ratio, its Housner
// intensity and its fit to the target.
void evaluate_final_motion_values(RunState& run) {
  const DeckValues& deck = run.deck;
  Phase1Storage& arrays = run.arrays;
  // The spectrum is computed afresh for the final motion at the N_DAMP_RATIOS ratios of the deck,
  // into the same arrays the adjustment was given. The intensity and the fit below both read
  // SV_SPECT, so they must follow.
  WRITE_SPECT_WARNING(SPECT(MAX_DAMP_VALS, arrays.SV_SPECT, arrays.TIME_MAX_SPECT, arrays.PFA_MAX,
                            arrays.PFA_PERIOD, arrays.ACC_BEST_PHASE1, deck.N_PTS_SIGNAL,
                            deck.DT_SIGNAL, run.PERIODS_SPECT, deck.N_PERIODS_SPECT,
                            deck.DAMP_RATIOS, deck.N_DAMP_RATIOS),
                      run.warnings);
  WRITE_EXTRAPOLATION_WARNING(HOUSNER_INTENSITY(deck.N_PERIODS_SPECT, run.PERIODS_SPECT,
                                                MAX_DAMP_VALS, arrays.SV_SPECT, 1, run.HI),
                              run.warnings);
  run.RESULT_FINAL = MATCH_METRICS(MAX_DAMP_VALS, deck.N_PERIODS_SPECT, run.SV_TARGET_SPECT,
                                   arrays.SV_SPECT);
}

// The same, and the section of the overall best motion.
void evaluate_final_motion(RunState& run) {
  const DeckValues& deck = run.deck;
  // Must come first, because RESULT_FINAL is taken into the section below.
  evaluate_final_motion_values(run);
  OverallBestSection section;
  section.MOTION_BEST = run.phase1.MOTION_BEST;
  section.ITER_BEST_PHASE1 = run.phase1.ITER_BEST_PHASE1;
  section.SEED_BEST = run.phase1.SEED_BEST;
  section.RESULT_AFTER_PHASE1 = run.RESULT_AFTER_PHASE1;
  section.EQUIV_AFTER_PHASE1 = run.EQUIV_AFTER_PHASE1;
  // run_phase2 is called even when no states are asked for, so the section decides from MAX_STATES
  // whether an adjustment is reported.
  section.time_domain_adjustment_ran = deck.MAX_STATES >= 1;
  section.RESULT_FINAL = run.RESULT_FINAL;
  WRITE_OVERALL_BEST(section);
}

// Peak values, intensity measures, Husid plot, spectrum tables and the
// time history of the final motion.
void report_final_motion(RunState& run) {
  const DeckValues& deck = run.deck;
  const Phase1Storage& arrays = run.arrays;
  const std::int32_t n = deck.N_PTS_SIGNAL;
  // Also fills VEL, DISP and HUSID, which the Husid plot and the time history below write out.
  const FinalMeasures measured = MEASURE_FINAL_MOTION(n, arrays.ACC_BEST_PHASE1, deck.DT_SIGNAL, deck.GRAV_ACCEL,
                                                      run.VEL, run.DISP, run.HUSID);
  run.peaks = measured.peaks;
  run.ARIAS_I = measured.ARIAS_I;
  run.D5_95 = measured.D5_95;
  run.CAV = measured.CAV;

  // Gathers values from three sources: the measures just taken, the peaks before matching held in
  // run.phase1, and the PFA values and HI left by evaluate_final_motion_values, which must have
  // run before.
  MeasuresBlock block;
  block.peaks = run.peaks;
  block.PGA_BEFORE_PHASE1 = run.phase1.PGA_BEFORE_PHASE1;
  block.T_PGA_BEFORE_PHASE1 = run.phase1.T_PGA_BEFORE_PHASE1;
  block.PFA_MAX = arrays.PFA_MAX;
  block.PFA_PERIOD = arrays.PFA_PERIOD;
  block.ARIAS_I = run.ARIAS_I;
  block.CAV = run.CAV;
  block.HI = run.HI;
  block.D5_95 = run.D5_95;
  const UnitLabels units = unit_labels(deck);
  WRITE_MEASURES(block, units);

  WRITE_HUSID_PLOT(n, deck.DT_SIGNAL, run.HUSID);
  // The tables have N_TABLE_PTS rows however many periods the spectrum was computed at, so the
  // spectrum and its target are first resampled to the table's periods.
  RESAMPLE_SPECTRUM_TABLE(deck.T_TARGET_MIN, deck.T_TARGET_MAX, deck.N_PERIODS_SPECT,
                          run.PERIODS_SPECT, MAX_DAMP_VALS, arrays.SV_SPECT, arrays.TIME_MAX_SPECT,
                          run.SV_TARGET_SPECT, deck.N_DAMP_RATIOS, N_TABLE_PTS, run.PERIOD_TABLE,
                          run.SV_TABLE, run.TIME_MAX_TABLE, run.SV_TARGET_TABLE, run.warnings);
  WRITE_SPECTRUM_TABLES(deck.N_DAMP_RATIOS, deck.DAMP_RATIOS, N_TABLE_PTS, run.PERIOD_TABLE,
                        run.SV_TARGET_TABLE, MAX_DAMP_VALS, run.SV_TABLE, run.TIME_MAX_TABLE,
                        units);
  WRITE_TIME_HISTORY(n, deck.DT_SIGNAL, deck.DURATION_SIGNAL, run.DISP, run.VEL,
                     arrays.ACC_BEST_PHASE1, units);
}

void write_closing_line() {
  WRITE_LINE("(/, 80('*'))");
  FLUSH_REPORT();
}

}  // namespace

void PREPARE_RUN(std::istream& deck_input, RunState& run, const std::function<void()>& after_stage) {
  auto stage_done = [&after_stage] {
    // Calling an empty std::function throws, so a caller without a hook is let through here.
    if (after_stage) after_stage();
  };
  // Everything the run needs on its own thread is set aside before the
  // report begins.
  reserve_spect_storage();
  READ_INPUT_DECK(deck_input, run.deck, &run.deck_layout);
  stage_done();
  ECHO_INPUT(run);
  stage_done();
  PREPARE_TARGET_SPECTRUM(run);
  stage_done();
  // Stands between the target stage, which sets the dense point count, and the period layout,
  // which writes N_PERIODS_SPECT elements into its arrays.
  CHECK_CAPACITIES(run);
  LAY_OUT_SPECTRUM_PERIODS(run);
  stage_done();
}

void SYNTHESIZE_AND_REPORT(RunState& run) {
  // The threads the run's work pays for on the processors free now, or
  // those SYNTHOSEIS_THREADS asks for.
  ThreadBudget budget(RUN_THREADS(run));
  // Declared after the budget it points to, so it is destroyed first, and it stays in force until
  // the closing line is written.
  const BudgetScope scope(&budget);
  derive_initial_psdf_and_grid(run);
  run_phase1(run);
  // Without a best motion there is nothing to adjust or measure, and the report goes straight to
  // its closing line.
  if (run.phase1.MOTION_BEST >= 1) {
    run_phase2(run);
    evaluate_final_motion(run);
    report_final_motion(run);
  }
  write_closing_line();
}

void ADJUST_GIVEN_MOTION_AND_REPORT(RunState& run, const GivenMotion& motion) {
  // Without an adjustment the initial PSDF and the grid are not needed, so their report sections
  // and the check of the primary damping are left out as well.
  if (motion.adjust) derive_initial_psdf_and_grid(run);
  // The seed has to leave the motion in arrays.ACC_BEST_PHASE1 and its measures in run.phase1,
  // since the steps below read them as if Phase 1 had run.
  motion.seed(run);
  if (motion.adjust) {
    run_phase2(run);
  } else {
    // The same two values run_phase2 saves, so the summary finds them on either path.
    run.RESULT_AFTER_PHASE1 = run.phase1.RESULT_BEST_PHASE1;
    run.EQUIV_AFTER_PHASE1 = run.phase1.EQUIV_BEST_PHASE1;
  }
  // The variant without the overall best section: the caller's summary takes that place, and it
  // runs after the final values are known.
  evaluate_final_motion_values(run);
  motion.summary(run);
  report_final_motion(run);
  write_closing_line();
}

void RUN_SEQUENCE(std::istream& deck_input, RunState& run) {
  PREPARE_RUN(deck_input, run);
  SYNTHESIZE_AND_REPORT(run);
}

int RUN_PROGRAM() {
  // Declared before the stream that reads through it, so that it outlives the stream.
  DescriptorInput standard_input(STDIN_FILENO);
  std::istream deck_input(&standard_input);
  // A failed read reaches the deck reader, which names it and its line.
  deck_input.exceptions(std::ios::badbit);
  return run_to_exit_status([&] {
    // Allocated inside the callback, so that a failure to get the memory is also raised within
    // run_to_exit_status.
    auto run = std::make_unique<RunState>();
    RUN_SEQUENCE(deck_input, *run);
  });
}

}  // namespace synthoseis
