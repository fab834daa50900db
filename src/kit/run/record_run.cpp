/*
 * Runs a recorded motion through the program in place of its synthesised one, either matched to
 * the deck's target or only compared with it. run_of_record prepares the given deck, refuses
 * unsuitable records, rewrites the deck to the record's duration and time step, and starts the run
 * with two callbacks. seed_stage puts the record where Phase 1 would leave its motion, and
 * summary_stage writes the closing metrics. Both share one SeedFound, filled during the run and
 * read afterwards to describe the seed. change_table then compares that seed with the final
 * motion.
 */
#include "kit/run/record_run.h"

#include <algorithm>
#include <cmath>

#include "adjustment/phase2.h"
#include "base/capacities.h"
#include "conditioning/baseline.h"
#include "conditioning/pga.h"
#include "driver/run_driver.h"
#include "driver/run_state.h"
#include "kit/run/in_process.h"
#include "kit/run/motion_measures.h"
#include "kit/run/run_state_views.h"
#include "kit/run/sha256.h"
#include "kit/run/text_fields.h"
#include "report/free_format.h"
#include "report/layout.h"
#include "report/report_stream.h"
#include "report/value_text.h"
#include "spectrum/response_spectrum.h"
#include "spectrum/spectrum_warnings.h"
#include "synthesis/match_metrics.h"

