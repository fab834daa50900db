// The companion's one door into the program's own routines: reading a deck
// with the program's reader and checks, the working target spectrum, the
// response spectrum and log-log interpolation. Everything else of the kit
// calls these and never the subsystems directly, so that a change in the
// routines' signatures is met here alone.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/deck_reader.h"
#include "driver/deck_values.h"
#include "kit/run/prepared_deck.h"
#include "driver/deck_warnings.h"
#include "driver/run_end.h"
#include "driver/target_point_rules.h"
#include "report/run_warnings.h"
#include "synthesis/random.h"

namespace synthoseis::kit {

PreparedDeck prepare_deck(std::string_view deck_text);

// What the program's checks let through and an engineer should hear of
// (values written as NaN or Inf, the run's estimated cost), and the seeds
// the program treats apart.
using synthoseis::estimated_run_cost;
using synthoseis::non_finite_deck_values;
using synthoseis::RunCostEstimate;
inline constexpr std::int32_t kZeroSeedReplacement = ZERO_SEED_REPLACEMENT;
inline constexpr std::int32_t kStuckSeed = STUCK_SEED;

// Whether a report is a finished one (its closing line last).
using synthoseis::is_finished_report;

// How the run takes a deck's target points (driver/target_point_rules.h):
// up to kMostPointsDensified are densified, more are used as given; the
// first period at least kShortestTargetPeriod, each next one more than
// kLeastTargetPeriodStep above the one before.
inline constexpr std::int32_t kMostPointsDensified = MOST_POINTS_DENSIFIED;
inline constexpr double kShortestTargetPeriod = SHORTEST_TARGET_PERIOD;
inline constexpr double kLeastTargetPeriodStep = LEAST_TARGET_PERIOD_STEP;

// The response spectrum at one damping ratio, at the periods it was
// computed for: the one layout of the companion's spectra, one row per
// damping ratio (the program's arrays, the damping index fastest, are laid
// out so here, in kit/run, once).
struct DampedSpectrum {
  double damping = 0;
  std::vector<double> sv;        // pseudo-velocity
  std::vector<double> time_max;  // time of the peak relative displacement [s]
};

// Response spectrum by the program's SPECT: one row per damping ratio, in
// the order given.
struct SpectrumResult {
  std::vector<DampedSpectrum> rows;
  double pfa_max = 0, pfa_period = 0;
  std::string stop_message;    // set when SPECT refused the input
  RunWarnings warnings;        // SPECT's, worded as the program's report words them
};
SpectrumResult response_spectrum(std::span<const double> acc, double dt,
                                 std::span<const double> periods,
                                 std::span<const double> damping);

// The rows of a spectrum the program's way: `leading` values per period
// (at least damping.size()), the damping index fastest.
std::vector<DampedSpectrum> spectrum_rows(std::span<const double> sv, std::span<const double> time_max,
                                          std::size_t leading, std::span<const double> damping,
                                          std::size_t periods);

// The spectra of two horizontal components recorded together, by the
// program's oscillator (pseudo-accelerations at one damping ratio): each
// component's, their geometric mean and SRSS, RotD50 and RotD100. `problem`
// is set when the records cannot be paired (empty, of unequal lengths).
struct PairSpectraResult {
  std::vector<double> first, second, geometric_mean, srss, rotd50, rotd100;
  std::string problem;
};
PairSpectraResult pair_spectra_of(std::span<const double> first, std::span<const double> second, double dt,
                                  std::span<const double> periods, double damping);

// Pearson's correlation of two components over the whole record and over
// their strong-motion window (D5-95).
struct CorrelationResult {
  double whole = 0, strong = 0;
};
CorrelationResult correlation_of(std::span<const double> first, std::span<const double> second, double dt);

// The program's LOGSPACE: n periods equally spaced in the logarithm.
std::vector<double> log_spaced(double first, double last, std::int32_t n);

// The program's INTERPOLATE_LOG_LOG of (x, y) at x_out. Its extrapolation
// warning, when it has one, is returned in warnings.
std::vector<double> interpolate_log_log(std::span<const double> x, std::span<const double> y,
                                        std::span<const double> x_out, RunWarnings* warnings);

// Where the program's reader finds the deck's item groups (the title, the
// unit and each read of values, with their lines) and the values as read:
// the reader run once on the text, its report lines thrown away. A deck
// that stops or cannot be read gives the groups read before.
DeckLayout read_deck_layout(std::string_view deck_text);

}  // namespace synthoseis::kit
