#include "kit/target/point_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/capacities.h"
#include "kit/run/library_calls.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit::target {

namespace {

using codes::CodeSpectrum;

// How the program takes target points (the driver's rules): more than
// kMostPointsDensified are used as given and interpolated in log-log;
// consecutive periods must differ by more than its least step, and the
// first must be its shortest period or more. The deck's points keep twice
// the least step apart.
constexpr std::size_t kFewestPointsTakenAsGiven = kMostPointsDensified + 1;
constexpr double kLeastPeriodStep = 2 * kLeastTargetPeriodStep;  // s
// The points are laid out so that the program's log-log interpolation
// between them stays within a tenth of the 0.5 % promised.
constexpr double kPointTolerance = 0.0005;

double five_digits(double period) {
  char text[32];
  std::snprintf(text, sizeof text, "%.5g", period);
  return std::strtod(text, nullptr);
}

std::vector<double> laid_out(const std::vector<double>& nodes, const std::vector<int>& pieces) {
  std::vector<double> periods;
  for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
    periods.push_back(nodes[i]);
    const double ratio = nodes[i + 1] / nodes[i];
    for (int k = 1; k < pieces[i]; ++k) periods.push_back(five_digits(nodes[i] * std::pow(ratio, static_cast<double>(k) / pieces[i])));
  }
  periods.push_back(nodes.back());
  return periods;
}

// The largest relative departure, over each node interval, of the
// program's log-log interpolation between the points from the spectrum.
std::vector<double> departures(const CodeSpectrum& spectrum, const std::vector<double>& nodes,
                               const std::vector<double>& periods) {
  constexpr int kBetween = 6;
  std::vector<double> values, probes;
  for (double period : periods) values.push_back(codes::spectral_value(spectrum, period));
  for (std::size_t i = 0; i + 1 < periods.size(); ++i) {
    for (int k = 1; k <= kBetween; ++k) {
      probes.push_back(periods[i] * std::pow(periods[i + 1] / periods[i], static_cast<double>(k) / (kBetween + 1)));
    }
  }
  const std::vector<double> interpolated = interpolate_log_log(periods, values, probes, nullptr);
  std::vector<double> worst(nodes.size() - 1, 0.0);
  std::size_t node = 0;
  for (std::size_t j = 0; j < probes.size(); ++j) {
    while (node + 2 < nodes.size() && probes[j] > nodes[node + 1]) ++node;
    const double exact = codes::spectral_value(spectrum, probes[j]);
    worst[node] = std::max(worst[node], std::fabs(interpolated[j] / exact - 1.0));
  }
  return worst;
}

}  // namespace

// Periods from t_min to t_max: the corner periods, at least as many as the
// program takes as given (so that it does not densify them), equally
// spaced in the logarithm between corners, and more where the spectrum
// bends in log-log (its straight rise) until the interpolation follows it.
std::vector<double> deck_periods(const CodeSpectrum& spectrum, double t_min, double t_max) {
  std::vector<double> nodes{t_min};
  for (double corner : spectrum.corner_periods) {
    if (corner > t_min + kLeastPeriodStep && corner < t_max - kLeastPeriodStep) nodes.push_back(corner);
  }
  nodes.push_back(t_max);
  std::vector<int> pieces(nodes.size() - 1, 1);
  auto room_for = [&nodes](std::size_t i, int count) {
    return nodes[i] * (std::pow(nodes[i + 1] / nodes[i], 1.0 / count) - 1.0) >= kLeastPeriodStep;
  };
  auto total = [&pieces] {
    std::size_t sum = 1;
    for (int count : pieces) sum += static_cast<std::size_t>(count);
    return sum;
  };
  while (total() < kFewestPointsTakenAsGiven) {
    std::size_t widest = pieces.size();
    double widest_step = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const double step = std::log(nodes[i + 1] / nodes[i]) / pieces[i];
      if (step > widest_step && room_for(i, pieces[i] + 1)) {
        widest = i;
        widest_step = step;
      }
    }
    if (widest == pieces.size()) {
      refuse("t-min", "the range " + exact_text(t_min) + " to " + exact_text(t_max) + " s cannot hold " +
                          std::to_string(kFewestPointsTakenAsGiven) + " points " + exact_text(kLeastPeriodStep) +
                          " s apart, the fewest the program takes as given");
    }
    ++pieces[widest];
  }
  for (int round = 0;; ++round) {
    const std::vector<double> periods = laid_out(nodes, pieces);
    const std::vector<double> worst = departures(spectrum, nodes, periods);
    bool refined = false;
    for (std::size_t i = 0; i < worst.size(); ++i) {
      if (worst[i] > kPointTolerance && room_for(i, 2 * pieces[i])) {
        pieces[i] *= 2;
        refined = true;
      }
    }
    if (!refined || round == 8) {
      if (*std::max_element(worst.begin(), worst.end()) > 10 * kPointTolerance) {
        refuse("t-min", "points " + exact_text(kLeastPeriodStep) + " s apart or more cannot follow the spectrum within 0.5 % from " +
                            exact_text(t_min) + " s");
      }
      if (periods.size() > static_cast<std::size_t>(MAX_USER_TARG_PTS)) {
        refuse("t-min", "the spectrum from " + exact_text(t_min) + " to " + exact_text(t_max) + " s needs " +
                            std::to_string(periods.size()) + " points, more than the " +
                            std::to_string(MAX_USER_TARG_PTS) + " the program holds");
      }
      return periods;
    }
  }
}

// The table's rows above T = 0, checked against what the program accepts.
std::vector<double> table_periods(const Basis& basis, const std::string& csv) {
  const codes::TableRows& rows = basis.rows;
  std::vector<double> periods;
  for (std::size_t i = 0; i < rows.periods.size(); ++i) {
    if (rows.periods[i] == 0) continue;
    const std::string at = csv + " line " + std::to_string(rows.lines[i]) + ": ";
    if (periods.empty() && rows.periods[i] < kShortestTargetPeriod) {
      refuse("csv", at + "period " + exact_text(rows.periods[i]) + " s is below the program's shortest, " +
                         exact_text(kShortestTargetPeriod) + " s");
    }
    if (!periods.empty() && !(rows.periods[i] > periods.back() + kLeastTargetPeriodStep)) {
      refuse("csv", at + "period " + exact_text(rows.periods[i]) + " s is within " + exact_text(kLeastTargetPeriodStep) +
                         " s of the previous one; "
                         "the program wants more between target periods");
    }
    periods.push_back(rows.periods[i]);
  }
  if (periods.size() > static_cast<std::size_t>(MAX_USER_TARG_PTS)) {
    refuse("csv", csv + ": " + std::to_string(periods.size()) + " rows, more than the " +
                      std::to_string(MAX_USER_TARG_PTS) + " target points the program holds");
  }
  return periods;
}

}  // namespace synthoseis::kit::target
