#include "results/component_correlation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace synthoseis {

namespace {

// Husid totals at or below this carry no duration, as in INTENSITY.
constexpr double kNegligibleHusid = 1.0e-12;

constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

}  // namespace

StrongMotionWindow strong_motion_window(std::span<const double> ACC, double DT) {
  StrongMotionWindow window;
  const std::size_t n = ACC.size();
  if (n < 2) return window;
  // The Husid series is built twice, once for its total and once for the
  // scan, with INTENSITY's very sums, so that the samples found are the
  // ones behind the report's D5-95 without keeping the series.
  double H = 0.0;
  for (std::size_t i = 1; i < n; ++i) H = H + (ACC[i - 1] * ACC[i - 1] + ACC[i] * ACC[i]) * 0.5 * DT;
  if (!(H > kNegligibleHusid)) return window;

  double husid = 0.0;
  std::size_t i = 1;
  for (; i < n; ++i) {
    husid = husid + (ACC[i - 1] * ACC[i - 1] + ACC[i] * ACC[i]) * 0.5 * DT;
    if (husid >= 0.05 * H) break;
  }
  if (i == n) return window;
  const std::size_t first = i;
  // From the 5 % sample itself on: both thresholds may fall on one sample.
  for (; i < n; ++i) {
    if (husid >= 0.95 * H) break;
    if (i + 1 < n) husid = husid + (ACC[i] * ACC[i] + ACC[i + 1] * ACC[i + 1]) * 0.5 * DT;
  }
  if (i == n) return window;
  window.found = true;
  window.first = first;
  window.last = i;
  window.d5_95 = static_cast<double>(i) * DT - static_cast<double>(first) * DT;
  return window;
}

double pearson_correlation(std::span<const double> x, std::span<const double> y) {
  const std::size_t n = x.size();
  if (n == 0 || y.size() != n) return kUndefined;
  double sum_x = 0.0, sum_y = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sum_x += x[i];
    sum_y += y[i];
  }
  const double mean_x = sum_x / static_cast<double>(n);
  const double mean_y = sum_y / static_cast<double>(n);
  double sxy = 0.0, sxx = 0.0, syy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double dx = x[i] - mean_x;
    const double dy = y[i] - mean_y;
    sxy += dx * dy;
    sxx += dx * dx;
    syy += dy * dy;
  }
  // The root of the product, not the product of the roots: a component
  // against itself gives exactly 1, against its negative exactly -1.
  const double scale = std::sqrt(sxx * syy);
  if (!(scale > 0.0) || !std::isfinite(scale)) return kUndefined;
  return sxy / scale;
}

ComponentCorrelation component_correlation(std::span<const double> ACC1,
                                           std::span<const double> ACC2, double DT) {
  ComponentCorrelation result;
  result.whole = pearson_correlation(ACC1, ACC2);
  result.strong = kUndefined;
  if (ACC1.size() != ACC2.size()) return result;
  const StrongMotionWindow one = strong_motion_window(ACC1, DT);
  const StrongMotionWindow two = strong_motion_window(ACC2, DT);
  if (!one.found && !two.found) return result;
  StrongMotionWindow& window = result.window;
  window.found = true;
  if (one.found && two.found) {
    window.first = std::min(one.first, two.first);
    window.last = std::max(one.last, two.last);
  } else {
    window = one.found ? one : two;
  }
  window.d5_95 =
      static_cast<double>(window.last) * DT - static_cast<double>(window.first) * DT;
  const std::size_t length = window.last - window.first + 1;
  result.strong = pearson_correlation(ACC1.subspan(window.first, length),
                                      ACC2.subspan(window.first, length));
  return result;
}

}  // namespace synthoseis
