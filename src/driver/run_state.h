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
#include "driver/deck_reader.h"
#include "driver/deck_values.h"
#include "report/run_warnings.h"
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
  // Where the deck's item groups stood, and its values as read.
  DeckLayout deck_layout;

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
  std::vector<double> PSDF_INITIAL;

  // The envelope after its defaults.
  Envelope envelope;

  // Synthesis grid and content.
  ZeroedArray<double> OMEGA_SYNTH, DOMEGA_SYNTH;
  FrequencyGridSummary grid;
  RandomGenerator random;

  // The arrays of the synthesis: PSDF, content and motions of Phase 1
  // (ACC_BEST_PHASE1 becomes the final motion), the response spectrum
  // (damping index fastest) with its peak floor acceleration, and
  // ADJUST_PGA's peak before scaling, kept from call to call.
  Phase1Storage arrays;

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

  // Every warning the run wrote in the report, in its order, worded by the
  // function that wrote its lines.
  RunWarnings warnings;
};

}  // namespace synthoseis
