#include "synthesis/phase1.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <thread>
#include <vector>

#include "base/float_flags.h"
#include "base/helper_storage.h"
#include "base/task_batch.h"
#include "base/worker_pool.h"
#include "conditioning/baseline.h"
#include "conditioning/pga.h"
#include "base/capacities.h"
#include "report/free_format.h"
#include "report/layout.h"
#include "report/report_stream.h"
#include "report/value_text.h"
#include "spectrum/fast/spect_fast.h"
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

// The warning lines a motion's iterations gave, in order, held until the
// run writes the motion's part of the report.
enum class HeldWarning : std::uint8_t { kPga, kSpect };

// What ADJUST_PGA leaves in PGA_BEFORE and T_PGA_BEFORE until it first
// writes them in a motion: the values it leaves untouched are those the
// motion before left, known only once that motion is judged. A not-a-
// number no computation gives.
const double kNotYetWritten = std::bit_cast<double>(std::uint64_t{0x7FF8'5EED'0000'0001});

bool written(double value) {
  return std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(kNotYetWritten);
}

void copy_record(std::int32_t n, std::span<const double> from, std::span<double> to) {
  std::copy_n(from.begin(), n, to.begin());
}

// One iteration: synthesis with the current content, envelope, baseline
// correction, scaling to the target PGA, response spectrum, fit and PSDF
// correction; the motion's best iteration is replaced only by a strictly
// better fit (the first iteration is always taken).
void run_iteration(const Phase1Setup& setup, Phase1Storage& storage, std::int32_t ITER_NO,
                   MotionBest& best, std::vector<HeldWarning>& warnings) {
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
  if (ADJUST_PGA(n_acc, storage.ACC_SYNTH, setup.target.PGA_TARGET, storage.PGA_BEFORE,
                 storage.T_PGA_BEFORE, setup.target.DT_SIGNAL,
                 setup.target.T_RMS) != PgaWarning::kNone) {
    warnings.push_back(HeldWarning::kPga);
  }
  if (SPECT(MAX_DAMP_VALS, storage.SV_SPECT, storage.TIME_MAX_SPECT, storage.PFA_MAX,
            storage.PFA_PERIOD, storage.ACC_SYNTH, n_acc, setup.target.DT_SIGNAL,
            setup.target.PERIODS_SPECT, n_spect, setup.target.DAMP_RATIOS,
            PRIMARY_DAMPING_ONLY) != SpectWarning::kNone) {
    warnings.push_back(HeldWarning::kSpect);
  }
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

namespace {

// Motions computed at once, at most.
constexpr int kMotionsAtOnce = TaskBatch::kMaxTasks;

// One motion of Phase 1 and what its iterations found. Its phases are
// drawn before it is computed (the seeds follow one another); it works in
// its own arrays, and the run judges it, writes its warnings and its
// summary in the order of the motions.
struct MotionTask {
  Phase1Storage* arrays = nullptr;
  std::int32_t MOTION_NO = 0;
  std::int32_t SEED_MOTION = 0;
  FloatFlags drawing_flags;  // raised while its phases and the next seed were drawn
  MotionBest best;
  std::vector<HeldWarning> warnings;
};

struct MotionBatch {
  const Phase1Setup* setup = nullptr;
  // The content the first motion of the run starts from, as the run
  // driver built it (PSDF_CURRENT and PSDF_CONTENT), when that motion is
  // not computed in the run's own arrays.
  const Phase1Storage* first_content = nullptr;
  MotionTask tasks[kMotionsAtOnce];
};

// Every motion starts again from the initial PSDF and its linear
// discretisation; the first from the content the run driver built.
void run_motion(void* context, TaskCopy& copy) {
  MotionBatch& batch = *static_cast<MotionBatch*>(context);
  MotionTask& task = batch.tasks[copy.task()];
  const Phase1Setup& setup = *batch.setup;
  Phase1Storage& arrays = *task.arrays;
  const std::int32_t n_spect = setup.target.N_PERIODS_SPECT;
  if (task.MOTION_NO == 1) {
    if (batch.first_content != nullptr) {
      copy_record(n_spect, batch.first_content->PSDF_CURRENT, arrays.PSDF_CURRENT);
      copy_record(setup.N_FREQ_PTS_ACTUAL, batch.first_content->PSDF_CONTENT, arrays.PSDF_CONTENT);
    }
  } else {
    copy_record(n_spect, setup.PSDF_INITIAL, arrays.PSDF_CURRENT);
    REBUILD_PSDF_CONTENT(setup.N_FREQ_PTS_ACTUAL, setup.OMEGA_SYNTH, n_spect, setup.OMEGA_SPECT,
                         setup.PSDF_INITIAL, PSDF_LINEAR, arrays.PSDF_CONTENT);
  }
  copy.inputs_read();
  arrays.PGA_BEFORE = kNotYetWritten;
  arrays.T_PGA_BEFORE = kNotYetWritten;
  task.best = MotionBest{};
  task.warnings.clear();
  for (std::int32_t ITER_NO = 1; ITER_NO <= setup.N_ITER_MATCH; ++ITER_NO) {
    run_iteration(setup, arrays, ITER_NO, task.best, task.warnings);
  }
}

// The arrays of motions computed beside the one in the run's own arrays,
// and a copy of the content the first motion starts from, set aside
// while room stays for the rest of the run; as many as the system allows.
struct MotionLanes {
  std::vector<std::unique_ptr<Phase1Storage>> lanes;
  std::unique_ptr<Phase1Storage> first_content;
};

MotionLanes equip_motion_lanes(int wanted) {
  MotionLanes equipped;
  if (wanted <= 0) return equipped;
  const HeldRoom room;
  if (!room) return equipped;
  try {
    ask_for_helper_storage(HelperStorage::kMotionLane, 0);
    equipped.first_content = std::make_unique<Phase1Storage>();
    equipped.lanes.reserve(static_cast<std::size_t>(wanted));
    for (int lane = 0; lane < wanted; ++lane) {
      ask_for_helper_storage(HelperStorage::kMotionLane, lane + 1);
      equipped.lanes.push_back(std::make_unique<Phase1Storage>());
    }
  } catch (const std::bad_alloc&) {
    if (!equipped.first_content) equipped.lanes.clear();
  }
  if (equipped.lanes.empty()) equipped.first_content.reset();
  return equipped;
}

// Phase 1's storage is the run's: it is left only once no helper is inside
// its batch any more.
struct HelpersLeft {
  const TaskBatch& batch;
  ~HelpersLeft() {
    while (batch.holders() != 0) std::this_thread::yield();
  }
};

}  // namespace

Phase1Result RUN_PHASE1(const Phase1Setup& setup, Phase1Storage& storage,
                        RandomGenerator& generator, std::int32_t& RANDOM_SEED, RunWarnings& warnings) {
  static const LayoutTemplate heading(
      "(/,80('*'),/,T5,'PHASE 1: GENERATION OF SEISMIC MOTIONS WITH FREQUENCY DOMAIN "
      "OPTIMIZATION',/,80('*'))");
  WRITE_LINE(heading);

  Phase1Result phase1;
  phase1.EQUIV_BEST_PHASE1 = BIG_DIFF;
  if (setup.N_MOTIONS <= 0) return phase1;

  // Motions at once: as many as the run has threads for, each beyond the
  // first in arrays of its own.
  const ThreadBudget* const budget = thread_budget();
  const int threads = budget != nullptr ? budget->threads() : 1;
  const int at_once = std::min({threads, setup.N_MOTIONS, kMotionsAtOnce});
  MotionLanes lanes;
  if (at_once > 1 && equip_spect_threads(threads) > 1) lanes = equip_motion_lanes(at_once - 1);
  const int lanes_at_once = 1 + static_cast<int>(lanes.lanes.size());
  if (lanes.first_content) {
    copy_record(setup.target.N_PERIODS_SPECT, storage.PSDF_CURRENT,
                lanes.first_content->PSDF_CURRENT);
    copy_record(setup.N_FREQ_PTS_ACTUAL, storage.PSDF_CONTENT, lanes.first_content->PSDF_CONTENT);
  }

  TaskBatch batch;
  const WorkerPool::Awake awake;
  auto motions = std::make_unique<MotionBatch>();
  motions->setup = &setup;
  motions->first_content = lanes.first_content.get();
  for (MotionTask& task : motions->tasks) task.warnings.reserve(4);
  // Left before anything a helper may still read goes.
  const HelpersLeft helpers_left{batch};

  // PGA_BEFORE and T_PGA_BEFORE as the motion before left them.
  double carried_pga = storage.PGA_BEFORE;
  double carried_t_pga = storage.T_PGA_BEFORE;

  for (std::int32_t first = 1; first <= setup.N_MOTIONS; first += lanes_at_once) {
    const int count = std::min(lanes_at_once, setup.N_MOTIONS - first + 1);
    // The seeds follow one another: each motion's phases, then the draw
    // that gives the next motion's seed. The last motion of the batch
    // works in the run's own arrays, so that they hold the last motion of
    // the phase when it ends, as they would had the motions come one after
    // another.
    for (int k = 0; k < count; ++k) {
      MotionTask& task = motions->tasks[k];
      task.arrays = k == count - 1 ? &storage : lanes.lanes[static_cast<std::size_t>(k)].get();
      task.MOTION_NO = first + k;
      task.SEED_MOTION = RANDOM_SEED;
      const SeparateFlags drawing;
      GENERATE_PHASES(generator, task.SEED_MOTION, setup.N_FREQ_PTS_ACTUAL, task.arrays->PHASE_SYNTH);
      RANDOM_SEED = NEXT_SEED(generator);
      task.drawing_flags = drawing.flags();
    }
    // The first motion's content comes from the run's own arrays, unless
    // they serve another motion of the batch.
    motions->first_content = first == 1 && count > 1 ? lanes.first_content.get() : nullptr;
    batch.run(run_motion, motions.get(), count, std::min(threads, count), false);

    for (int k = 0; k < count; ++k) {
      MotionTask& task = motions->tasks[k];
      raise_float_flags(task.drawing_flags);
      batch.raise_flags(k);
      for (const HeldWarning warning : task.warnings) {
        if (warning == HeldWarning::kPga) {
          WRITE_PGA_WARNING(PgaWarning::kIterationLimit, warnings);
        } else {
          WRITE_SPECT_WARNING(SpectWarning::kNoSamples, warnings);
        }
      }
      batch.rethrow_failure(k);

      MotionBest& best = task.best;
      if (!written(best.PGA_BEFORE_BEST_MOTION)) best.PGA_BEFORE_BEST_MOTION = carried_pga;
      if (!written(best.T_PGA_BEFORE_BEST_MOTION)) best.T_PGA_BEFORE_BEST_MOTION = carried_t_pga;
      if (written(task.arrays->PGA_BEFORE)) carried_pga = task.arrays->PGA_BEFORE;
      if (written(task.arrays->T_PGA_BEFORE)) carried_t_pga = task.arrays->T_PGA_BEFORE;

      const double EQUIV_BEST_MOTION = best.RESULT_BEST_MOTION.DIFF_EQUIV;
      if (phase1.EQUIV_BEST_PHASE1 > EQUIV_BEST_MOTION || task.MOTION_NO == 1) {
        phase1.EQUIV_BEST_PHASE1 = EQUIV_BEST_MOTION;
        phase1.MOTION_BEST = task.MOTION_NO;
        phase1.ITER_BEST_PHASE1 = best.ITER_BEST_MOTION;
        phase1.SEED_BEST = task.SEED_MOTION;
        phase1.RESULT_BEST_PHASE1 = best.RESULT_BEST_MOTION;
        copy_record(setup.target.N_PTS_SIGNAL, task.arrays->ACC_BEST_MOTION,
                    storage.ACC_BEST_PHASE1);
        phase1.PGA_BEFORE_PHASE1 = best.PGA_BEFORE_BEST_MOTION;
        phase1.T_PGA_BEFORE_PHASE1 = best.T_PGA_BEFORE_BEST_MOTION;
      }

      write_motion_summary(task.MOTION_NO, task.SEED_MOTION, best, phase1.EQUIV_BEST_PHASE1);
      FLUSH_REPORT();
    }
    // Before the next batch draws into these arrays.
    while (batch.holders() != 0) std::this_thread::yield();
  }
  storage.PGA_BEFORE = carried_pga;
  storage.T_PGA_BEFORE = carried_t_pga;

  write_phase1_summary(phase1);
  FLUSH_REPORT();
  return phase1;
}

}  // namespace synthoseis