namespace synthoseis::kit {

namespace {

// The lines of one item group replaced by one line, which keeps the line
// end of the group's last line.
void replace_group(std::vector<std::string>& lines, const DeckLineSpan& span, const std::string& values) {
  const auto first = static_cast<std::size_t>(span.first_line - 1);
  const auto last = static_cast<std::size_t>(span.last_line - 1);
  const std::string& old = lines[last];
  // "\r\n" is tested first because it ends with "\n" too. The ending is copied before the erase,
  // which would leave the reference `old` dangling or pointing at another line.
  const std::string ending = old.ends_with("\r\n") ? "\r\n" : old.ends_with("\n") ? "\n" : "";
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first) + 1, lines.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  lines[first] = values + ending;
}

// A label of a labelled line: the words, a blank and dots to 45 columns.
std::string label(std::string_view words) {
  std::string text(words);
  text += ' ';
  while (text.size() < 45) text += '.';
  return text;
}

// The first largest absolute sample and its index.
std::size_t peak_index(std::span<const double> acc) {
  // The strict comparison keeps the earliest of equal peaks: 0.1, -0.3, 0.3 gives index 1. An
  // empty span also gives 0, so a caller that indexes with the result needs at least one sample.
  std::size_t peak = 0;
  for (std::size_t i = 1; i < acc.size(); ++i) {
    if (std::fabs(acc[i]) > std::fabs(acc[peak])) peak = i;
  }
  return peak;
}

// What the seed's stage found, for the summary and the run value.
struct SeedFound {
  // Stays 1, and t_rms stays 0, when the record is used as recorded.
  double scale_factor = 1;
  double t_rms = 0;
  std::vector<double> seed;  // the record, or the scaled seed
  MatchResult seed_fit, adjusted_fit;
};

// The primary damping's spectrum of the motion into the run's spectrum
// arrays, and its fit to the target.
MatchResult fit_of(RunState& state, std::span<const double> acc) {
  // Each call overwrites the run's spectrum arrays, so anything needed from an earlier spectrum
  // must be read before the next call. The last call decides which motion's spectrum the state
  // holds.
  const DeckValues& deck = state.deck;
  Phase1Storage& arrays = state.arrays;
  WRITE_SPECT_WARNING(SPECT(MAX_DAMP_VALS, arrays.SV_SPECT, arrays.TIME_MAX_SPECT, arrays.PFA_MAX, arrays.PFA_PERIOD,
                            acc, deck.N_PTS_SIGNAL, deck.DT_SIGNAL, state.PERIODS_SPECT, deck.N_PERIODS_SPECT,
                            deck.DAMP_RATIOS, PRIMARY_DAMPING_ONLY),
                      state.warnings);
  return MATCH_METRICS(MAX_DAMP_VALS, deck.N_PERIODS_SPECT, state.SV_TARGET_SPECT, arrays.SV_SPECT);
}

void fit_lines(const MatchResult& fit, std::string_view equivalent_label) {
  WRITE_LABELLED(label("  NORMALIZED MEAN DIFFERENCE - OVERALL"), REAL_TO_TEXT(fit.DIFF_MEAN_OVERALL), "[%]");
  WRITE_LABELLED(label("  NORMALIZED MEAN DIFFERENCE - TOP 5%"), REAL_TO_TEXT(fit.DIFF_MEAN_TOP5), "[%]");
  WRITE_LABELLED(label("  NORMALIZED STANDARD DEVIATION"), REAL_TO_TEXT(fit.DIFF_STD), "[%]");
  WRITE_LABELLED(label(equivalent_label), REAL_TO_TEXT(fit.DIFF_EQUIV), "[%]");
}

// The record into ACC_BEST_PHASE1 as Phase 1 would leave its motion, and
// the section of the report that says what was done.
void seed_stage(RunState& state, const RecordedMotion& record, RecordUse use, SeedFound& found) {
  const DeckValues& deck = state.deck;
  const std::int32_t n = deck.N_PTS_SIGNAL;
  const double dt = deck.DT_SIGNAL;
  // A view into the run's own array, so the steps below change the motion in place. The copy needs
  // a record of exactly n samples, which run_of_record checks before this stage can run.
  std::span<double> acc(state.arrays.ACC_BEST_PHASE1.data(), static_cast<std::size_t>(n));
  std::copy(record.acceleration.begin(), record.acceleration.end(), acc.begin());
  const RecordOrigin& origin = record.origin;

  WRITE_LINE("(/,80('*'),/,T11,'RECORDED MOTION IN PLACE OF PHASE 1 (FREQUENCY-DOMAIN SYNTHESIS)',/,80('*'))");
  WRITE_FREE();
  WRITE_FREE({"RECORD FILE: " + origin.file + " (" + origin.format + ")"});
  std::string described;
  // Empty fields are skipped without leaving a stray separator: an event "A" and a station "B"
  // alone give "A, B".
  for (const std::string* field : {&origin.event, &origin.date, &origin.station, &origin.component}) {
    if (!field->empty()) described += (described.empty() ? "" : ", ") + *field;
  }
  if (!described.empty()) WRITE_FREE({"RECORD: " + described});
  WRITE_FREE({"UNIT OF THE RECORD: " + origin.unit + "; " + origin.conversion});
  WRITE_FREE();
  WRITE_LABELLED(label("NUMBER OF SAMPLES OF THE RECORD"), INT_TO_TEXT(n), "[#]");
  WRITE_LABELLED(label("TIME STEP OF THE RECORD"), REAL_TO_TEXT(dt), "[s]");
  const std::size_t peak = peak_index(acc);
  // Taken before any correction or scaling, so these two fields describe the record itself. Sample
  // i lies at i * dt: a peak at index 250 with a step of 0.01 s is at 2.5 s.
  state.phase1.PGA_BEFORE_PHASE1 = std::fabs(acc[peak]);
  state.phase1.T_PGA_BEFORE_PHASE1 = static_cast<double>(peak) * dt;
  WRITE_LABELLED(label("PEAK GROUND ACCELERATION OF THE RECORD"), REAL_TO_TEXT(state.phase1.PGA_BEFORE_PHASE1),
                 deck.UNIT_ACC);
  WRITE_LABELLED(label("AT TIME"), REAL_TO_TEXT(state.phase1.T_PGA_BEFORE_PHASE1), "[s]");

  if (use == RecordUse::match) {
    // The baseline comes first so that the least-squares factor is fitted to the corrected motion,
    // the one that goes on.
    CORRECT_BASELINE(n, acc, dt);
    RESCALE_LEAST_SQUARES(acc, n, dt, state.PERIODS_SPECT, deck.N_PERIODS_SPECT, state.SV_TARGET_SPECT,
                          deck.DAMP_RATIOS, state.arrays.SV_SPECT, state.arrays.TIME_MAX_SPECT, state.warnings);
    // The factor the rescale applied, from the spectrum it leaves of the
    // motion before scaling: the least-squares fit of that spectrum to the
    // target, summed in period order.
    double numerator = 0, denominator = 0;
    for (std::int32_t j = 0; j < deck.N_PERIODS_SPECT; ++j) {
      // The damping index runs fastest, so a stride of MAX_DAMP_VALS picks the primary damping at
      // each period. Targets 2 and 4 against values 1 and 2 give (2 + 8) / (1 + 4) = 2. The loop
      // must precede fit_of, which replaces these values with the scaled motion's spectrum.
      const double s = state.arrays.SV_SPECT[static_cast<std::size_t>(j) * MAX_DAMP_VALS];
      numerator += state.SV_TARGET_SPECT[static_cast<std::size_t>(j)] * s;
      denominator += s * s;
    }
    // A spectrum of practically nothing gives no usable quotient, so the factor is then given as
    // 1.
    found.scale_factor = denominator > 1.0e-12 ? numerator / denominator : 1.0;
    // Copied now because ADJUST_PGA below changes acc in place: the seed is the scaled record
    // before it is brought to the target PGA, and seed_fit belongs to that same motion.
    found.seed.assign(acc.begin(), acc.end());
    found.seed_fit = fit_of(state, acc);
    WRITE_FREE();
    WRITE_FREE({"THE SEED: THE RECORD BASELINE-CORRECTED AND SCALED TO THE TARGET (LEAST SQUARES)"});
    WRITE_LABELLED(label("LEAST-SQUARES SCALE FACTOR"), REAL_TO_TEXT(found.scale_factor), "[-]");
    WRITE_LABELLED(label("PEAK GROUND ACCELERATION OF THE SEED"), REAL_TO_TEXT(std::fabs(acc[peak_index(acc)])),
                   deck.UNIT_ACC);
    WRITE_LABELLED(label("EQUIVALENCE DIFFERENCE OF THE SEED"), REAL_TO_TEXT(found.seed_fit.DIFF_EQUIV), "[%]");
    // As every motion of a run enters Phase 2: at the target PGA.
    double before = 0, at = 0;
    // The two locals keep state.phase1 holding the peak and time of the record as recorded.
    WRITE_PGA_WARNING(ADJUST_PGA(n, acc, deck.PGA_TARGET, before, at, dt, state.grid.T_RMS), state.warnings);
    WRITE_FREE();
    WRITE_FREE({"THE SEED BROUGHT TO THE TARGET PGA (ADJUST_PGA), WINDOW PERIOD T_RMS"});
    found.t_rms = state.grid.T_RMS;
    WRITE_LABELLED(label("WINDOW PERIOD T_RMS"), REAL_TO_TEXT(found.t_rms), "[s]");
    WRITE_LABELLED(label("PEAK GROUND ACCELERATION"), REAL_TO_TEXT(std::fabs(acc[peak_index(acc)])), deck.UNIT_ACC);
  } else {
    found.seed.assign(acc.begin(), acc.end());
  }
  // Fitted again because the PGA adjustment changed the motion since seed_fit. For an unmatched
  // record this is the only fit, and it serves as both.
  found.adjusted_fit = fit_of(state, acc);
  if (use == RecordUse::match) {
    WRITE_LABELLED(label("EQUIVALENCE DIFFERENCE"), REAL_TO_TEXT(found.adjusted_fit.DIFF_EQUIV), "[%]");
  } else {
    found.seed_fit = found.adjusted_fit;
  }
  Phase1Result& phase1 = state.phase1;
  // Fills the result Phase 1 would have left: one motion, numbered 1, with iteration and seed 0
  // because neither an iteration nor a random seed produced it.
  phase1.MOTION_BEST = 1;
  phase1.ITER_BEST_PHASE1 = 0;
  phase1.SEED_BEST = 0;
  phase1.RESULT_BEST_PHASE1 = found.adjusted_fit;
  phase1.EQUIV_BEST_PHASE1 = found.adjusted_fit.DIFF_EQUIV;
  FLUSH_REPORT();
}

// In place of the overall best motion's section: the fit of the seed and
// of the final motion.
void summary_stage(const RunState& state, RecordUse use, const SeedFound& found) {
  if (use == RecordUse::match) {
    WRITE_LINE("(/, 80('#'), //, T29, 'MATCHED RECORDED MOTION', //, 80('#'), /)");
    WRITE_LINE("(T11, 'METRICS OF THE SEED (THE RECORD SCALED TO THE TARGET):')");
    fit_lines(found.seed_fit, "  EQUIVALENT DIFFERENCE (SEED)");
    WRITE_FREE();
    // With MAX_STATES below 1 there is no adjustment to report, and the seed's metrics stand
    // alone. run_of_record sets phase2_ran by the same condition, so the two must change together.
    if (state.deck.MAX_STATES >= 1) {
      WRITE_LINE("(T11, 'METRICS AFTER TIME-DOMAIN ADJUSTMENT WITH CORRECTIVE WAVELETS:')");
      fit_lines(state.RESULT_FINAL, "  EQUIVALENT DIFFERENCE (BEST OF PHASE 2)");
      WRITE_FREE();
    }
  } else {
    WRITE_LINE("(/, 80('#'), //, T23, 'RECORDED MOTION AGAINST THE TARGET', //, 80('#'), /)");
    WRITE_LINE("(T11, 'METRICS OF THE RECORD AS RECORDED:')");
    fit_lines(state.RESULT_FINAL, "  EQUIVALENT DIFFERENCE");
    WRITE_FREE();
  }
  FLUSH_REPORT();
}

std::string duration_text(double seconds) { return formatted("%g", seconds) + " s"; }

}  // namespace

