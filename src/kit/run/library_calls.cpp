#include "kit/run/library_calls.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "base/capacities.h"
#include "base/constants.h"
#include "base/stop.h"
#include "driver/deck_reader.h"
#include "driver/input_stage.h"
#include "driver/run_driver.h"
#include "driver/run_state.h"
#include "kit/run/interruption.h"
#include "kit/run/run_state_views.h"
#include "report/report_stream.h"
#include "results/component_correlation.h"
#include "spectrum/log_interp.h"
#include "spectrum/pair_spectrum.h"
#include "spectrum/response_spectrum.h"
#include "spectrum/spect_oscillator.h"
#include "spectrum/spectrum_warnings.h"

namespace synthoseis::kit {

void keep_prepared_deck(const RunState& run, PreparedDeck& prepared) {
  prepared.deck = run.deck;
  prepared.layout = run.deck_layout;
  if (prepared.status != PreparedDeck::Status::ready) return;
  const auto dense = static_cast<std::size_t>(run.N_PTS_TARG_DENSE);
  prepared.target_periods.assign(run.PERIOD_TARG_DENSE.begin(), run.PERIOD_TARG_DENSE.begin() + dense);
  prepared.target_sa.assign(run.SA_TARG_DENSE.begin(), run.SA_TARG_DENSE.begin() + dense);
  prepared.target_sv.assign(run.SV_TARG_DENSE.begin(), run.SV_TARG_DENSE.begin() + dense);
  const auto n = static_cast<std::size_t>(run.deck.N_PERIODS_SPECT);
  prepared.spectrum_periods.assign(run.PERIODS_SPECT.begin(), run.PERIODS_SPECT.begin() + n);
  prepared.spectrum_target_sv.assign(run.SV_TARGET_SPECT.begin(), run.SV_TARGET_SPECT.begin() + n);
}

std::string primary_damping_stop(const DeckValues& deck) {
  try {
    PRIMARY_DAMPING(deck);
  } catch (const RunStop& stop) {
    return stop.message();
  }
  return "";
}

PreparedDeck prepare_deck(std::string_view deck_text) {
  PreparedDeck prepared;
  auto run = std::make_unique<RunState>();
  // The echo is written to a stream of its own, section by section: the
  // error lines before a stop are what follows the last section.
  ReportStream echo;
  ReportRedirect redirect(echo);
  std::istringstream input{std::string(deck_text)};
  try {
    PREPARE_RUN(input, *run, [&] { prepared.echo += echo.take_text(); });
    PRIMARY_DAMPING(run->deck);
    prepared.status = PreparedDeck::Status::ready;
  } catch (const RunStop& stop) {
    prepared.status = PreparedDeck::Status::stopped;
    prepared.message = stop.message();
    prepared.error_lines = echo.take_text();
  } catch (const DeckReadError& failure) {
    prepared.status = PreparedDeck::Status::unreadable;
    prepared.message = failure.diagnostic();
  }
  keep_prepared_deck(*run, prepared);
  return prepared;
}

namespace {

// Periods of one SPECT call when the work can be interrupted: enough
// oscillator sub-steps that the call is long beside the check after it,
// few enough that Ctrl-C ends the work within a fraction of a second.
constexpr double kSubStepsPerInterruptibleCall = 2.0e8;

// SPECT's oscillators need more than ten periods; each period is
// integrated on its own, so fewer are computed with the last repeated.
constexpr std::size_t kFewestSpectPeriods = 11;

// Where the consecutive groups of `periods` end that SPECT computes one
// call at a time: one group, unless the calling thread's work can be
// interrupted. The groups give the same values as one call: every period's
// oscillator is integrated on its own.
std::vector<std::size_t> period_groups(std::size_t samples, double dt, std::span<const double> periods,
                                       std::size_t damping) {
  std::vector<std::size_t> ends;
  if (interruption_watched()) {
    double steps = 0;
    for (std::size_t j = 0; j < periods.size(); ++j) {
      const OscillatorSchedule s = oscillator_schedule(periods[j], dt);
      steps += static_cast<double>(damping) * (static_cast<double>(samples) + std::max(s.N_FREE, 1)) *
               std::max(s.N_SUB, 1);
      if (steps >= kSubStepsPerInterruptibleCall) {
        ends.push_back(j + 1);
        steps = 0;
      }
    }
  }
  if (ends.empty() || ends.back() != periods.size()) ends.push_back(periods.size());
  return ends;
}

}  // namespace

SpectrumResult response_spectrum(std::span<const double> acc, double dt,
                                 std::span<const double> periods,
                                 std::span<const double> damping) {
  SpectrumResult result;
  const std::size_t nd = damping.size(), np = periods.size();
  std::vector<double> sv(nd * np, 0.0), time_max(nd * np, 0.0);
  if (np == 0) {
    result.stop_message = "no period to compute the spectrum at";
    result.rows = spectrum_rows(sv, time_max, nd, damping, np);
    return result;
  }
  // The routine returns its warning, worded as the program words it; the
  // report line written beside it is thrown away.
  ReportStream unused;
  ReportRedirect redirect(unused);
  std::size_t first = 0;
  for (const std::size_t last : period_groups(acc.size(), dt, periods, nd)) {
    check_interruption();
    std::vector<double> group(periods.begin() + static_cast<std::ptrdiff_t>(first),
                              periods.begin() + static_cast<std::ptrdiff_t>(last));
    const std::size_t count = group.size();
    group.resize(std::max(count, kFewestSpectPeriods), group.back());
    std::vector<double> group_sv(nd * group.size(), 0.0), group_time(nd * group.size(), 0.0);
    double pfa = 0, pfa_period = 0;
    try {
      RunWarnings kept;
      WRITE_SPECT_WARNING(SPECT(static_cast<std::int32_t>(nd), group_sv, group_time, pfa, pfa_period, acc,
                                static_cast<std::int32_t>(acc.size()), dt, group,
                                static_cast<std::int32_t>(group.size()), damping, static_cast<std::int32_t>(nd)),
                          kept);
      // One warning for the record, as one call gives it.
      if (first == 0) result.warnings = std::move(kept);
    } catch (const RunStop& stop) {
      result.stop_message = stop.message();
      break;
    }
    // The largest oscillator acceleration over every group, the first
    // period of the largest as one call keeps it.
    if (pfa > result.pfa_max) {
      result.pfa_max = pfa;
      result.pfa_period = pfa_period;
    }
    std::copy(group_sv.begin(), group_sv.begin() + static_cast<std::ptrdiff_t>(nd * count),
              sv.begin() + static_cast<std::ptrdiff_t>(nd * first));
    std::copy(group_time.begin(), group_time.begin() + static_cast<std::ptrdiff_t>(nd * count),
              time_max.begin() + static_cast<std::ptrdiff_t>(nd * first));
    first = last;
  }
  result.rows = spectrum_rows(sv, time_max, nd, damping, np);
  // Below 0.001 s SPECT integrates the oscillator of 0.001 s, which follows
  // the ground as any shorter one does: its pseudo-acceleration stands for
  // the shorter period's, and the pseudo-velocity is that acceleration over
  // the circular frequency of the period asked for.
  for (std::size_t j = 0; j < np; ++j) {
    const OscillatorSchedule schedule = oscillator_schedule(periods[j], dt);
    if (schedule.period == periods[j]) continue;
    for (DampedSpectrum& row : result.rows) row.sv[j] = (row.sv[j] * schedule.omega) / (TWO_PI / periods[j]);
  }
  return result;
}

std::vector<DampedSpectrum> spectrum_rows(std::span<const double> sv, std::span<const double> time_max,
                                          std::size_t leading, std::span<const double> damping,
                                          std::size_t periods) {
  std::vector<DampedSpectrum> rows;
  for (std::size_t d = 0; d < damping.size(); ++d) {
    DampedSpectrum row;
    row.damping = damping[d];
    row.sv.resize(periods);
    row.time_max.resize(periods);
    for (std::size_t j = 0; j < periods; ++j) {
      row.sv[j] = sv[j * leading + d];
      row.time_max[j] = time_max[j * leading + d];
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

PairSpectraResult pair_spectra_of(std::span<const double> first, std::span<const double> second, double dt,
                                  std::span<const double> periods, double damping) {
  PairSpectraResult result;
  std::size_t start = 0;
  // A pair's oscillators cost about two components' and the rotations.
  for (const std::size_t last : period_groups(first.size(), dt, periods, 4)) {
    check_interruption();
    PairSpectraValues values = pair_spectra(first, second, dt, periods.subspan(start, last - start), damping);
    if (values.warning == PairSpectraWarning::kNoSamples) result.problem = "the records hold no samples";
    if (values.warning == PairSpectraWarning::kLengthsDiffer) result.problem = "the records differ in length";
    for (auto [to, from] : {std::pair{&result.first, &values.first}, std::pair{&result.second, &values.second},
                            std::pair{&result.geometric_mean, &values.geometric_mean},
                            std::pair{&result.srss, &values.srss}, std::pair{&result.rotd50, &values.rotd50},
                            std::pair{&result.rotd100, &values.rotd100}}) {
      to->insert(to->end(), from->begin(), from->end());
    }
    start = last;
  }
  return result;
}

CorrelationResult correlation_of(std::span<const double> first, std::span<const double> second, double dt) {
  const ComponentCorrelation correlation = component_correlation(first, second, dt);
  return {correlation.whole, correlation.strong};
}

std::vector<double> log_spaced(double first, double last, std::int32_t n) {
  std::vector<double> x(static_cast<std::size_t>(n > 0 ? n : 0));
  LOGSPACE(first, last, x, n);
  return x;
}

std::vector<double> interpolate_log_log(std::span<const double> x, std::span<const double> y,
                                        std::span<const double> x_out, RunWarnings* warnings) {
  std::vector<double> y_out(x_out.size());
  ReportStream unused;
  ReportRedirect redirect(unused);
  RunWarnings kept;
  INTERPOLATE_LOG_LOG_REPORTED(static_cast<std::int32_t>(x.size()), static_cast<std::int32_t>(x_out.size()), x, y,
                               x_out, y_out, kept);
  if (warnings != nullptr) *warnings = std::move(kept);
  return y_out;
}

DeckLayout read_deck_layout(std::string_view deck_text) {
  DeckLayout layout;
  ReportStream unused;
  ReportRedirect redirect(unused);
  std::istringstream input{std::string(deck_text)};
  auto deck = std::make_unique<DeckValues>();
  try {
    READ_INPUT_DECK(input, *deck, &layout);
  } catch (const RunStop&) {
  } catch (const DeckReadError&) {
  }
  return layout;
}

}  // namespace synthoseis::kit
