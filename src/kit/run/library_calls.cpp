#include "kit/run/library_calls.h"

#include <memory>
#include <sstream>
#include <stdexcept>

#include "base/capacities.h"
#include "base/stop.h"
#include "driver/deck_reader.h"
#include "driver/input_stage.h"
#include "driver/run_driver.h"
#include "driver/run_state.h"
#include "kit/run/run_state_views.h"
#include "report/report_stream.h"
#include "results/component_correlation.h"
#include "spectrum/log_interp.h"
#include "spectrum/pair_spectrum.h"
#include "spectrum/response_spectrum.h"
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

SpectrumResult response_spectrum(std::span<const double> acc, double dt,
                                 std::span<const double> periods,
                                 std::span<const double> damping) {
  SpectrumResult result;
  const auto ndamp = static_cast<std::int32_t>(damping.size());
  const auto nper = static_cast<std::int32_t>(periods.size());
  std::vector<double> sv(damping.size() * periods.size(), 0.0), time_max(damping.size() * periods.size(), 0.0);
  // The routine returns its warning, worded as the program words it; the
  // report line written beside it is thrown away.
  ReportStream unused;
  ReportRedirect redirect(unused);
  try {
    WRITE_SPECT_WARNING(SPECT(ndamp, sv, time_max, result.pfa_max, result.pfa_period,
                              acc, static_cast<std::int32_t>(acc.size()), dt, periods, nper,
                              damping, ndamp),
                        result.warnings);
  } catch (const RunStop& stop) {
    result.stop_message = stop.message();
  }
  result.rows = spectrum_rows(sv, time_max, damping.size(), damping, periods.size());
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
  PairSpectraValues values = pair_spectra(first, second, dt, periods, damping);
  PairSpectraResult result;
  if (values.warning == PairSpectraWarning::kNoSamples) result.problem = "the records hold no samples";
  if (values.warning == PairSpectraWarning::kLengthsDiffer) result.problem = "the records differ in length";
  result.first = std::move(values.first);
  result.second = std::move(values.second);
  result.geometric_mean = std::move(values.geometric_mean);
  result.srss = std::move(values.srss);
  result.rotd50 = std::move(values.rotd50);
  result.rotd100 = std::move(values.rotd100);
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
