/*
 * Rebuilds a run value from a report's text and its deck. The deck is prepared first, because the
 * report is judged against it, and a refusal returns before any motion is stored. Past that point
 * the histories come from the printed rows, the spectra are computed from the acceleration, and
 * the remaining figures are taken from the report.
 */
#include "kit/run/from_report.h"

#include "base/stop.h"
#include "kit/run/report_reader.h"

namespace synthoseis::kit {

FinishedRun run_from_report(std::string deck_name, std::string deck_text, std::string report_name,
                            std::string report_text, std::string& refusal) {
  FinishedRun run = run_of_deck(RunSource::report, std::move(deck_name), std::move(deck_text));
  run.deck = prepare_deck(run.deck_text);
  run.seed_given = run.deck.deck.RANDOM_SEED;
  run.report_name = std::move(report_name);
  const Report report = read_report(report_text);
  refusal = report_refusal(run.deck, report_text, report);
  // The value returned here still has its defaults: end is failed, exit_status is 2 and has_motion
  // is false.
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
  // Needs the acceleration filled above and the periods laid out by prepare_deck.
  run.spectra = response_spectrum(run.acceleration, deck.DT_SIGNAL, run.periods(), damping).rows;
  const ReportFigures printed = report_figures(report);
  run.measures = printed.measures;
  // Must follow the assignment of measures, which would otherwise overwrite this duration.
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

}  // namespace synthoseis::kit
