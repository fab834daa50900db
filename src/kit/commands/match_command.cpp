/*
 * Matches one, two or three recorded components to the target of a deck and reports what the
 * matching changed. The decks and records are read first, then each component goes through a run
 * of its own, and the finished runs feed everything after that: the folder files, the pair spectra
 * of the first two components and the printed summary. Output files are gathered in memory and
 * written together at the end, and the summary is printed only once they are in place. Steps that
 * can fail return a reason as text, where an empty text means success.
 */
#include "kit/commands/match_command.h"

#include <cmath>

#include "kit/commands/commands.h"
#include "kit/files/export.h"
#include "kit/files/output_files.h"
#include "kit/files/quoting.h"
#include "kit/files/record_motion.h"
#include "kit/files/spectra.h"
#include "kit/files/units.h"
#include "kit/run/exit_status.h"
#include "kit/run/input_files.h"
#include "kit/run/record_run.h"
#include "kit/run/text_fields.h"
#include "kit/suite/suite_folder.h"
#include "kit/suite/suite_rules.h"

namespace synthoseis::kit {

namespace fs = std::filesystem;

namespace {

std::string file_name(const std::string& path) { return fs::path(path).filename().string(); }

// Fills up with spaces to the width; a text that is already as long stays whole. "0.9" at width 12
// gets nine spaces, while a longer label pushes the later columns to the right.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Five significant digits, for reading only: 1234.567 becomes 1234.6. The CSV uses exact_text
// instead.
std::string shown(double value) { return formatted("%.5g", value); }

}  // namespace

// Compares a spectrum with the run's target, period by period, and returns the largest gap in
// percent with its period. Too low counts like too high: 0.8 against a target of 1 gives 20, as
// does 1.2. The values of sv must be at the run's own periods, in the same order, since they are
// paired by index. On a tie the earlier period stays.
Deviation largest_deviation(const FinishedRun& run, const std::vector<double>& sv) {
  Deviation worst;
  for (std::size_t j = 0; j < sv.size() && j < run.target_sv().size(); ++j) {
    const double deviation = std::fabs(sv[j] / run.target_sv()[j] - 1.0) * 100.0;
    if (deviation > worst.percent) worst = {deviation, run.periods()[j]};
  }
  return worst;
}

std::string match_summary(const FinishedRun& run) {
  // The run must come from a record and hold at least one spectrum for both seed and match;
  // neither is tested here. The first spectrum of each is the one compared with the target.
  const RecordSeed& seed = *run.record;
  const std::string unit = export_unit(run.deck.deck).length;
  const Deviation seed_worst = largest_deviation(run, seed.spectra.front().sv);
  const Deviation match_worst = largest_deviation(run, run.spectra.front().sv);
  std::string out = "  seed: the record in " + seed.origin.unit + " (" + seed.origin.conversion +
                    "), baseline-corrected and scaled by " + shown(seed.scale_factor) + "; window period T_RMS " +
                    shown(seed.t_rms) + " s\n";
  out += "                                          seed        matched\n";
  out += "  equivalence difference [%]        " + padded(shown(seed.match.equivalent), 12) +
         shown(run.final_match.equivalent) + "\n";
  out += "  largest deviation from target [%] " + padded(shown(seed_worst.percent), 12) + shown(match_worst.percent) +
         "   (at " + shown(seed_worst.period) + " and " + shown(match_worst.period) + " s, over the deck's " +
         std::to_string(run.periods().size()) + " periods)\n";
  out += "  " + padded("measure", 32) + padded("seed", 14) + padded("matched", 14) + "change\n";
  // The column widths 32, 14 and 14 repeat those of the heading above and have to change together
  // with it.
  for (const MeasureChange& change : change_table(run)) {
    out += "  " + padded(change.name + " " + unit_label(unit, change.unit), 32) + padded(shown(change.seed), 14) +
           padded(shown(change.matched), 14) +
           change_text(change) + "\n";
  }
  return out;
}

// Returns kExitUnusable when it refuses, kExitWarnings when the files could not be written or
// there was a warning, and kExitDone otherwise.
int run_match(const MatchCommand& command, std::ostream& out, std::ostream& err) {
  const std::string prefix = "synthoseis-kit match: ";
  // Prints the reason and hands back the status, so a failing step can leave with a single return.
  auto refuse = [&](const std::string& reason) {
    err << prefix << reason << "\n";
    return kExitUnusable;
  };
  RecordTargets targets;
  std::string reason =
      read_record_targets(command.deck_path, command.vertical_deck_path, command.reading, command.resample, targets);
  if (!reason.empty()) return refuse(reason);
  const std::string& deck_text = targets.deck_text;
  const std::string& vertical_text = targets.vertical_text;
  const records::ReadOptions& options = targets.options;
  // Holds pointers, not copies, so the decks must outlive their use in record_set below.
  const std::vector<const PreparedDeck*> decks = targets.decks();
  RecordSet set;
  std::vector<RecordFile> record_files;
  for (const std::string& path : command.records) record_files.push_back({path, ""});
  reason = record_set(record_files, options, command.resample, decks, set);
  if (!reason.empty()) return refuse(reason);
  // Taken from the components found, not from the files named, because one file can supply
  // several. From here on the index fixes the role: 0 is H1, 1 is H2, 2 is V.
  const std::size_t count = set.components.size();
  if (count == 3 && command.vertical_deck_path.empty()) {
    return refuse("a vertical component V needs its own target: --vertical-target VDECK");
  }
  // The reverse case is refused too: a vertical target without a third component would otherwise
  // go unused without a word.
  if (count < 3 && !command.vertical_deck_path.empty()) {
    return refuse("--vertical-target belongs to a set of three components, H1 H2 V");
  }
  // Notes are only shown; unlike warnings they do not change the exit status.
  for (const std::string& note : set.notes) err << prefix << "note: " << note << "\n";

  std::vector<FinishedRun> runs(count);
  std::vector<std::string> warnings;
  for (std::size_t c = 0; c < count; ++c) {
    const bool is_vertical = c == 2;
    // Name and text of the deck must be chosen by the same test, so that the run is labelled with
    // the deck it was matched to. H1 and H2 share one deck.
    reason = run_of_record(file_name(is_vertical ? command.vertical_deck_path : command.deck_path),
                           is_vertical ? vertical_text : deck_text, set.components[c], RecordUse::match, runs[c]);
    if (!reason.empty()) return refuse(file_name(set.components[c].origin.file) + ": " + reason);
    for (const std::string& warning : runs[c].warnings) warnings.push_back(file_name(set.components[c].origin.file) + ": " + warning);
  }

  std::vector<OutputFile> files;
  static const char* const kFolders[] = {"h1", "h2", "v"};
  // A separate loop, so no folder is created until every component has run without a refusal.
  for (std::size_t c = 0; c < count; ++c) {
    // A single record writes straight into the chosen folder; a set gets one subfolder per
    // component. The table has three names, so count must not exceed 3.
    const fs::path folder = count == 1 ? command.folder : command.folder / kFolders[c];
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return refuse("cannot create " + folder.string() + ": " + error.message());
    for (OutputFile& file : run_folder_files(runs[c], folder, run_stem(runs[c]), command.formats, command.page, warnings)) {
      // Gathered in one list across the components, so the write below succeeds or fails for the
      // set as a whole.
      files.push_back(std::move(file));
    }
  }
  std::string pair_text;
  if (count >= 2) {
    // The pair spectra of seeds and matches at the deck's periods, against
    // the target and the share of it ASCE/SEI 7-16 asks of matched motions'
    // maximum-direction spectra.
    const RuleNumbers& asce = *find_rule("asce7-16");
    const FinishedRun& h1 = runs[0];
    const double damping = h1.spectra.front().damping;
    // The time step, periods and damping of H1 stand for both components. The vertical component
    // takes no part in the pair.
    const PairSpectraResult seed = pair_spectra_of(h1.record->acceleration, runs[1].record->acceleration,
                                                   h1.time_step(), h1.periods(), damping);
    const PairSpectraResult match =
        pair_spectra_of(h1.acceleration, runs[1].acceleration, h1.time_step(), h1.periods(), damping);
    const std::string acc = unit_label(export_unit(h1.deck.deck).length, "/s2");
    std::string csv = "period [s],target PSA " + acc + "," + formatted("%g", asce.set_lower_ratio_matched) +
                      " x target " + acc + ",seed RotD50 " + acc + ",seed RotD100 " + acc + ",matched RotD50 " + acc +
                      ",matched RotD100 " + acc + ",matched GM " + acc + ",matched SRSS " + acc + "\n";
    double least = 0, least_period = 0;
    for (std::size_t j = 0; j < h1.periods().size(); ++j) {
      const double period = h1.periods()[j];
      // The target is kept as spectral velocity and is converted here, so that it can be set
      // against the pair's accelerations.
      const double target = pseudo_acceleration(h1.target_sv()[j], period);
      const double ratio = match.rotd100[j] / (asce.set_lower_ratio_matched * target);
      // The first period sets the starting value, since the initial 0 would never be undercut.
      // With a target of 2, a share of 1.5 and a RotD100 of 3.3, the ratio is 3.3 / 3 = 1.1; a
      // value below 1 falls short.
      if (j == 0 || ratio < least) {
        least = ratio;
        least_period = period;
      }
      // The nine values follow the nine column titles above in order; a column has to be added in
      // both places.
      for (double value : {period, target, asce.set_lower_ratio_matched * target, seed.rotd50[j], seed.rotd100[j],
                           match.rotd50[j], match.rotd100[j], match.geometric_mean[j], match.srss[j]}) {
        csv += exact_text(value) + ",";
      }
      // Turns the comma after the last value into the line end.
      csv.back() = '\n';
    }
    files.push_back({command.folder / "pairs.csv", csv});
    // A least ratio below 1 only adds a remark to this line. It is no warning and leaves the exit
    // status alone.
    pair_text = "Pair H1 H2: matched RotD100 against " + formatted("%g", asce.set_lower_ratio_matched) +
                " x target (" + std::string(asce.set_lower_matched_clause) + ", matched motions) over the deck's " +
                std::to_string(h1.periods().size()) + " periods: least ratio " + formatted("%.4f", least) + " at " +
                shown(least_period) + " s" + (least >= 1.0 ? "" : " (below: a suite's check judges its mean)") +
                "\n";
  }
  // Printed before writing, so they are seen even when the write fails.
  for (const std::string& warning : warnings) err << prefix << "warning: " << warning << "\n";
  const std::string failure = write_all_or_nothing(files);
  if (!failure.empty()) {
    err << prefix << failure << "\n";
    return kExitWarnings;
  }
  for (std::size_t c = 0; c < count; ++c) {
    const RecordOrigin& origin = runs[c].record->origin;
    std::string described;
    // Empty fields are skipped along with their comma: an event and a station without a date read
    // "event, station".
    for (const std::string* field : {&origin.event, &origin.date, &origin.station, &origin.component}) {
      if (!field->empty()) described += (described.empty() ? "" : ", ") + *field;
    }
    out << (count == 1 ? std::string() : std::string(component_label(static_cast<int>(c))) + ": ") << "matched "
        << file_name(origin.file) << (described.empty() ? "" : " (" + described + ")") << " to "
        << runs[c].record->target_deck_name << "\n"
        << match_summary(runs[c]);
  }
  out << pair_text;
  out << "Written: " << command.folder.string() << " (" << files.size() << " files)\n";
  // Files written with warnings still give a status of their own, so a script can tell them from
  // an untroubled match.
  return warnings.empty() ? kExitDone : kExitWarnings;
}

}  // namespace synthoseis::kit
