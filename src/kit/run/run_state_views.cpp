/*
 * Copies the results of a run out of the program's run-wide state into the run value, cutting each
 * series to the deck's number of samples and gathering the peaks and match figures from the places
 * where the run left them.
 */
#include "kit/run/run_state_views.h"

#include "base/capacities.h"

namespace synthoseis::kit {

MatchFigures figures(const MatchResult& result) {
  // Filled by position, in the order of the fields of MatchFigures.
  return {result.DIFF_MEAN_OVERALL, result.DIFF_MEAN_TOP5, result.DIFF_STD, result.DIFF_EQUIV};
}

void keep_final_motion(const RunState& state, FinishedRun& run) {
  const DeckValues& deck = state.deck;
  const Phase1Storage& arrays = state.arrays;
  const auto n = static_cast<std::size_t>(deck.N_PTS_SIGNAL);
  run.has_motion = true;
  // N_PTS_SIGNAL must lie between 0 and the size of the arrays, as the copies go by it alone.
  run.acceleration.assign(arrays.ACC_BEST_PHASE1.begin(), arrays.ACC_BEST_PHASE1.begin() + n);
  run.velocity.assign(state.VEL.begin(), state.VEL.begin() + n);
  run.displacement.assign(state.DISP.begin(), state.DISP.begin() + n);
  run.husid = normalised_husid(std::span<const double>(state.HUSID.data(), n));
  run.spectra = spectrum_rows(arrays.SV_SPECT, arrays.TIME_MAX_SPECT, MAX_DAMP_VALS,
                              std::span<const double>(deck.DAMP_RATIOS.data(), static_cast<std::size_t>(deck.N_DAMP_RATIOS)),
                              static_cast<std::size_t>(deck.N_PERIODS_SPECT));
  RunMeasures& m = run.measures;
  m.pga = state.peaks.PGA_FINAL;
  m.pga_time = state.peaks.T_PGA_FINAL;
  m.pga_before_scaling = state.phase1.PGA_BEFORE_PHASE1;
  m.pga_before_scaling_time = state.phase1.T_PGA_BEFORE_PHASE1;
  m.pgv = state.peaks.PGV;
  m.pgd = state.peaks.PGD;
  m.pfa = arrays.PFA_MAX;
  m.pfa_period = arrays.PFA_PERIOD;
  m.arias = state.ARIAS_I;
  m.id_plus = state.peaks.ID_PLUS;
  m.id_minus = state.peaks.ID_MINUS;
  m.cav = state.CAV;
  m.housner = state.HI;
  m.d5_95 = state.D5_95;
  // Worked out here from run.husid, so it must come after that series is set above.
  m.d5_75 = d5_75(run.husid, deck.DT_SIGNAL);
  run.after_phase1 = figures(state.RESULT_AFTER_PHASE1);
  // Replaces the DIFF_EQUIV that figures has just put there, so the order of these two lines
  // matters.
  run.after_phase1.equivalent = state.EQUIV_AFTER_PHASE1;
  run.final_match = figures(state.RESULT_FINAL);
  run.phase2_ran = deck.MAX_STATES >= 1;
  run.motion_best = state.phase1.MOTION_BEST;
  run.iteration_best = state.phase1.ITER_BEST_PHASE1;
  run.seed_best = state.phase1.SEED_BEST;
}

}  // namespace synthoseis::kit
