#include "kit/finished_run.h"

#include <cmath>
#include <memory>
#include <sstream>

#include "base/capacities.h"
#include "base/stop.h"
#include "base/version.h"
#include "driver/run_driver.h"
#include "driver/run_end.h"
#include "driver/run_state.h"
#include "kit/report_reader.h"
#include "kit/sha256.h"
#include "kit/text_fields.h"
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

FinishedRun provenance(RunSource source, std::string deck_name, std::string deck_text) {
  FinishedRun run;
  run.source = source;
  run.made_by = "synthoseis-kit " + std::string(program_version());
  run.deck_name = std::move(deck_name);
  run.deck_text = std::move(deck_text);
  run.deck_sha256 = sha256_hex(run.deck_text);
  run.deck = prepare_deck(run.deck_text);
  run.seed_given = run.deck.deck.RANDOM_SEED;
  return run;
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
  const auto periods = static_cast<std::size_t>(deck.N_PERIODS_SPECT);
  for (std::int32_t d = 0; d < deck.N_DAMP_RATIOS; ++d) {
    DampedSpectrum spectrum;
    spectrum.damping = deck.DAMP_RATIOS[static_cast<std::size_t>(d)];
    for (std::size_t j = 0; j < periods; ++j) {
      const std::size_t cell = j * MAX_DAMP_VALS + static_cast<std::size_t>(d);
      spectrum.sv.push_back(arrays.SV_SPECT[cell]);
      spectrum.time_max.push_back(arrays.TIME_MAX_SPECT[cell]);
    }
    run.spectra.push_back(std::move(spectrum));
  }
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

std::vector<double> normalised_husid(std::span<const double> cumulative) {
  std::vector<double> fraction;
  const double total = cumulative.empty() ? 0.0 : cumulative.back();
  if (total > 1.0e-12) {
    fraction.resize(cumulative.size());
    for (std::size_t i = 0; i < cumulative.size(); ++i) fraction[i] = cumulative[i] / total;
  }
  return fraction;
}

double d5_75(std::span<const double> husid_fraction, double dt) {
  std::size_t i = 0;
  while (i < husid_fraction.size() && !(husid_fraction[i] >= 0.05)) ++i;
  if (i == husid_fraction.size()) return 0.0;
  const std::size_t first = i;
  while (i < husid_fraction.size() && !(husid_fraction[i] >= 0.75)) ++i;
  if (i == husid_fraction.size()) return 0.0;
  return static_cast<double>(i) * dt - static_cast<double>(first) * dt;
}

const char* source_name(RunSource source) {
  return source == RunSource::in_process ? "in-process run" : "report";
}

const char* end_name(RunEnd end) {
  switch (end) {
    case RunEnd::complete: return "complete";
    case RunEnd::stopped: return "stopped";
    case RunEnd::unreadable: return "unreadable";
    case RunEnd::failed: return "failed";
  }
  return "failed";
}

FinishedRun run_in_process(std::string deck_name, std::string deck_text) {
  FinishedRun run = provenance(RunSource::in_process, std::move(deck_name), std::move(deck_text));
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

FinishedRun run_from_report(std::string deck_name, std::string deck_text, std::string report_name,
                            std::string report_text, std::string& refusal) {
  FinishedRun run = provenance(RunSource::report, std::move(deck_name), std::move(deck_text));
  run.report_name = std::move(report_name);
  const Report report = read_report(report_text);
  refusal = report_refusal(run.deck, report_text, report);
  if (!refusal.empty()) return run;
  run.report = std::move(report_text);
  run.end = RunEnd::complete;
  run.exit_status = kExitNormal;
  run.has_motion = true;
  const DeckValues& deck = run.deck.deck;
  for (const HistoryRow& row : report.history) {
    run.acceleration.push_back(row.acceleration);
    run.velocity.push_back(row.velocity);
    run.displacement.push_back(row.displacement);
  }
  for (const HusidRow& row : report.husid) run.husid.push_back(row.fraction);
  // The spectra of the motion as printed, at the run's own periods: never
  // the report's table rows, which are interpolated between them.
  const std::vector<double> damping(deck.DAMP_RATIOS.begin(), deck.DAMP_RATIOS.begin() + deck.N_DAMP_RATIOS);
  const SpectrumResult spectrum = response_spectrum(run.acceleration, deck.DT_SIGNAL, run.periods(), damping);
  const std::size_t nd = damping.size();
  for (std::size_t d = 0; d < nd; ++d) {
    DampedSpectrum one;
    one.damping = damping[d];
    for (std::size_t j = 0; j < run.periods().size(); ++j) {
      one.sv.push_back(spectrum.sv[j * nd + d]);
      one.time_max.push_back(spectrum.time_max[j * nd + d]);
    }
    run.spectra.push_back(std::move(one));
  }
  const ReportFigures printed = report_figures(report);
  run.measures = printed.measures;
  run.measures.d5_75 = d5_75(run.husid, deck.DT_SIGNAL);
  run.after_phase1 = printed.after_phase1;
  run.final_match = printed.final_match;
  run.phase2_ran = printed.phase2_ran;
  run.motion_best = printed.motion_best;
  run.iteration_best = printed.iteration_best;
  run.seed_best = printed.seed_best;
  run.warnings = report.warnings;
  return run;
}

FinishedRun scaled_run(const FinishedRun& run, double factor) {
  FinishedRun scaled = run;
  scaled.scale_factor = run.scale_factor * factor;
  for (std::vector<double>* series : {&scaled.acceleration, &scaled.velocity, &scaled.displacement}) {
    for (double& value : *series) value *= factor;
  }
  for (DampedSpectrum& spectrum : scaled.spectra) {
    for (double& value : spectrum.sv) value *= factor;
  }
  RunMeasures& m = scaled.measures;
  for (double* peak : {&m.pga, &m.pga_before_scaling, &m.pgv, &m.pgd, &m.pfa, &m.cav, &m.housner}) *peak *= factor;
  for (double* energy : {&m.arias, &m.id_plus, &m.id_minus}) *energy *= factor * factor;
  return scaled;
}

std::string motion_refusal(const FinishedRun& run) {
  switch (run.end) {
    case RunEnd::stopped: return "the run stopped: STOP " + run.stop_message;
    case RunEnd::unreadable: return "the deck cannot be read: " + first_line(run.standard_error);
    case RunEnd::failed: return "the run failed: " + first_line(run.standard_error);
    case RunEnd::complete: break;
  }
  if (!run.has_motion) return "the run generated no motion (N_MOTIONS is " + std::to_string(run.deck.deck.N_MOTIONS) + ")";
  const DeckValues& deck = run.deck.deck;
  if (!(std::isfinite(deck.DT_SIGNAL) && deck.DT_SIGNAL > 0)) {
    return "the deck's time step DT_SIGNAL is not a positive number (" + exact_number_text(deck.DT_SIGNAL) + ")";
  }
  if (!(std::isfinite(deck.GRAV_ACCEL) && deck.GRAV_ACCEL > 0)) {
    return "the deck's gravity GRAV_ACCEL is not a positive number (" + exact_number_text(deck.GRAV_ACCEL) +
           "): the motion cannot be given in g";
  }
  for (double value : run.acceleration) {
    if (!std::isfinite(value)) return "the motion holds a value that is not a number";
  }
  return "";
}

}  // namespace synthoseis::kit
