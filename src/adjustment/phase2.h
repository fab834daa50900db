// Phase 2: time-domain adjustment of the best Phase 1 motion by corrective
// wavelets, in optimization states of decreasing wavelet strength, each a
// series of sweeps over the spectrum periods.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/task_batch.h"
#include "base/zeroed_array.h"
#include "conditioning/pga.h"
#include "spectrum/response_spectrum.h"
#include "synthesis/match_target.h"
#include "report/run_warnings.h"

namespace synthoseis {

// One trial motion of a period and what its evaluation found: the motion
// (MAX_ACC_PTS), its spectrum at the primary damping (layout of SV_SPECT,
// MAX_DAMP_VALS * MAX_SPECT_PTS, only the primary row filled), its
// equivalent difference, and the warnings its PGA adjustment and spectrum
// gave, held until the run writes them where a run on one thread would.
struct TrialMotion {
  ZeroedArray<double> ACC;
  std::vector<double> SV, TMAX;
  double E = 0;
  PgaWarning pga_warning = PgaWarning::kNone;
  SpectWarning spect_warning = SpectWarning::kNone;

  TrialMotion();
};

// Trials evaluated at once, at most: the parabolic trial of one period
// beside the two trials at the fixed factors of the next.
inline constexpr int kTrialsInABatch = 3;

// What the trials of one batch are: for each, its factor, its wavelet
// (buffer, length, base amplitude and place) and where each of its copies
// is written (the run thread's, and a helper's). Kept with the batch,
// since a helper the scheduler stopped may read it after the run has gone
// on.
struct TrialBatch {
  struct Trial {
    double alpha = 0;
    double BASE_AMP = 0;
    std::int32_t NW = 0;
    double position = 0;
    const ZeroedArray<double>* wavelet = nullptr;
    TrialMotion* own = nullptr;
    TrialMotion* helper = nullptr;
  };
  const void* run = nullptr;  // Phase 2's fixed inputs
  Trial trials[kTrialsInABatch];
};

// A batch of trials as helpers compute them: the copies a helper writes
// in, apart from the run's own.
struct HelperTrials {
  TaskBatch batch;
  TrialBatch what;
  TrialMotion trials[kTrialsInABatch];
};

// What Phase 2 sets aside when it shares its trials with helpers: the
// wavelet of the next period (evaluated while this period's parabolic
// trial is), two more copies for the run's thread, and two sets of copies
// for helpers, used in turn: while a helper the scheduler stopped is still
// inside one set, the other serves.
struct Phase2Helpers {
  ZeroedArray<double> NEXT_WAVELET;
  TrialMotion TRIALS[2];
  HelperTrials sets[2];

  Phase2Helpers();
};

// Working storage of Phase 2, set aside once for the whole run (owned by the
// run driver) so that the sweeps allocate nothing.
struct Phase2Workspace {
  // Best motion so far and the motion being corrected in the current sweep:
  // MAX_ACC_PTS each.
  ZeroedArray<double> ACC_BEST, ACC_WORK;
  // Spectrum of ACC_WORK at the primary damping (layout of SV_SPECT,
  // MAX_DAMP_VALS * MAX_SPECT_PTS, only the primary row filled).
  std::vector<double> SV_WORK, TMAX_WORK;
  // Adaptive amplitude factor of each period: MAX_SPECT_PTS.
  std::vector<double> ADAPT_FACTOR;
  // Corrective wavelet of the current period: MAX_WAVELET_PTS.
  ZeroedArray<double> WAVELET;
  // The trials of a period as the run's own thread computes them: E(+1.25)
  // and E(-1.25), then the parabolic one in whichever of the two is not the
  // best trial so far.
  TrialMotion TRIALS[2];
  // The batches the run's thread computes alone.
  TaskBatch own_batch;
  TrialBatch own_what;
  // Set aside when Phase 2 first shares its trials.
  std::unique_ptr<Phase2Helpers> helpers;

  Phase2Workspace();
  Phase2Workspace(const Phase2Workspace&) = delete;
  // The arrays of another workspace (a fresh one, for a new run); the
  // batches and the helper copies, which keep nothing from one run to the
  // next, stay as they are.
  Phase2Workspace& operator=(const Phase2Workspace& other);
};

// Multiplies the motion by the factor that fits its pseudo-velocity spectrum
// at the primary damping to the target in the least-squares sense, then
// removes the baseline trend. The spectrum scratch receives the spectrum of
// the motion before scaling; the spectrum's warning goes to `warnings`.
void RESCALE_LEAST_SQUARES(std::span<double> motion, std::int32_t N, double DT,
                           std::span<const double> PERIODS_SPECT, std::int32_t N_PERIODS_SPECT,
                           std::span<const double> SV_TARGET_SPECT,
                           std::span<const double> DAMP_RATIOS, std::span<double> SV_SCRATCH,
                           std::span<double> TMAX_SCRATCH, RunWarnings& warnings);

// Read-only inputs, filled by the run driver: the target every trial is
// measured against, the number of optimization states to run and the
// improvement below which a state ends.
struct Phase2Setup {
  MatchTarget target;
  std::int32_t MAX_STATES = 0;
  double TD_IMPROVE_THRESHOLD = 0;
};

// Phase 2 on `motion` (the best Phase 1 motion in, the final motion out);
// writes its section of the report, its warnings kept in `warnings` too.
// SV_SCRATCH/TMAX_SCRATCH have the layout of SV_SPECT (leading dimension
// MAX_DAMP_VALS) and are overwritten.
void TIME_DOMAIN_ADJUSTMENT(std::span<double> motion, const Phase2Setup& setup,
                            std::span<double> SV_SCRATCH, std::span<double> TMAX_SCRATCH,
                            Phase2Workspace& work, RunWarnings& warnings);

}  // namespace synthoseis
