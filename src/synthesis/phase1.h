// Phase 1: motions synthesised from the PSDF with random phases, each
// refined over several iterations by correcting the PSDF from the ratio of
// target to computed response spectrum; the best iteration of each motion
// and the best motion overall are kept.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/zeroed_array.h"
#include "synthesis/envelope.h"
#include "synthesis/match_metrics.h"
#include "synthesis/match_target.h"
#include "synthesis/random.h"
#include "report/run_warnings.h"

namespace synthoseis {

// Read-only inputs, filled by the run driver.
struct Phase1Setup {
  std::int32_t N_MOTIONS = 0, N_ITER_MATCH = 0;
  MatchTarget target;
  // OMEGA_SPECT and PSDF_INITIAL in ascending frequency (N_PERIODS_SPECT).
  std::span<const double> OMEGA_SPECT, PSDF_INITIAL;
  std::int32_t N_FREQ_PTS_ACTUAL = 0;
  std::span<const double> OMEGA_SYNTH, DOMEGA_SYNTH;
  Envelope envelope;
};

// The run-wide arrays Phase 1 works in, set aside once at their capacities
// (every element starts at `fill`); the run driver holds one for the whole
// run. Before Phase 1, PSDF_CONTENT holds the content built by
// BUILD_FREQUENCY_GRID and PSDF_CURRENT equals PSDF_INITIAL. SV_SPECT and
// TIME_MAX_SPECT have the leading dimension MAX_DAMP_VALS.
struct Phase1Storage {
  explicit Phase1Storage(double fill = 0.0);

  std::vector<double> PSDF_CURRENT, PSDF_UPDATED;
  // Grid and record-length arrays: set aside at their capacities but, when
  // they start at zero, not written until a stage uses them.
  ZeroedArray<double> PSDF_CONTENT, AMP2_SYNTH, PHASE_SYNTH, ACC_SYNTH, ACC_BEST_MOTION,
      ACC_BEST_PHASE1;
  std::vector<double> SV_SPECT, TIME_MAX_SPECT;
  double PGA_BEFORE = 0, T_PGA_BEFORE = 0;  // ADJUST_PGA outputs, kept across iterations
  double PFA_MAX = 0, PFA_PERIOD = 0;
};

struct Phase1Result {
  std::int32_t MOTION_BEST = 0, ITER_BEST_PHASE1 = 0, SEED_BEST = 0;
  // The three statistics of the best motion's kept iteration; DIFF_EQUIV
  // repeats EQUIV_BEST_PHASE1.
  MatchResult RESULT_BEST_PHASE1;
  double EQUIV_BEST_PHASE1 = BIG_DIFF;
  double PGA_BEFORE_PHASE1 = 0, T_PGA_BEFORE_PHASE1 = 0;
};

// Writes the Phase 1 heading, runs every motion and iteration, writes each
// motion's summary (flushing after each) and the Phase 1 summary when a
// motion was selected. RANDOM_SEED advances to the seed drawn after the
// last motion's phases. ACC_BEST_PHASE1 holds the selected motion. The
// warnings written go to `warnings` too.
Phase1Result RUN_PHASE1(const Phase1Setup& setup, Phase1Storage& storage,
                        RandomGenerator& generator, std::int32_t& RANDOM_SEED, RunWarnings& warnings);

}  // namespace synthoseis
