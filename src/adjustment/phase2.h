// Phase 2: time-domain adjustment of the best Phase 1 motion by corrective
// wavelets, in optimization states of decreasing wavelet strength, each a
// series of sweeps over the spectrum periods.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/zeroed_array.h"
#include "synthesis/match_target.h"
#include "report/run_warnings.h"

namespace synthoseis {

// Working storage of Phase 2, set aside once for the whole run (owned by the
// run driver) so that the sweeps allocate nothing.
struct Phase2Workspace {
  // Best motion so far, the motion being corrected in the current sweep, one
  // trial motion and the best trial of the current period: MAX_ACC_PTS each.
  ZeroedArray<double> ACC_BEST, ACC_WORK, ACC_TRIAL, ACC_TRIAL_BEST;
  // Spectrum of ACC_WORK at the primary damping (layout of SV_SPECT,
  // MAX_DAMP_VALS * MAX_SPECT_PTS, only the primary row filled).
  std::vector<double> SV_WORK, TMAX_WORK;
  // Adaptive amplitude factor of each period: MAX_SPECT_PTS.
  std::vector<double> ADAPT_FACTOR;
  // Corrective wavelet of the current period: MAX_WAVELET_PTS.
  ZeroedArray<double> WAVELET;

  Phase2Workspace();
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
