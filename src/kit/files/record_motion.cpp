/*
 * Turns record files into the motions a run takes, in the unit of the deck. record_set reads and
 * optionally resamples each file, splits it into records of one component, passes each through
 * recorded_motion for checking and conversion, and then pads the shorter ones. read_record_targets
 * prepares the decks and reader options such a command needs, and RecordTargets::decks lists the
 * decks in component order. Each step reports failure as a line of text, with "" for success, and
 * the set or targets may be partly filled when a refusal comes back.
 */
#include "kit/files/record_motion.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "kit/files/quoting.h"
#include "kit/files/record_tables.h"
#include "kit/files/records/resample.h"
#include "kit/files/records/units.h"
#include "kit/files/units.h"
#include "kit/run/input_files.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit {

// All checks come before the first write to motion, so a refusal leaves it as it was.
std::string recorded_motion(const records::Record& record, const PreparedDeck& deck, RecordedMotion& motion) {
  const records::Provenance& p = record.provenance;
  // This also refuses a record with no components, so front() below has an element to return.
  if (record.components.size() != 1) {
    std::string names;
    for (const records::Component& one : record.components) names += (names.empty() ? "" : ", ") + one.name;
    return p.file + ": the file holds " + std::to_string(record.components.size()) + " components (" + names +
           "): choose one with --component";
  }
  // The record's words go into the header lines of the AT2 and text files
  // written from the run, and into its report: one line each.
  for (const auto& [field, text] : {std::pair{"file name", &p.file}, std::pair{"title", &p.name}, std::pair{"event", &p.event},
                                    std::pair{"date", &p.date}, std::pair{"station", &p.station},
                                    std::pair{"component", &p.component}}) {
    const std::string refusal = header_line_refusal(*text);
    if (!refusal.empty()) return p.file + ": the record's " + field + " " + refusal;
  }
  const ExportUnit unit = export_unit(deck.deck);
  if (!unit.refusal.empty()) return unit.refusal;
  const records::DeckConversion conversion = records::deck_conversion(record.unit, unit.length, deck.deck.GRAV_ACCEL);
  if (!conversion.refusal.empty()) return p.file + ": " + conversion.refusal;

  RecordOrigin& origin = motion.origin;
  origin.file = p.file;
  origin.format = p.format;
  origin.name = p.name;
  origin.event = p.event;
  origin.date = p.date;
  origin.station = p.station;
  origin.component = p.component.empty() ? record.components.front().name : p.component;
  origin.unit = records::unit_name(record.unit);
  origin.unit_from = p.unit_from;
  origin.time_step_from = p.time_step_from;
  origin.notes = p.notes;
  origin.unit_factor = conversion.factor;
  origin.conversion = conversion.how;
  origin.samples = record.samples_per_component();
  origin.time_step = record.time_step;
  motion.acceleration = record.components.front().samples;
  if (conversion.factor != 1.0) {
    for (double& value : motion.acceleration) value *= conversion.factor;
  }
  return "";
}

