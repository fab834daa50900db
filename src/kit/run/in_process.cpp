#include "kit/run/in_process.h"

#include <memory>
#include <sstream>

#include "base/capacities.h"
#include "base/stop.h"
#include "driver/run_driver.h"
#include "driver/run_end.h"
#include "driver/run_state.h"
#include "kit/run/text_fields.h"
#include "report/report_stream.h"

namespace synthoseis::kit {

namespace {

std::vector<std::string> warning_lines(std::string_view report) {
  std::vector<std::string> warnings;
  for (std::string_view line : split_lines(report)) {
    const std::string_view content = trim(line);
    if (content.starts_with("WARNING")) warnings.emplace_back(content);
  }
  return warnings;
}

MatchFigures figures(const MatchResult& result) {
  return {result.DIFF_MEAN_OVERALL, result.DIFF_MEAN_TOP5, result.DIFF_STD, result.DIFF_EQUIV};
}

// The final motion and its results, from the run-wide state of a run that
// ended normally with a motion.
void keep_final_motion(const RunState& state, FinishedRun& run) {
  const DeckValues& deck = state.deck;
  const Phase1Storage& arrays = state.arrays;
  const auto n = static_cast<std::size_t>(deck.N_PTS_SIGNAL);
  run.has_motion = true;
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
  m.d5_75 = d5_75(run.husid, deck.DT_SIGNAL);
  run.after_phase1 = figures(state.RESULT_AFTER_PHASE1);
  run.after_phase1.equivalent = state.EQUIV_AFTER_PHASE1;
  run.final_match = figures(state.RESULT_FINAL);
  run.phase2_ran = deck.MAX_STATES >= 1;
  run.motion_best = state.phase1.MOTION_BEST;
  run.iteration_best = state.phase1.ITER_BEST_PHASE1;
  run.seed_best = state.phase1.SEED_BEST;
}

RunEnd end_of(const RunEnding& ending) {
  if (ending.status == kExitUnreadableInput) return RunEnd::unreadable;
  if (ending.status != kExitNormal) return RunEnd::failed;
  return ending.standard_error.empty() ? RunEnd::complete : RunEnd::stopped;
}

std::string stop_message_of(const std::string& standard_error) {
  // The stop line is the last line; the floating-point note may precede it.
  const auto lines = split_lines(standard_error);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->starts_with("STOP ")) return std::string(line->substr(5));
  }
  return "";
}

}  // namespace

FinishedRun run_in_process(std::string deck_name, std::string deck_text) {
  FinishedRun run = run_of_deck(RunSource::in_process, std::move(deck_name), std::move(deck_text));
  std::unique_ptr<RunState> state;
  ReportStream report;
  RunEnding ending;
  {
    ReportRedirect redirect(report);
    std::istringstream input(run.deck_text);
    clear_floating_point_exceptions();
    ending = run_to_ending([&] {
      state = std::make_unique<RunState>();
      RUN_SEQUENCE(input, *state);
    });
  }
  run.report = report.take_text();
  run.exit_status = ending.status;
  run.standard_error = ending.standard_error;
  run.end = end_of(ending);
  if (run.end == RunEnd::stopped) run.stop_message = stop_message_of(run.standard_error);
  if (run.end == RunEnd::complete && state && state->phase1.MOTION_BEST >= 1) keep_final_motion(*state, run);
  if (run.end == RunEnd::complete) run.warnings = warning_lines(run.report);
  return run;
}

}  // namespace synthoseis::kit
