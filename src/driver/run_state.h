// The run-wide state: every value and array of the run, owned by the run
// driver and handed from stage to stage. All arrays are set aside once, at
// their fixed capacities, when the state is created; the large ones read
// as zero without being written (base/zeroed_array.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "adjustment/phase2.h"
#include "base/capacities.h"
#include "base/zeroed_array.h"
#include "driver/deck_values.h"
#include "results/integrate.h"
#include "synthesis/envelope.h"
#include "synthesis/frequency_grid.h"
#include "synthesis/match_metrics.h"
#include "synthesis/phase1.h"
#include "synthesis/random.h"

namespace synthoseis {

struct RunState {
  RunState();

  DeckValues deck;

  // Exponential envelope, derived during the echo.
  double T_PEAK_EXP = 0;
  double PEAK_VALUE_EXP = 0;

  // The user target as pseudo-acceleration and the working target spectrum.
  std::vector<double> SA_TARG_USER;
  std::int32_t N_PTS_TARG_DENSE = 0;
  std::vector<double> PERIOD_TARG_DENSE, SA_TARG_DENSE, SV_TARG_DENSE;

  // Spectrum periods and the target pseudo-velocity on them: the reference
  // of every spectrum comparison of the run.
  std::vector<double> PERIODS_SPECT, SV_TARGET_SPECT;
  std::vector<double> FREQ_SPECT, OMEGA_SPECT;

  // Initial PSDF and its properties.
  double DURATION_STRONG_MOTION = 0;
  double PRIMARY_DAMP_RATIO = 0;
  double VAR_ACC_PSDF = 0, WC = 0, Q = 0;
  std::vector<double> PSDF_INITIAL, PSDF_CURRENT, PSDF_UPDATED;

  // Envelope values of the trapezoidal and compound shapes.
  EnvelopeValues envelope;

  // Synthesis grid and content.
  ZeroedArray<double> OMEGA_SYNTH, DOMEGA_SYNTH, PSDF_CONTENT, AMP2_SYNTH, PHASE_SYNTH;
  FrequencyGridSummary grid;
  RandomGenerator random;

  // Motions of Phase 1; ACC_BEST_PHASE1 becomes the final motion.
  ZeroedArray<double> ACC_SYNTH, ACC_BEST_MOTION, ACC_BEST_PHASE1;

  // Response spectrum (damping index fastest) and peak floor acceleration.
  std::vector<double> SV_SPECT, TIME_MAX_SPECT;
  double PFA_MAX = 0, PFA_PERIOD = 0;

  // ADJUST_PGA's peak before scaling, kept from call to call.
  double PGA_BEFORE = 0, T_PGA_BEFORE = 0;

  Phase1Result phase1;
  Phase2Workspace phase2;

  // Results.
  MatchResult RESULT_AFTER_PHASE1;
  double EQUIV_AFTER_PHASE1 = 0;
  MatchResult RESULT_FINAL;
  double HI = 0;
  ZeroedArray<double> VEL, DISP, HUSID;
  MotionPeaks peaks;
  double ARIAS_I = 0, D5_95 = 0, CAV = 0;
  std::vector<double> PERIOD_TABLE, SV_TARGET_TABLE, SV_TABLE, TIME_MAX_TABLE;
};

}  // namespace synthoseis
