// A record read from its file as a run takes it: one component, its
// samples in the deck's acceleration unit, and where it came from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/files/records/read_record.h"
#include "kit/files/records/record.h"
#include "kit/run/record_run.h"

namespace synthoseis::kit {

// "" and the motion, or why the record cannot be a run's motion on this
// deck: a file of several components (one must be chosen), a unit that
// cannot become the deck's (records::deck_conversion), a name, event,
// date, station or component holding a character no header line of the
// files written from the run may hold (a control character).
std::string recorded_motion(const records::Record& record, const PreparedDeck& deck, RecordedMotion& motion);

// A file of a set, and what the reader is told of it beyond the options
// of every file: the one component to keep, its unit, its time step (""
// or absent: as the options say).
struct RecordFile {
  std::string path;
  std::string component{};
  std::string unit{};
  std::optional<double> dt{};
};

// One set of recorded components (H1, H2 and V, or one alone) as runs take
// them: every component of the files in their order (a file of several
// gives them all unless its component or options.component keeps one),
// each file read with its own component, unit and step where it has them, resampled to
// `resample` when given, in the unit of its deck (decks[c], the last one
// for the components after it), of one time step, and of one length: zeros
// after a shorter component's end, the ground at rest, each such padding
// noted.
struct RecordSet {
  std::vector<RecordedMotion> components;
  std::vector<std::string> notes;
};
std::string record_set(const std::vector<RecordFile>& files, const records::ReadOptions& options,
                       std::optional<double> resample, const std::vector<const PreparedDeck*>& decks, RecordSet& set);

// The targets and reading of a command on records (match, suite
// from-records): the target deck and, when given, the vertical
// components', each ready to run; the reader's options from their texts;
// the resampling step checked.
struct RecordTargets {
  std::string deck_text, vertical_text;
  PreparedDeck deck, vertical;
  records::ReadOptions options;
  // The deck of each component: H1, H2, then V's when there is one.
  std::vector<const PreparedDeck*> decks() const;
};
std::string read_record_targets(const std::string& deck_path, const std::string& vertical_deck_path,
                                const records::OptionTexts& reading, std::optional<double> resample,
                                RecordTargets& targets);

}  // namespace synthoseis::kit
