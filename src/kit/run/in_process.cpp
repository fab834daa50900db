#include "kit/run/in_process.h"

#include <memory>
#include <sstream>

#include "base/capacities.h"
#include "base/floating_point.h"
#include "base/stop.h"
#include "driver/run_driver.h"
#include "driver/run_end.h"
#include "driver/run_state.h"
#include "kit/run/interruption.h"
#include "kit/run/run_state_views.h"
#include "kit/run/text_fields.h"
#include "report/report_stream.h"

namespace synthoseis::kit {

namespace {

RunEnd end_of(const RunEnding& ending) {
  if (ending.status == kExitUnreadableInput) return RunEnd::unreadable;
  if (ending.status != kExitNormal) return RunEnd::failed;
  return ending.standard_error.empty() ? RunEnd::complete : RunEnd::stopped;
}

}  // namespace

FinishedRun run_in_process(std::string deck_name, std::string deck_text) {
  return run_in_process(std::move(deck_name), std::move(deck_text), SYNTHESIZE_AND_REPORT);
}

FinishedRun run_in_process(std::string deck_name, std::string deck_text,
                           const std::function<void(RunState&)>& after_preparation) {
  FinishedRun run = run_of_deck(RunSource::in_process, std::move(deck_name), std::move(deck_text));
  std::unique_ptr<RunState> state;
  ReportStream report;
  std::string written;  // the report, section by section
  bool prepared = false;
  RunEnding ending;
  // A run asked to stop ends at the next flush point of its report.
  report.set_flush_hook(check_interruption);
  {
    ReportRedirect redirect(report);
    std::istringstream input(run.deck_text);
    // The environment of a fresh process, flags lowered: the note before a
    // stop names this run's flags alone.
    const FreshFloatingPoint environment;
    ending = run_to_ending([&] {
      state = std::make_unique<RunState>();
      // The deck is read once: the run's own preparation gives the deck as
      // the program takes it, kept before the synthesis moves the seed on.
      PREPARE_RUN(input, *state, [&] { written += report.take_text(); });
      run.deck.echo = written;
      run.deck.deck = state->deck;
      prepared = true;
      after_preparation(*state);
    });
  }
  run.report = written + report.take_text();
  run.exit_status = ending.status;
  run.standard_error = ending.standard_error;
  run.end = end_of(ending);
  if (run.end == RunEnd::stopped) run.stop_message = ending.stop_message;

  PreparedDeck& deck = run.deck;
  if (prepared) {
    deck.message = primary_damping_stop(deck.deck);
    deck.status = deck.message.empty() ? PreparedDeck::Status::ready : PreparedDeck::Status::stopped;
    const DeckValues kept = deck.deck;
    keep_prepared_deck(*state, deck);
    deck.deck = kept;
  } else {
    // Ended while preparing: the deck as far as the run took it.
    if (state) {
      deck.deck = state->deck;
      deck.layout = state->deck_layout;
    }
    deck.echo = written;
    deck.status = run.end == RunEnd::unreadable ? PreparedDeck::Status::unreadable : PreparedDeck::Status::stopped;
    deck.message = run.end == RunEnd::stopped ? ending.stop_message : first_line(run.standard_error);
    if (run.end == RunEnd::stopped) deck.error_lines = run.report.substr(written.size());
  }
  run.seed_given = deck.deck.RANDOM_SEED;

  if (run.end == RunEnd::complete && state && state->phase1.MOTION_BEST >= 1) keep_final_motion(*state, run);
  if (run.end == RunEnd::complete && state) {
    for (const RunWarning& warning : state->warnings) run.warnings.push_back(warning.lines.front());
  }
  return run;
}

}  // namespace synthoseis::kit
