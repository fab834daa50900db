/*
 * Builds the spectra of a run's motion beside its target and writes them as CSV. fine_spectra
 * computes new spectra on a given period grid, usually one fine_periods could supply, while
 * run_spectra copies those the run already holds. Both fill the same FineSpectra, so spectra_csv
 * writes either without knowing which it has.
 */
#include "kit/files/spectra.h"

#include <cmath>

#include "kit/files/provenance.h"
#include "kit/files/units.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit {

std::vector<double> fine_periods(const DeckValues& deck, int per_decade, int count) {
  if (count <= 0) {
    // From 0.01 s to 10 s at 100 per decade: 3 decades, 300 steps, and one more for the closing
    // end, 301 periods.
    const double decades = std::log10(deck.T_TARGET_MAX / deck.T_TARGET_MIN);
    count = static_cast<int>(std::lround(decades * per_decade)) + 1;
    if (count < 11) count = 11;  // SPECT needs more than ten periods
  }
  return log_spaced(deck.T_TARGET_MIN, deck.T_TARGET_MAX, count);
}

FineSpectra fine_spectra(const FinishedRun& run, const std::vector<double>& periods,
                         const std::vector<double>& damping) {
  FineSpectra spectra;
  spectra.periods = periods;
  spectra.grid = std::to_string(periods.size()) + " periods spaced evenly in the logarithm; SPECT of the motion";
  SpectrumResult result = response_spectrum(run.acceleration, run.time_step(), periods, damping);
  spectra.spectra = std::move(result.rows);
  spectra.warnings = std::move(result.warnings);
  // The target is known only at its own periods, so it is interpolated in the logarithms onto the
  // requested ones, giving one target value per period.
  spectra.target_sv = interpolate_log_log(run.deck.target_periods, run.deck.target_sv, periods, nullptr);
  return spectra;
}

FineSpectra run_spectra(const FinishedRun& run) {
  FineSpectra spectra;
  spectra.periods = run.periods();
  spectra.target_sv = run.target_sv();
  spectra.grid = "the run's " + std::to_string(spectra.periods.size()) + " spectrum periods";
  spectra.spectra = run.spectra;
  return spectra;
}

std::string spectra_csv(const FinishedRun& run, const FineSpectra& spectra) {
  const std::string unit = export_unit(run.deck.deck).length;
  const std::string acc = unit_label(unit, "/s2"), vel = unit_label(unit, "/s");
  // The header row first, for every CSV reader; the provenance goes to a
  // record beside the file.
  std::string out = "period [s],frequency [Hz],target PSA " + acc + ",target PSV " + vel;
  for (const DampedSpectrum& spectrum : spectra.spectra) {
    // The ratio is named as a percentage: 0.05 gives "5%".
    const std::string name = formatted("%g", spectrum.damping * 100.0) + "%";
    out += ",PSA " + name + " " + acc + ",PSV " + name + " " + vel + ",computed/target " + name;
  }
  out += "\n";
  // target_sv and each spectrum's sv are indexed by the period's position, so they must be at
  // least as long as periods.
  for (std::size_t j = 0; j < spectra.periods.size(); ++j) {
    const double period = spectra.periods[j];
    const double target = spectra.target_sv[j];
    // Field by field: one value after the other, each followed by its
    // separator.
    std::vector<double> row = {period, 1.0 / period, pseudo_acceleration(target, period), target};
    for (const DampedSpectrum& spectrum : spectra.spectra) {
      const double sv = spectrum.sv[j];
      // A target of practically zero gives a ratio of 0 instead of a division that would put an
      // infinity or NaN in the file.
      row.insert(row.end(), {pseudo_acceleration(sv, period), sv, std::fabs(target) > 1e-9 ? sv / target : 0.0});
    }
    for (std::size_t k = 0; k < row.size(); ++k) {
      out += exact_text(row[k]);
      out += k + 1 < row.size() ? ',' : '\n';
    }
  }
  return out;
}

}  // namespace synthoseis::kit
