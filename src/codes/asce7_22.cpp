/*
 * Turns a response spectrum given as points into a chain of branches that spectral_value can
 * evaluate at the periods in between. asce7_22_spectrum picks the MCER or the design points, has
 * multi_period_points_fault check them as given, and only then scales and joins them, so its
 * divisions and logarithms rely on that check. A spectrum of n points yields n - 1 branches, each
 * starting at the period where the one before it ends.
 */
#include "codes/asce7_22.h"

#include <cmath>
#include <utility>

namespace synthoseis::codes {

namespace {

PointsFault fault(std::string reason, const char* array, std::optional<std::size_t> index = std::nullopt) {
  return {std::move(reason), array, index};
}

}  // namespace

// Reports the first fault found, so the order counts: the sizes are compared first because the
// loops below index both arrays with one counter.
PointsFault multi_period_points_fault(const SpectrumPoints& points) {
  const std::vector<double>& T = points.periods;
  const std::vector<double>& Sa = points.ordinates;
  if (T.size() != Sa.size()) {
    return fault(std::to_string(T.size()) + " periods but " + std::to_string(Sa.size()) + " ordinates", "ordinates");
  }
  if (T.size() < 2) return fault("a spectrum needs at least two points, the first at T = 0 s", "periods");
  for (std::size_t i = 0; i < T.size(); ++i) {
    if (!std::isfinite(T[i])) return fault("period " + number_text(T[i]) + " is not a number of seconds", "periods", i);
    if (i == 0 && T[0] != 0) {
      return fault("the first period is " + number_text(T[0]) +
                       " s; it must be 0 s, whose ordinate is the zero-period value", "periods", 0);
    }
    // Strict increase also refuses a repeated period, which would make a segment of zero width and
    // a division by zero in its slope or power.
    if (i > 0 && !(T[i] > T[i - 1])) {
      return fault("period " + number_text(T[i]) + " s is not above the previous one, " +
                       number_text(T[i - 1]) + " s: periods must increase", "periods", i);
    }
  }
  for (std::size_t i = 0; i < Sa.size(); ++i) {
    // The log-log power takes the logarithm of a ratio of ordinates, which needs both above 0;
    // spectra with linear interpolation are held to the same rule.
    if (!finite_positive(Sa[i])) {
      return fault("ordinate " + number_text(Sa[i]) + " g at " + number_text(T[i]) + " s is not above 0 g",
                   "ordinates", i);
    }
  }
  return {};
}

CodeResult asce7_22_spectrum(const Asce722Parameters& p) {
  // A given MCER spectrum counts only when mce is set; otherwise it is neither used nor checked.
  const bool given_mcer = p.mce && p.mcer.has_value();
  const char* parameter = given_mcer ? "mcer-spectrum" : "design-spectrum";
  const SpectrumPoints& points = given_mcer ? *p.mcer : p.design;
  const PointsFault bad = multi_period_points_fault(points);
  if (!bad.ok()) {
    const std::string where = bad.index ? "point " + std::to_string(*bad.index + 1) + ": " : "";
    return refusal(parameter, (given_mcer ? "the MCER spectrum: " : "the design spectrum: ") + where + bad.reason);
  }

  const std::vector<double>& T = points.periods;
  std::vector<double> Sa = points.ordinates;
  const bool derived_mcer = p.mce && !given_mcer;
  if (derived_mcer) {
    for (double& value : Sa) value = kAsce722MceFactor.value * value;
  }
  const bool log_log = p.interpolation == PointInterpolation::log_log;
  const std::string between = log_log ? "log-log" : "linear";

  CodeSpectrum s;
  s.name = std::string("ASCE/SEI 7-22 multi-period ") + (p.mce ? "MCER" : "design") + " response spectrum" +
           (derived_mcer ? " (1.5 times the design spectrum)" : "") + ", " + between + " between its " +
           std::to_string(T.size()) + " points";
  s.damping = kAsce722Damping.value;
  s.zero_period = Sa[0];
  s.zero_period_symbol = p.mce ? "the MCER ordinate at T = 0" : "the design ordinate at T = 0";
  // From T = 0 to the first period above it the piece is straight in either
  // interpolation: a power of the period cannot start at T = 0.
  s.branches.push_back({Branch::Form::straight, 0, T[1], Sa[0], (Sa[1] - Sa[0]) / T[1],
                        "the multi-period spectrum, straight from T = 0"});
  for (std::size_t i = 1; i + 1 < T.size(); ++i) {
    if (log_log) {
      // The power that meets both end points: 0.8 g at 0.5 s and 0.4 g at 1 s give ln(0.5) / ln(2)
      // = -1 and a = 0.8 / 0.5^-1 = 0.4, so 0.8 s reads 0.4 / 0.8 = 0.5 g.
      const double power = std::log(Sa[i + 1] / Sa[i]) / std::log(T[i + 1] / T[i]);
      s.branches.push_back({Branch::Form::power, T[i], T[i + 1], Sa[i] / std::pow(T[i], power), power,
                            "the multi-period spectrum, " + between + " " + std::string(kAsce722InterpolationClause)});
    } else {
      // A straight branch is stored by its value extended back to T = 0: the same two points give
      // slope -0.8 and a = 0.8 + 0.4 = 1.2, so 0.75 s reads 0.6 g.
      const double slope = (Sa[i + 1] - Sa[i]) / (T[i + 1] - T[i]);
      s.branches.push_back({Branch::Form::straight, T[i], T[i + 1], Sa[i] - slope * T[i], slope,
                            "the multi-period spectrum, " + between + " " + std::string(kAsce722InterpolationClause)});
    }
  }
  s.corner_periods.assign(T.begin() + 1, T.end());
  s.longest_period = T.back();
  s.longest_period_clause = kAsce722LongestPeriodClause;
  s.nothing_beyond_longest_period = true;
  s.shortest_given_period = T[1];
  s.numbers = {{"Sa(0)", Sa[0], "g", p.mce ? "the MCER ordinate at T = 0" : "the design ordinate at T = 0"},
               {"points", static_cast<double>(T.size()), "-", "given"},
               {"longest period", T.back(), "s", std::string(kAsce722LongestPeriodClause)},
               {"damping", kAsce722Damping.value, "-", std::string(kAsce722Damping.clause)}};
  if (derived_mcer) s.numbers.push_back({"MCER factor", kAsce722MceFactor.value, "-", std::string(kAsce722MceFactor.clause)});
  return {s, "", ""};
}

}  // namespace synthoseis::codes
