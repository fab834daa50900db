/*
 * Computes a motion's response spectra at chosen periods and damping ratios, sets the target
 * beside them and prints both as a CSV table. fine_periods offers a list of periods, fine_spectra
 * works from the report's acceleration history, and spectra_csv writes one row for each period.
 */
#include "kit/spectra.h"

#include <cmath>
#include <cstdio>

#include "base/capacities.h"
#include "base/constants.h"
#include "kit/export.h"

namespace synthoseis::kit {

namespace {

std::string field(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6E", exported_value(value));
  return text;
}

}  // namespace

std::vector<double> fine_periods(const DeckValues& deck, int per_decade, int count) {
  if (count <= 0) {
    const double decades = std::log10(deck.T_TARGET_MAX / deck.T_TARGET_MIN);
    // The 1 counts both ends: periods from 0.01 to 10 at 100 per decade give 3 * 100 + 1 = 301.
    // From 0.1 to 1 at 5 per decade would give 6, which is raised to 11. A count above 0 from the
    // caller is used as it is.
    count = static_cast<int>(std::lround(decades * per_decade)) + 1;
    if (count < 11) count = 11;  // SPECT needs more than ten periods
  }
  return log_spaced(deck.T_TARGET_MIN, deck.T_TARGET_MAX, count);
}

FineSpectra fine_spectra(const PreparedDeck& deck, const Report& report, const std::vector<double>& periods,
                         const std::vector<double>& damping) {
  FineSpectra spectra;
  spectra.periods = periods;
  spectra.damping = damping;
  std::vector<double> acc;
  acc.reserve(report.history.size());
  for (const HistoryRow& row : report.history) acc.push_back(row.acceleration);
  SpectrumResult result = response_spectrum(acc, deck.deck.DT_SIGNAL, periods, damping);
  spectra.sv = std::move(result.sv);
  spectra.warnings = result.report_lines;
  spectra.target_sv = interpolate_log_log(deck.target_periods, deck.target_sv, periods, nullptr);
  return spectra;
}

// GCC 12 warns -Wrestrict ("accessing 9223372036854775810 or more bytes")
// on a one-character literal joined to a std::string: a false positive of
// its std::string inlining (GCC bug 105329), silenced here only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
std::string spectra_csv(const PreparedDeck& deck, const FineSpectra& spectra) {
  const std::string unit = length_unit(deck.deck);
  const std::string acc = unit.empty() ? "[-]" : "[" + unit + "/s2]";
  const std::string vel = unit.empty() ? "[-]" : "[" + unit + "/s]";
  std::string out = "period [s],frequency [Hz],target PSA " + acc + ",target PSV " + vel;
  for (double ratio : spectra.damping) {
    char name[32];
    // The ratio is shown in percent, 0.05 as "5%"; the doubled sign prints one.
    std::snprintf(name, sizeof name, "%g%%", ratio * 100.0);
    out += std::string(",PSA ") + name + " " + acc + ",PSV " + name + " " + vel + ",computed/target " + name;
  }
  out += "\n";
  const std::size_t ndamp = spectra.damping.size();
  for (std::size_t j = 0; j < spectra.periods.size(); ++j) {
    const double period = spectra.periods[j];
    // Turns a pseudo-velocity into a pseudo-acceleration: at a period of 0.5 s omega is about
    // 12.57, so 0.1 becomes 1.257.
    const double omega = TWO_PI / period;
    const double target = spectra.target_sv[j];
    char head[64];
    std::snprintf(head, sizeof head, "%.8g,%.8g", period, 1.0 / period);
    out += std::string(head) + "," + field(target * omega) + "," + field(target);
    for (std::size_t d = 0; d < ndamp; ++d) {
      // The values lie period by period, with the damping ratios side by side: with 3 ratios,
      // period 2 and ratio 1 are at 2 * 3 + 1 = 7.
      const double sv = spectra.sv[j * ndamp + d];
      // A target of practically zero gives a ratio of 0 instead of a division by it.
      out += "," + field(sv * omega) + "," + field(sv) + "," + field(std::fabs(target) > 1e-9 ? sv / target : 0.0);
    }
    out += "\n";
  }
  return out;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace synthoseis::kit
