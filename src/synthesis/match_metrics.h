// Spectrum-match metrics: how far a computed pseudo-velocity spectrum lies
// from the target, in percent of the largest target value.
#pragma once

#include <cstdint>
#include <span>

namespace synthoseis {

// Where every best-so-far difference starts, so that the first candidate is
// always taken.
inline constexpr double BIG_DIFF = 1.0e10;

struct MatchResult {
  double DIFF_MEAN_OVERALL = 0;
  double DIFF_MEAN_TOP5 = 0;
  double DIFF_STD = 0;
  double DIFF_EQUIV = 0;
};

// Compares row 1 of the computed spectrum (element (1, i) at
// [(i-1)*leading_dimension]) with the target.
void MATCH_METRICS(std::int32_t leading_dimension, std::int32_t N,
                   std::span<const double> target, std::span<const double> computed,
                   double& DIFF_MEAN_OVERALL, double& DIFF_STD, double& DIFF_MEAN_TOP5,
                   double& DIFF_EQUIV);

MatchResult MATCH_METRICS(std::int32_t leading_dimension, std::int32_t N,
                          std::span<const double> target, std::span<const double> computed);

// Straight insertion sort of the first n elements, ascending, stable.
void SORT_ASCENDING(std::span<double> a, std::int32_t n);

}  // namespace synthoseis