// Components and notes are appended to set, and the padding runs over all it holds, so it should
// come in empty. decks needs at least one entry.
std::string record_set(const std::vector<RecordFile>& files, const records::ReadOptions& options,
                       std::optional<double> resample, const std::vector<const PreparedDeck*>& decks, RecordSet& set) {
  std::vector<records::Record> components;
  for (const RecordFile& one_file : files) {
    const std::string& file = one_file.path;
    // A fresh copy for each file, so that one file's component, step or unit does not carry over
    // to the next.
    records::ReadOptions file_options = options;
    if (!one_file.component.empty()) file_options.component = one_file.component;
    if (one_file.dt) file_options.dt = one_file.dt;
    if (!one_file.unit.empty()) {
      file_options.unit = records::acceleration_unit(one_file.unit);
      if (!file_options.unit) {
        return file + ": the unit \"" + one_file.unit + "\" is not a unit of acceleration (" +
               records::known_unit_names() + ")";
      }
    }
    std::string refusal;
    records::Record record = records::read_record_file(file, file_options, refusal);
    if (!refusal.empty()) return refusal;
    if (resample) {
      record = records::resample_record(record, *resample, refusal);
      if (!refusal.empty()) return file + ": " + refusal;
      // Noted before the split below, so each component of the file carries the note.
      record.provenance.notes.push_back("resampled to " + exact_text(*resample) +
                                        " s by linear interpolation between samples");
    }
    // A file of several components gives each as a record of its own.
    for (records::Component& one : record.components) {
      // The copy takes the provenance, unit and time step along, then its component list is cut to
      // the one entry that recorded_motion accepts. Moving from one leaves record.components at
      // its full size, so the count tested below stays right in later passes.
      records::Record component = record;
      component.components.assign(1, std::move(one));
      if (record.components.size() > 1) component.provenance.component = component.components.front().name;
      components.push_back(std::move(component));
    }
  }
  // Counted over all files together: one file of three components and three files of one each both
  // make a set of three.
  if (components.empty() || components.size() > 3) {
    return std::to_string(components.size()) + " components: a set is one motion, two horizontals (H1 H2) or two " +
           "horizontals and a vertical (H1 H2 V)";
  }
  // The steps are compared exactly, with no tolerance. They must agree before the padding, because
  // equal sample counts mean equal durations only at one time step.
  for (std::size_t c = 1; c < components.size(); ++c) {
    if (!(components[c].time_step == components[0].time_step)) {
      return components[c].provenance.file + ": its time step " + exact_text(components[c].time_step) +
             " s is not that of " + components[0].provenance.file + ", " + exact_text(components[0].time_step) +
             " s: the components of a set share one (resample them)";
    }
  }
  for (std::size_t c = 0; c < components.size(); ++c) {
    RecordedMotion motion;
    // The index stops at the last deck: with two decks, components 0, 1 and 2 take decks 0, 1 and
    // 1. An empty list would make size() - 1 wrap around and the index run out of range.
    const PreparedDeck& deck = *decks[std::min(c, decks.size() - 1)];
    const std::string refusal = recorded_motion(components[c], deck, motion);
    if (!refusal.empty()) return refusal;
    set.components.push_back(std::move(motion));
  }
  // One length: the longest.
  std::size_t longest = 0;
  for (const RecordedMotion& motion : set.components) longest = std::max(longest, motion.acceleration.size());
  for (RecordedMotion& motion : set.components) {
    // Components of 4000 and 3990 samples at 0.005 s give the second one an extra of 10, noted as
    // 0.05 s.
    const std::size_t extra = longest - motion.acceleration.size();
    if (extra == 0) continue;
    const std::string name = std::filesystem::path(motion.origin.file).filename().string();
    const std::string note = name + " ends " + std::to_string(extra) + " sample" + (extra == 1 ? "" : "s") + " (" +
                             formatted("%g", static_cast<double>(extra) * motion.origin.time_step) +
                             " s) before the longest component of its set: zeros after its end, the ground at rest";
    motion.acceleration.resize(longest, 0.0);
    // recorded_motion stored the length before padding, so the sample count in the origin has to
    // follow the resize.
    motion.origin.samples = longest;
    // The note goes to the component, which may be used apart from its set, and to the set as a
    // whole.
    motion.origin.notes.push_back(note);
    set.notes.push_back(note);
  }
  return "";
}

namespace {

// A deck of the command: its text and the program's preparation of it.
std::string read_deck(const std::string& path, std::string& text, PreparedDeck& prepared) {
  // The text is stored even when the deck turns out not to run; only "" means that both outputs
  // can be used.
  std::string reason;
  if (!read_input_file(path, text, reason)) return reason;
  prepared = prepare_deck(text);
  if (prepared.status != PreparedDeck::Status::ready) return path + ": the deck does not run: " + prepared.message;
  return "";
}

}  // namespace

std::vector<const PreparedDeck*> RecordTargets::decks() const {
  // The pointers lead into this object, so they hold only as long as it lives and stays in place.
  // Both horizontals share one deck. Without a vertical deck the list ends at two, and record_set
  // then gives a third component the horizontals' deck.
  std::vector<const PreparedDeck*> decks = {&deck, &deck};
  if (!vertical_text.empty()) decks.push_back(&vertical);
  return decks;
}

std::string read_record_targets(const std::string& deck_path, const std::string& vertical_deck_path,
                                const records::OptionTexts& reading, std::optional<double> resample,
                                RecordTargets& targets) {
  std::string reason = read_deck(deck_path, targets.deck_text, targets.deck);
  if (!reason.empty()) return reason;
  // Without a path the vertical text is left alone; decks() takes an empty text as the sign that
  // there is no vertical deck.
  if (!vertical_deck_path.empty()) {
    reason = read_deck(vertical_deck_path, targets.vertical_text, targets.vertical);
    if (!reason.empty()) return reason;
  }
  reason = records::read_options(reading, targets.options);
  if (!reason.empty()) return "--" + reason;
  // Written as a negated condition so that NaN, which fails every comparison, is refused along
  // with zero, negative and infinite steps.
  if (resample && !(*resample > 0 && std::isfinite(*resample))) {
    return "--resample must be a positive time step in seconds";
  }
  return "";
}

}  // namespace synthoseis::kit
