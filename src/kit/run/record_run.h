// The run value from a recorded motion: the program's run sequence on the
// target deck, with the record's time step and duration, and the record in
// place of Phase 1's motion. Matched, the record is brought where Phase 1
// leaves its motion and improved by Phase 2, called as a whole:
//
//   1. the record, in the deck's unit, is baseline-corrected
//      (CORRECT_BASELINE) and scaled to the target in the least-squares
//      sense (RESCALE_LEAST_SQUARES): this is the seed;
//   2. the seed is brought to the deck's PGA_TARGET by ADJUST_PGA, with the
//      window period T_RMS of the deck's target, as a run takes it (the RMS
//      period of the synthesis content built from the target);
//   3. Phase 2 (TIME_DOMAIN_ADJUSTMENT) adds its corrective wavelets at the
//      deck's periods, every trial baseline-corrected and brought to
//      PGA_TARGET by ADJUST_PGA, in the deck's states and sweeps.
//
// Taken as recorded, the record itself is the run's motion, measured and
// compared with the target (a suite of records scaled by the codes'
// rules). Either way the report is the program's sections in the run's
// order, with a section of the record in place of Phase 1's and a summary
// of the match in place of the overall best motion's.
#pragma once

#include <string>
#include <vector>

#include "kit/run/finished_run.h"

namespace synthoseis::kit {

// A record in the deck's unit, with where it came from (its step and
// number of samples in the origin).
struct RecordedMotion {
  std::vector<double> acceleration;
  RecordOrigin origin;
};

enum class RecordUse { match, as_recorded };

// The deck the record runs on: the target deck with the envelope line
// "1 0 0 DURATION" (no envelope: the record has its own, over its whole
// duration (N-1) * DT) and the step line "DT PGA_TARGET", every value
// written exactly and every other line as it is. "" when the deck cannot
// be read up to those lines.
std::string record_deck_text(const std::string& deck_text, double dt, std::size_t samples);

// Why the record cannot run on the prepared target deck ("" when it can):
// the deck does not run; fewer samples than a second's motion, more than a
// run holds (MAX_ACC_PTS); a step coarser than half the target's shortest
// period (two samples a period at least); a record that is all zeros.
std::string record_refusal(const PreparedDeck& target, const RecordedMotion& record);

// The run of the record on the deck (its file name and text as given): ""
// and the run, whose source is RunSource::record, or the refusal.
std::string run_of_record(const std::string& deck_name, const std::string& deck_text, const RecordedMotion& record,
                          RecordUse use, FinishedRun& run);

// The seed's measures against the motion's, as reviewers judge a match by
// how little it changed the record: PGA, PGV, PGD, Arias intensity, CAV,
// D5-75, D5-95 and the velocity and displacement left at the record's end.
struct MeasureChange {
  std::string name;  // "PGA", ..., "end velocity"
  MeasureUnit unit;
  double seed = 0, matched = 0;
  double percent = 0;  // (matched - seed) / |seed| x 100; 0 when the seed's is 0
  // The end velocity and displacement of both are at rest to rounding: a
  // ratio of two roundings says nothing, and is not given.
  bool relative = true;
};
std::vector<MeasureChange> change_table(const FinishedRun& run);

// The change as the tables show it: "+4.9 %", or "-" where no ratio is given.
std::string change_text(const MeasureChange& change);

}  // namespace synthoseis::kit
