#include "adjustment/phase2.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <thread>

#include "adjustment/wavelet.h"
#include "base/float_flags.h"
#include "base/helper_storage.h"
#include "base/sharing_record.h"
#include "base/worker_pool.h"
#include "conditioning/baseline.h"
#include "conditioning/pga.h"
#include "base/capacities.h"
#include "base/constants.h"
#include "report/free_format.h"
#include "report/layout.h"
#include "report/report_stream.h"
#include "report/value_text.h"
#include "spectrum/fast/spect_fast.h"
#include "spectrum/fast/spect_threads.h"
#include "spectrum/response_spectrum.h"
#include "spectrum/spectrum_warnings.h"
#include "synthesis/match_metrics.h"

namespace synthoseis {

namespace {

// Every Phase 2 spectrum is of the primary damping alone, stored in arrays
// shaped like SV_SPECT.
constexpr std::int32_t kLeadingDimension = MAX_DAMP_VALS;

// Must match the rows of kStateTable: a larger value would leave zero-filled rows that the state
// loop would still run.
constexpr std::int32_t kMaxStates = 5;
// Upper bound on a state that keeps improving by at least the threshold; otherwise the threshold
// test ends it sooner.
constexpr std::int32_t kMaxSweepsPerState = 500;
// The two fixed trials lie at equal distances either side of zero. PARABOLIC_STEP receives only
// the three differences, not these factors, so check it before changing them.
constexpr double kTrialFactorPlus = 1.25;
constexpr double kTrialFactorMinus = -1.25;
constexpr double kNonZeroFactor = 1.0e-9;
constexpr double kLeastSquaresDenominator = 1.0e-12;

// One row of the schedule, constant while its state runs. The strength scales the first amplitude,
// the cycles set the wavelet length in periods, and the decay multiplies a period's ADAPT_FACTOR
// after each failed visit.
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

// A negative count becomes 0 here; cast directly to size_t it would wrap to a huge length.
std::size_t samples(std::int32_t n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

// Both spans must hold at least N samples, since nothing here checks their sizes.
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

// The layout is built on the first call and reused from then on; the other layout functions below
// work the same way.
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

// Expects EQ_BEST after the sweep has been judged, so on an improving sweep the last two figures
// are equal.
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

// What a period's trials start from: the working motion's equivalent
// difference, the wavelet tuned to the period (in `wavelet`), its place
// in the working motion and its base amplitude.
struct PeriodPlan {
  std::size_t d = 0;
  bool valid = false;
  double EQ_CURRENT = 0;
  const ZeroedArray<double>* wavelet = nullptr;
  std::int32_t NW = 0;
  double position = 0;
  double BASE_AMP = 0;
};

// The trials at the fixed factors of the next period, evaluated against
// the working motion as it stands while this period's parabolic trial was:
// they are that period's trials when this period leaves the working motion
// as it is. The flags raised while the next period was planned go with it.
struct Ahead {
  bool waiting = false;  // trials evaluated ahead wait for their period
  PeriodPlan plan;
  FloatFlags flags;
  TaskBatch* batch = nullptr;
  const TrialBatch* what = nullptr;
  int first = 0;  // its trials are tasks first and first+1 of the batch
};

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
  Phase2Workspace& work;
  // Whether trials may go to helpers, whether the next period's first
  // trials go beside a parabolic trial, and how sharing has been paying.
  bool sharing;
  bool trials_ahead;
  SharingRecord& record;
  RunWarnings& warnings;

  // The single measure behind every accept or reject decision; sv must use the kLeadingDimension
  // stride.
  double equivalent_difference(std::span<const double> sv) const {
    return MATCH_METRICS(kLeadingDimension, NP, SV_TARGET_SPECT, sv).DIFF_EQUIV;
  }

  // E(alpha): the working motion with the wavelet added at `position` with
  // amplitude alpha*BASE_AMP, conditioned like every motion the program
  // judges (baseline, target PGA), measured by its equivalent difference.
  // The trial motion, its spectrum, E and the warnings are left in
  // `trial`; `copy` is told once the working motion and the wavelet have
  // been read.
  void evaluate_trial(const TrialBatch::Trial& what, TrialMotion& trial, TaskCopy& copy) const {
    trial.pga_warning = PgaWarning::kNone;
    trial.spect_warning = SpectWarning::kNone;
    copy_motion(work.ACC_WORK, trial.ACC, N);
    ADD_WAVELET(trial.ACC, N, DT, *what.wavelet, what.NW, what.position,
                what.alpha * what.BASE_AMP);
    copy.inputs_read();
    CORRECT_BASELINE(N, trial.ACC, DT);
    double unused_pga_before = 0.0;
    double unused_t_pga_before = 0.0;
    trial.pga_warning = ADJUST_PGA(N, trial.ACC, PGA_TARGET, unused_pga_before,
                                   unused_t_pga_before, DT, T_RMS);
    double unused_pfa = 0.0;
    double unused_pfa_period = 0.0;
    trial.spect_warning = SPECT(kLeadingDimension, trial.SV, trial.TMAX, unused_pfa,
                                unused_pfa_period, trial.ACC, N, DT, PERIODS_SPECT, NP,
                                DAMP_RATIOS, PRIMARY_DAMPING_ONLY);
    trial.E = equivalent_difference(trial.SV);
  }

  static void evaluate_in_batch(void* context, TaskCopy& copy) {
    const TrialBatch& what = *static_cast<const TrialBatch*>(context);
    const TrialBatch::Trial& trial = what.trials[copy.task()];
    static_cast<const Phase2Run*>(what.run)
        ->evaluate_trial(trial, copy.copy() == 1 ? *trial.own : *trial.helper, copy);
  }

  // The wavelet buffer of period d: with helpers, periods take the two in
  // turn, so that the next period's is written while this one's is read.
  ZeroedArray<double>& wavelet_of(std::size_t d) const {
    return work.helpers && d % 2 == 1 ? work.helpers->NEXT_WAVELET : work.WAVELET;
  }

  // Waits until no helper still reads the working motion or a wavelet.
  void inputs_free() const {
    work.own_batch.wait_for_inputs();
    if (work.helpers) {
      for (const HelperTrials& set : work.helpers->sets) set.batch.wait_for_inputs();
    }
  }

  PeriodPlan plan_period(std::size_t d, const OptimizationState& row) const {
    PeriodPlan plan;
    plan.d = d;
    plan.EQ_CURRENT = equivalent_difference(work.SV_WORK);
    const double T = PERIODS_SPECT[d];
    ZeroedArray<double>& wavelet = wavelet_of(d);
    GENERATE_WAVELET(DT, static_cast<double>(row.WAVELET_CYCLES) * T, 1.0 / T, wavelet, plan.NW,
                     plan.valid);
    if (!plan.valid) return plan;
    plan.wavelet = &wavelet;
    const std::size_t primary = d * static_cast<std::size_t>(kLeadingDimension);
    plan.position = LOCATE_WAVELET_TIME(work.ACC_WORK, N, DT, work.TMAX_WORK[primary], 2.0 * T);
    // The spectral deficit turned into an acceleration: positive where the
    // motion's spectrum lies below the target.
    plan.BASE_AMP =
        ((work.ADAPT_FACTOR[d] * row.WAVELET_STRENGTH) * (SV_TARGET_SPECT[d] - work.SV_WORK[primary])) *
        (TWO_PI / T);
    return plan;
  }

  // A set of helper copies for the next batch: one no stopped helper is
  // still inside and that does not hold the best trial so far, while
  // sharing pays; else none, and the batch is the run thread's alone.
  HelperTrials* free_set(const TrialMotion* best) const {
    if (!sharing || !record.sharing_pays(SharingRecord::Clock::now())) return nullptr;
    for (HelperTrials& set : work.helpers->sets) {
      bool holds_best = false;
      for (const TrialMotion& trial : set.trials) holds_best = holds_best || &trial == best;
      if (!holds_best && set.batch.holders() == 0) return &set;
    }
    return nullptr;
  }

  // The run thread's copies not holding the best trial so far, in order.
  int own_copies(const TrialMotion* best, TrialMotion* (&copies)[4]) const {
    int count = 0;
    for (TrialMotion& trial : work.TRIALS) {
      if (&trial != best) copies[count++] = &trial;
    }
    if (work.helpers) {
      for (TrialMotion& trial : work.helpers->TRIALS) {
        if (&trial != best) copies[count++] = &trial;
      }
    }
    return count;
  }

  static TrialBatch::Trial trial_at(const PeriodPlan& plan, double alpha, TrialMotion* own,
                                    TrialMotion* helper) {
    return TrialBatch::Trial{alpha, plan.BASE_AMP, plan.NW, plan.position, plan.wavelet, own,
                             helper};
  }

  void run_batch(TaskBatch& batch, TrialBatch& what, int count, bool shared) const {
    what.run = this;
    batch.run(evaluate_in_batch, &what, count, shared ? count : 1, true);
    if (shared) record.add_job(count, batch.done_by_workers(), SharingRecord::Clock::now());
  }

  // One visit of period d (0-based): three trials of a wavelet tuned to the
  // period, the best of them kept when it beats the working motion. The
  // trials at +1.25 and -1.25 are evaluated at once, then judged in that
  // order, the second against the result the first one left; then the
  // parabolic trial, beside which, when neither of the first two beat the
  // working motion (so that it stays as it is unless the parabolic trial
  // does), the next period's first two trials are evaluated against it.
  // Each trial's flags, warnings and failure come to the run's thread as it
  // judges the trial, as if it had evaluated it then; those of trials the
  // period makes useless are dropped. `ahead` brings this period's first
  // two trials when the period before evaluated them, and takes the next
  // period's.
  void correct_period(std::size_t d, const OptimizationState& row,
                      Ahead& ahead) const {
    PeriodPlan plan;
    TaskBatch* fixed_batch = nullptr;
    const TrialBatch* fixed = nullptr;
    int first = 0;
    if (ahead.waiting && ahead.plan.d == d) {
      plan = ahead.plan;
      raise_float_flags(ahead.flags);
      fixed_batch = ahead.batch;
      fixed = ahead.what;
      first = ahead.first;
    } else {
      inputs_free();
      plan = plan_period(d, row);
      if (!plan.valid) {
        ahead.waiting = false;
        return;
      }
      HelperTrials* const set = free_set(nullptr);
      TaskBatch& batch = set != nullptr ? set->batch : work.own_batch;
      TrialBatch& what = set != nullptr ? set->what : work.own_what;
      TrialMotion* copies[4];
      own_copies(nullptr, copies);
      for (int k = 0; k < 2; ++k) {
        what.trials[k] = trial_at(plan, k == 0 ? kTrialFactorPlus : kTrialFactorMinus, copies[k],
                                  set != nullptr ? &set->trials[k] : nullptr);
      }
      run_batch(batch, what, 2, set != nullptr);
      fixed_batch = &batch;
      fixed = &what;
    }
    ahead.waiting = false;

    double EQ_CURRENT = plan.EQ_CURRENT;
    const double E_ZERO = EQ_CURRENT;
    double ALPHA_BEST = 0.0;
    const TrialMotion* best = nullptr;  // the working motion itself while none is better

    const auto judge = [&](const TaskBatch& batch, const TrialBatch& what, int k) {
      const TrialBatch::Trial& trial_what = what.trials[k];
      const TrialMotion& trial = batch.winner(k) == 1 ? *trial_what.own : *trial_what.helper;
      batch.raise_flags(k);
      WRITE_PGA_WARNING(trial.pga_warning, warnings);
      WRITE_SPECT_WARNING(trial.spect_warning, warnings);
      batch.rethrow_failure(k);
      if (trial.E < EQ_CURRENT) {
        EQ_CURRENT = trial.E;
        ALPHA_BEST = trial_what.alpha;
        best = &trial;
      }
      return trial.E;
    };

    const double E_PLUS = judge(*fixed_batch, *fixed, first);
    const double E_MINUS = judge(*fixed_batch, *fixed, first + 1);
    const double ALPHA_STAR = PARABOLIC_STEP(E_PLUS, E_MINUS, E_ZERO);

    // The next period's first trials beside the parabolic one, when this
    // period may well leave the working motion as it is.
    HelperTrials* set = nullptr;
    PeriodPlan next;
    FloatFlags next_flags;
    if (trials_ahead && best == nullptr && d + 1 < static_cast<std::size_t>(NP)) {
      set = free_set(best);
    }
    if (set != nullptr) {
      inputs_free();
      const SeparateFlags planning;
      next = plan_period(d + 1, row);
      next_flags = planning.flags();
      if (!next.valid) set = nullptr;  // planned again in its turn
    }
    TaskBatch& batch = set != nullptr ? set->batch : work.own_batch;
    TrialBatch& what = set != nullptr ? set->what : work.own_what;
    TrialMotion* copies[4];
    own_copies(best, copies);
    what.trials[0] = trial_at(plan, ALPHA_STAR, copies[0], set != nullptr ? &set->trials[0] : nullptr);
    if (set != nullptr) {
      for (int k = 1; k <= 2; ++k) {
        what.trials[k] = trial_at(next, k == 1 ? kTrialFactorPlus : kTrialFactorMinus, copies[k],
                                  &set->trials[k]);
      }
    }
    run_batch(batch, what, set != nullptr ? kTrialsInABatch : 1, set != nullptr);
    judge(batch, what, 0);

    // No helper reads the working motion or a wavelet any more.
    inputs_free();
    if (std::fabs(ALPHA_BEST) > kNonZeroFactor) {
      copy_motion(best->ACC, work.ACC_WORK, N);
      // The spectrum of the new working motion is that of the trial it
      // was: the same routine on the same motion, with the same warning.
      for (std::size_t j = 0; j < samples(NP); ++j) {
        const std::size_t at = j * static_cast<std::size_t>(kLeadingDimension);
        work.SV_WORK[at] = best->SV[at];
        work.TMAX_WORK[at] = best->TMAX[at];
      }
      WRITE_SPECT_WARNING(best->spect_warning, warnings);
      work.ADAPT_FACTOR[d] = 1.0;
    } else {
      // A period whose corrections keep failing is tried ever more gently.
      work.ADAPT_FACTOR[d] = work.ADAPT_FACTOR[d] * row.DECAY_FACTOR;
      if (set != nullptr) ahead = Ahead{true, next, next_flags, &batch, &what, 1};
    }
  }
};

// Phase 2's storage is the run's: it is left only once no helper is
// inside it any more (one the scheduler stopped may still be, after its
// trial was evaluated for it).
struct HelpersLeft {
  Phase2Workspace& work;
  ~HelpersLeft() {
    if (!work.helpers) return;
    for (const HelperTrials& set : work.helpers->sets) {
      while (set.batch.holders() != 0) std::this_thread::yield();
    }
  }
};

// Sets aside what sharing the trials needs, while room stays for the rest
// of the run.
void equip_helpers(Phase2Workspace& work) {
  if (work.helpers) return;
  const HeldRoom room;
  if (!room) return;
  try {
    ask_for_helper_storage(HelperStorage::kTrialCopies, 0);
    work.helpers = std::make_unique<Phase2Helpers>();
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

TrialMotion::TrialMotion()
    : ACC(MAX_ACC_PTS),
      SV(static_cast<std::size_t>(MAX_DAMP_VALS) * MAX_SPECT_PTS, 0.0),
      TMAX(static_cast<std::size_t>(MAX_DAMP_VALS) * MAX_SPECT_PTS, 0.0) {}

Phase2Helpers::Phase2Helpers() : NEXT_WAVELET(MAX_WAVELET_PTS) {}

Phase2Workspace::Phase2Workspace()
    : ACC_BEST(MAX_ACC_PTS),
      ACC_WORK(MAX_ACC_PTS),
      SV_WORK(static_cast<std::size_t>(MAX_DAMP_VALS) * MAX_SPECT_PTS, 0.0),
      TMAX_WORK(static_cast<std::size_t>(MAX_DAMP_VALS) * MAX_SPECT_PTS, 0.0),
      ADAPT_FACTOR(MAX_SPECT_PTS, 1.0),
      WAVELET(MAX_WAVELET_PTS) {}

Phase2Workspace& Phase2Workspace::operator=(const Phase2Workspace& other) {
  ACC_BEST = other.ACC_BEST;
  ACC_WORK = other.ACC_WORK;
  SV_WORK = other.SV_WORK;
  TMAX_WORK = other.TMAX_WORK;
  ADAPT_FACTOR = other.ADAPT_FACTOR;
  WAVELET = other.WAVELET;
  for (int t = 0; t < 2; ++t) TRIALS[t] = other.TRIALS[t];
  return *this;
}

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

  // The trials go to helpers when the run has threads for them (every
  // thread it may have is equipped now) and their copies could be set
  // aside.
  const ThreadBudget* const budget = thread_budget();
  bool sharing = false;
  bool trials_ahead = false;
  if (budget != nullptr && budget->threads() > 1 && equip_spect_threads(budget->threads()) > 1) {
    equip_helpers(work);
    sharing = work.helpers != nullptr;
    // Bookkeeping, none of the run's arithmetic: its flags are dropped.
    const SeparateFlags bookkeeping;
    const SpectCallShape shape =
        spect_call_shape(N_PTS_SIGNAL, DT_SIGNAL,
                         PERIODS_SPECT.first(samples(N_PERIODS_SPECT)), spect_lane_width());
    trials_ahead = sharing && trials_ahead_pay(shape, budget->threads());
  }
  const WorkerPool::Awake awake;
  SharingRecord record;
  const Phase2Run run{N_PTS_SIGNAL, DT_SIGNAL,       PGA_TARGET,  T_RMS, PERIODS_SPECT,
                      N_PERIODS_SPECT, SV_TARGET_SPECT, DAMP_RATIOS, work,  sharing,
                      trials_ahead, record, warnings};
  // Left before anything a helper may still read goes.
  const HelpersLeft helpers_left{work};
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
      Ahead ahead;
      for (std::size_t d = 0; d < NP; ++d) run.correct_period(d, row, ahead);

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
