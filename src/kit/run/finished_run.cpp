/*
 * Starts, measures, scales and vets run values in memory; nothing here reads a file or runs the
 * program. run_of_deck begins a value whose remaining fields its caller fills in. d5_75 expects
 * the fractions that normalised_husid returns, and scaled_run works on a copy, so its argument
 * keeps its motion. motion_refusal returns the first reason it finds against the motion.
 */
#include "kit/run/finished_run.h"

#include <cmath>

#include "base/version.h"
#include "kit/run/sha256.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit {

FinishedRun run_of_deck(RunSource source, std::string deck_name, std::string deck_text) {
  FinishedRun run;
  run.source = source;
  run.made_by = "synthoseis-kit " + std::string(program_version());
  run.deck_name = std::move(deck_name);
  run.deck_text = std::move(deck_text);
  // Hashes the member, since the parameter has already been moved from.
  run.deck_sha256 = sha256_hex(run.deck_text);
  return run;
}

std::vector<double> normalised_husid(std::span<const double> cumulative) {
  std::vector<double> fraction;
  const double total = cumulative.empty() ? 0.0 : cumulative.back();
  // A NaN total fails this comparison too and gives the empty series. Cumulative values 1, 3, 4
  // become 0.25, 0.75, 1.
  if (total > 1.0e-12) {
    fraction.resize(cumulative.size());
    for (std::size_t i = 0; i < cumulative.size(); ++i) fraction[i] = cumulative[i] / total;
  }
  return fraction;
}

double d5_75(std::span<const double> husid_fraction, double dt) {
  // The negated comparisons step over NaN samples as not reached. With fractions 0.01, 0.06, 0.4,
  // 0.8 and dt 0.01, first is 1 and i ends at 3, giving 0.02 s. A sample that reaches both levels
  // at once gives 0.
  std::size_t i = 0;
  while (i < husid_fraction.size() && !(husid_fraction[i] >= 0.05)) ++i;
  if (i == husid_fraction.size()) return 0.0;
  const std::size_t first = i;
  while (i < husid_fraction.size() && !(husid_fraction[i] >= 0.75)) ++i;
  if (i == husid_fraction.size()) return 0.0;
  return static_cast<double>(i) * dt - static_cast<double>(first) * dt;
}

const char* source_name(RunSource source) {
  switch (source) {
    case RunSource::in_process: return "in-process run";
    case RunSource::report: return "report";
    case RunSource::record: return "recorded motion";
  }
  return "in-process run";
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

FinishedRun scaled_run(const FinishedRun& run, double factor) {
  FinishedRun scaled = run;
  // Factors accumulate: a run already scaled by 2 and scaled again by 1.5 carries 3.
  scaled.scale_factor = run.scale_factor * factor;
  for (std::vector<double>* series : {&scaled.acceleration, &scaled.velocity, &scaled.displacement}) {
    for (double& value : *series) value *= factor;
  }
  for (DampedSpectrum& spectrum : scaled.spectra) {
    // time_max stays as it is, because scaling a linear oscillator's input does not move its peak
    // in time.
    for (double& value : spectrum.sv) value *= factor;
  }
  scaled.measures = scaled_measures(run.measures, factor);
  if (scaled.record) {
    // The seed follows the motion so the two stay comparable; its own scale_factor, the fit to the
    // target, is kept.
    RecordSeed& seed = *scaled.record;
    for (std::vector<double>* series : {&seed.acceleration, &seed.velocity, &seed.displacement}) {
      for (double& value : *series) value *= factor;
    }
    for (DampedSpectrum& spectrum : seed.spectra) {
      for (double& value : spectrum.sv) value *= factor;
    }
    seed.measures = scaled_measures(seed.measures, factor);
  }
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
  // Written as a negated test so that NaN is refused along with infinity, zero and negative steps.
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
