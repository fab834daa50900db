#include "synthesis/match_metrics.h"

#include <array>
#include <cmath>
#include <stdexcept>

#include "base/capacities.h"

namespace synthoseis {

namespace {

constexpr double NORMALISER_TOLERANCE = 1.0e-9;

// Weights of the equivalent difference: mean, top 5% mean, standard deviation.
constexpr double WEIGHT_MEAN = 0.35;
constexpr double WEIGHT_TOP5 = 0.25;
constexpr double WEIGHT_STD = 0.4;

}  // namespace

void MATCH_METRICS(std::int32_t leading_dimension, std::int32_t N,
                   std::span<const double> target, std::span<const double> computed,
                   double& DIFF_MEAN_OVERALL, double& DIFF_STD, double& DIFF_MEAN_TOP5,
                   double& DIFF_EQUIV) {
  if (N < 1) {
    DIFF_MEAN_OVERALL = 0;
    DIFF_STD = 0;
    DIFF_MEAN_TOP5 = 0;
    DIFF_EQUIV = 0;
    return;
  }
  if (N > MAX_SPECT_PTS) throw std::length_error("MATCH_METRICS: more periods than MAX_SPECT_PTS");
  const std::size_t stride = leading_dimension < 0 ? 0 : static_cast<std::size_t>(leading_dimension);

  // Every difference is taken relative to the largest target value, so a
  // mismatch weighs the same at every period.
  double normaliser = 0.0;
  for (std::int32_t i = 0; i < N; ++i) {
    if (target[i] > normaliser) normaliser = target[i];
  }
  if (normaliser < NORMALISER_TOLERANCE) normaliser = 1.0;

  std::array<double, MAX_SPECT_PTS> DIFF_NORM;
  double sum = 0.0;
  double sum_of_squares = 0.0;
  for (std::int32_t i = 0; i < N; ++i) {
    const double d = std::fabs(target[i] - computed[static_cast<std::size_t>(i) * stride]) /
                     normaliser * 100.0;
    DIFF_NORM[i] = d;
    sum += d;
    sum_of_squares += d * d;
  }

  const double count = static_cast<double>(N);
  DIFF_MEAN_OVERALL = sum / count;
  // Population variance; rounding can make it slightly negative when all
  // differences are equal.
  const double variance = sum_of_squares / count - DIFF_MEAN_OVERALL * DIFF_MEAN_OVERALL;
  DIFF_STD = variance >= 0 ? std::sqrt(variance) : 0.0;

  if (N > 1) SORT_ASCENDING(DIFF_NORM, N);
  std::int32_t k = static_cast<std::int32_t>(std::lround(0.95 * count));
  if (k == 0) k = 1;
  double top_sum = 0.0;
  for (std::int32_t i = k; i <= N; ++i) top_sum += DIFF_NORM[i - 1];
  DIFF_MEAN_TOP5 = top_sum / static_cast<double>(N - k + 1);

  DIFF_EQUIV = (DIFF_MEAN_OVERALL * WEIGHT_MEAN + DIFF_MEAN_TOP5 * WEIGHT_TOP5) + DIFF_STD * WEIGHT_STD;
}

MatchResult MATCH_METRICS(std::int32_t leading_dimension, std::int32_t N,
                          std::span<const double> target, std::span<const double> computed) {
  MatchResult result;
  MATCH_METRICS(leading_dimension, N, target, computed, result.DIFF_MEAN_OVERALL,
                result.DIFF_STD, result.DIFF_MEAN_TOP5, result.DIFF_EQUIV);
  return result;
}

void SORT_ASCENDING(std::span<double> a, std::int32_t n) {
  for (std::int32_t j = 1; j < n; ++j) {
    const double v = a[j];
    std::int32_t i = j - 1;
    // Only strictly greater values move, so equal values keep their order.
    while (i >= 0 && a[i] > v) {
      a[i + 1] = a[i];
      --i;
    }
    a[i + 1] = v;
  }
}

}  // namespace synthoseis