std::string record_deck_text(const std::string& deck_text, double dt, std::size_t samples) {
  const DeckLayout layout = read_deck_layout(deck_text);
  const DeckLineSpan envelope = layout[DeckGroup::ENVELOPE];
  const DeckLineSpan step = layout[DeckGroup::STEP_AND_PGA];
  // Both groups must have been found, and the time step must come after the envelope without
  // sharing a line with it; otherwise replacing one would disturb the other. The empty text tells
  // the caller that no deck could be made.
  if (envelope.last_line < 1 || step.last_line < 1 || step.first_line <= envelope.last_line) return "";
  std::vector<std::string> lines = lines_keeping_ends(deck_text);
  // n samples span n - 1 steps: 4001 samples at 0.005 s last 20 s. `samples` must be at least 1,
  // or the unsigned subtraction wraps; record_refusal turns an empty record away before this is
  // called.
  const double duration = static_cast<double>(samples - 1) * dt;
  // The later group first: the earlier one's lines stay where they are.
  replace_group(lines, step, exact_text(dt) + " " + exact_text(layout.as_read.PGA_TARGET));
  // The record's duration replaces the deck's here, while the step's line above keeps the PGA as
  // the deck gave it, not as the checks may have changed it.
  replace_group(lines, envelope, "1 0 0 " + exact_text(duration));
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

std::string record_refusal(const PreparedDeck& target, const RecordedMotion& record) {
  if (target.status != PreparedDeck::Status::ready) return "the deck does not run: " + target.message;
  const std::size_t n = record.acceleration.size();
  const double dt = record.origin.time_step;
  if (n > static_cast<std::size_t>(MAX_ACC_PTS)) {
    return "the record has " + std::to_string(n) + " samples, more than the " + std::to_string(MAX_ACC_PTS) +
           " of a time history a run holds (MAX_ACC_PTS)";
  }
  // Written as a negated >= so that a NaN time step is refused too. An empty record counts as 0 s,
  // which avoids wrapping n - 1. At 0.01 s, 101 samples last 1 s and pass; 100 last 0.99 s and do
  // not.
  if (!(static_cast<double>(n > 0 ? n - 1 : 0) * dt >= 1.0)) {
    return "the record lasts " + duration_text(static_cast<double>(n > 0 ? n - 1 : 0) * dt) +
           "; a run's motion lasts at least 1 s";
  }
  // Two samples a period at least, at the shortest period the deck's
  // spectra reach (that of its target).
  const double shortest = target.deck.T_TARGET_MIN;
  // Equality passes: with a shortest period of 0.04 s, a step of 0.02 s is accepted and 0.025 s is
  // refused.
  if (2.0 * dt > shortest) {
    return "its time step " + exact_text(dt) + " s is coarser than the target's shortest period " +
           exact_text(shortest) + " s needs: at most " + exact_text(shortest / 2.0) +
           " s, two samples a period (resample the record, or give a deck whose periods start later)";
  }
  // No factor can bring a motion of zeros to a target. An empty record, for which all_of is true,
  // has already been refused by its duration.
  if (std::all_of(record.acceleration.begin(), record.acceleration.end(), [](double a) { return a == 0.0; })) {
    return "the record holds no motion: every sample is 0";
  }
  return "";
}

std::string run_of_record(const std::string& deck_name, const std::string& deck_text, const RecordedMotion& record,
                          RecordUse use, FinishedRun& run) {
  // The deck is prepared as given, since the record is judged against its own target; the run
  // itself uses the derived text.
  const PreparedDeck target = prepare_deck(deck_text);
  std::string reason = record_refusal(target, record);
  if (!reason.empty()) return reason;
  const std::string derived = record_deck_text(deck_text, record.origin.time_step, record.acceleration.size());
  if (derived.empty()) return "the deck cannot be read up to its time step";
  SeedFound found;
  FinishedRun made = run_in_process(deck_name, derived, [&](RunState& state) {
    // The run works out its sample count from the derived deck. This check guards the copy in
    // seed_stage, where a longer record would write past the view and a shorter one would leave
    // old values at its end.
    if (static_cast<std::size_t>(state.deck.N_PTS_SIGNAL) != record.acceleration.size()) {
      throw std::runtime_error("the deck with the record's duration holds " + std::to_string(state.deck.N_PTS_SIGNAL) +
                               " samples, not the record's " + std::to_string(record.acceleration.size()));
    }
    GivenMotion motion;
    motion.adjust = use == RecordUse::match;
    // The callbacks capture `found`, `record` and `use` by reference, so these must outlive the
    // run. seed_stage fills `found` before summary_stage reads it.
    motion.seed = [&](RunState& s) { seed_stage(s, record, use, found); };
    motion.summary = [&](const RunState& s) { summary_stage(s, use, found); };
    ADJUST_GIVEN_MOTION_AND_REPORT(state, motion);
  });
  if (made.end == RunEnd::stopped) return "the run on the deck stopped: STOP " + made.stop_message;
  if (made.end != RunEnd::complete || !made.has_motion) {
    return "the run on the deck failed: " + first_line(made.standard_error);
  }
  made.source = RunSource::record;
  made.phase2_ran = use == RecordUse::match && made.deck.deck.MAX_STATES >= 1;
  RecordSeed seed;
  seed.origin = record.origin;
  seed.matched = use == RecordUse::match;
  seed.target_deck_name = deck_name;
  // Name and hash are those of the deck the caller gave, not of the derived text the run was made
  // on.
  seed.target_deck_sha256 = sha256_hex(deck_text);
  seed.scale_factor = found.scale_factor;
  seed.acceleration = std::move(found.seed);
  seed.match = figures(found.seed_fit);
  const double dt = made.time_step();
  std::vector<double> damping;
  // Taking the ratios from the finished run, in its order, makes the seed's rows line up one to
  // one with the run's own, at the same periods.
  for (const DampedSpectrum& spectrum : made.spectra) damping.push_back(spectrum.damping);
  SpectrumResult spectra = response_spectrum(seed.acceleration, dt, made.periods(), damping);
  seed.spectra = std::move(spectra.rows);
  // The seed is measured with the run's gravity, periods and first damping ratio, so that
  // differences in change_table come from the motion and not from the way it was measured. front()
  // needs at least one spectrum in the run.
  MotionMeasures measured = motion_measures(seed.acceleration, dt, made.gravity(), made.periods(), damping.front());
  seed.measures = measured.measures;
  seed.velocity = std::move(measured.velocity);
  seed.displacement = std::move(measured.displacement);
  seed.t_rms = found.t_rms;
  // No seed of the random generator made the motion.
  made.seed_given = 0;
  made.seed_best = 0;
  made.record = std::move(seed);
  // Assigned last: on each earlier return with a reason, the caller's run is left as it was.
  run = std::move(made);
  return "";
}

std::vector<MeasureChange> change_table(const FinishedRun& run) {
  std::vector<MeasureChange> changes;
  // A run that did not start from a record has no seed to compare with, and gives an empty table.
  if (!run.record) return changes;
  const RecordSeed& seed = *run.record;
  const auto add = [&](std::string name, MeasureUnit unit, double before, double after, bool relative = true) {
    MeasureChange change{std::move(name), unit, before, after, 0, relative};
    // Dividing by the magnitude keeps the sign of the change: 0.2 to 0.25 gives +25, and -2 to -1
    // gives +50. From 0 the percentage stays 0, and change_text prints a dash for it.
    if (before != 0) change.percent = (after - before) / std::fabs(before) * 100.0;
    changes.push_back(change);
  };
  for (const char* key : {"PGA", "PGV", "PGD", "Arias", "CAV", "D5-75", "D5-95"}) {
    // The result is used without a null test, so each key listed above must exist in the measure
    // table; renaming a row there means changing it here.
    const Measure* measure = find_measure(key);
    add(key, measure->unit, seed.measures.*measure->value, run.measures.*measure->value);
  }
  const auto last = [](const std::vector<double>& series) { return series.empty() ? 0.0 : std::fabs(series.back()); };
  // End values are residuals that may lie close to zero, where a percentage says little, so they
  // are marked as not relative and change_text shows a dash.
  add("end velocity", MeasureUnit::velocity, last(seed.velocity), last(run.velocity), false);
  add("end displacement", MeasureUnit::length, last(seed.displacement), last(run.displacement), false);
  return changes;
}

std::string change_text(const MeasureChange& change) {
  // The sign is printed for increases too, with one decimal: 25 becomes "+25.0 %".
  return change.relative && change.seed != 0 ? formatted("%+.1f", change.percent) + " %" : std::string("-");
}

}  // namespace synthoseis::kit
