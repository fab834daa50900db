// A finished run of the program as one value: the deck as read, how the
// run ended, the report, the final motion at full precision, its response
// spectra at the periods the run computed, its measures and match figures,
// the run's warnings and seeds, and where it all came from. Every command
// of the companion that works on a run (export, spectra, page, the suite's
// members and checks) takes this value and nothing else; where it came from
// is decided once, at the edge, by one of its sources:
//   - an in-process run: the companion runs the program's own run sequence
//     on the deck and keeps its arrays (in_process.h);
//   - a report made elsewhere, read back with the deck it was made from
//     (from_report.h): the motion then carries the report's printed
//     digits, and its spectra are computed from that motion;
//   - a run folder written by `synthoseis-kit run` (run_json.h), which holds
//     the value of either source at its own precision.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/run/library_calls.h"
#include "kit/run/measures.h"

namespace synthoseis::kit {

enum class RunSource { in_process, report, record };
const char* source_name(RunSource source);

// How the run ended, with the program's own exit status and standard error
// (the floating-point note and stop line, or the reading diagnostic).
enum class RunEnd { complete, stopped, unreadable, failed };
const char* end_name(RunEnd end);

// The spectrum-match figures, in percent of the largest target value.
struct MatchFigures {
  double mean_overall = 0, mean_top5 = 0, std_dev = 0, equivalent = 0;
};

// Where a recorded motion came from, as its file says it, and how it
// became an acceleration in the deck's unit.
struct RecordOrigin {
  std::string file;    // the file name as given
  std::string format;  // "PEER NGA-West2 AT2", ...
  std::string name, event, date, station, component;  // "" where the file does not say
  std::string unit;    // the record's own unit: "g", "cm/s2", ...
  std::string unit_from, time_step_from;
  std::vector<std::string> notes;
  double unit_factor = 1;    // the deck's acceleration unit per record unit
  std::string conversion;    // "1 g = 9.81 m/s2, the deck's GRAVITY"
  std::size_t samples = 0;
  double time_step = 0;      // seconds
};

// A run made from a recorded motion: the record, and the seed the run
// began from, kept to show what matching changed.
struct RecordSeed {
  RecordOrigin origin;
  bool matched = false;  // improved by Phase 2; otherwise the record itself is the motion
  std::string target_deck_name, target_deck_sha256;  // the deck as it was given
  double scale_factor = 1;  // least-squares factor of the seed to the target (1 unless matched)
  double t_rms = 0;         // ADJUST_PGA's window period [s]
  // The seed, in the deck's unit: the record baseline-corrected and scaled
  // by scale_factor when matched, else the record; integrated from rest.
  std::vector<double> acceleration, velocity, displacement;
  std::vector<DampedSpectrum> spectra;  // at the run's spectrum periods, every damping ratio
  RunMeasures measures;
  MatchFigures match;  // its fit to the target
};

struct FinishedRun {
  // Provenance.
  RunSource source = RunSource::in_process;
  std::string made_by;        // "synthoseis-kit VERSION", the program that made this value
  std::string deck_name;      // the deck's file name as given
  std::string deck_text;      // byte for byte
  std::string deck_sha256;
  std::string report_name;    // report source: the report's file name

  // The deck as read, checked and completed, with its working target and
  // spectrum periods (as the run lays them out).
  PreparedDeck deck;

  // How the run ended.
  RunEnd end = RunEnd::failed;
  int exit_status = 2;
  std::string standard_error;  // exactly what the program writes there
  std::string stop_message;    // stopped: the message after "STOP "
  std::string report;          // the report text

  // The final motion: present when the run completed and generated one.
  bool has_motion = false;
  std::vector<double> acceleration, velocity, displacement;
  std::vector<double> husid;  // normalised Arias intensity at every sample
  // At deck.spectrum_periods, one per damping ratio of the deck, primary first.
  std::vector<DampedSpectrum> spectra;
  RunMeasures measures;
  MatchFigures after_phase1, final_match;
  bool phase2_ran = false;
  std::int32_t motion_best = 0, iteration_best = 0;
  std::int64_t seed_given = 0;  // RANDOM_SEED of the deck
  std::int64_t seed_best = 0;   // the seed of the motion Phase 1 kept
  std::vector<std::string> warnings;  // the run's WARNING lines, as the report words them
  // A run made from a recorded motion: the record and its seed.
  std::optional<RecordSeed> record;
  // The factor the motion was multiplied by after the run (`suite scale`);
  // the report stays as the program wrote it.
  double scale_factor = 1;
  // The component of a set the motion is (H1, H2, V), as `run
  // --component` recorded it; "" when not told.
  std::string component;

  double time_step() const { return deck.deck.DT_SIGNAL; }
  // Every source but a report holds the motion at full precision.
  bool full_precision() const { return source != RunSource::report; }
  double gravity() const { return deck.deck.GRAV_ACCEL; }
  std::size_t samples() const { return acceleration.size(); }
  // The periods of `spectra` and the target pseudo-velocity on them.
  const std::vector<double>& periods() const { return deck.spectrum_periods; }
  const std::vector<double>& target_sv() const { return deck.spectrum_target_sv; }
};

// The value's provenance for a deck: its source, the program that makes
// it, the deck's name, bytes and SHA-256. The source fills in the rest,
// the deck as the program reads it first.
FinishedRun run_of_deck(RunSource source, std::string deck_name, std::string deck_text);

// The Husid series normalised by its total, as the report's Husid plot
// prints it: empty when the motion carries no energy (a total of 1e-12 or
// less), as the report then prints no rows.
std::vector<double> normalised_husid(std::span<const double> cumulative);

// Strong-motion duration D5-75 from the normalised Husid series sampled
// every dt: the time from the first sample reaching 5 % to the first
// sample, from there on, reaching 75 %; 0 when either is never reached.
double d5_75(std::span<const double> husid_fraction, double dt);

// The run with its motion multiplied by a uniform factor, as the codes
// allow a motion to be scaled: accelerations, velocities, displacements,
// spectra and peaks by the factor, the Arias intensity and destructive
// potentials by its square; durations, the Husid series and the match
// figures of the run as they were.
FinishedRun scaled_run(const FinishedRun& run, double factor);

// Why the run's motion cannot be exported or drawn ("" when it can): a run
// that stopped or generated no motion, a time step or gravity that is not
// a positive finite number.
std::string motion_refusal(const FinishedRun& run);

}  // namespace synthoseis::kit
