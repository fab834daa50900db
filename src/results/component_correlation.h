// Statistical dependence of two components of one set of motions: their
// Pearson correlation coefficient over the whole record and over the
// strong-motion part, where independence matters most.
#pragma once

#include <cstddef>
#include <span>

namespace synthoseis {

// Samples [first, last] of the strong-motion part of a record, from its
// Husid series (the running trapezoidal integral of the squared
// acceleration, as INTENSITY builds it): `first` is the first sample
// reaching 5 % of the Arias intensity, `last` the first sample, from there
// on, reaching 95 %. d5_95 = last*DT - first*DT, INTENSITY's significant
// duration. `found` is false for a record of fewer than two samples or a
// Husid total of 1e-12 or less (no duration: INTENSITY's D5_95 is 0).
struct StrongMotionWindow {
  bool found = false;
  std::size_t first = 0, last = 0;
  double d5_95 = 0.0;  // seconds
};

StrongMotionWindow strong_motion_window(std::span<const double> ACC, double DT);

// Pearson's coefficient of x and y (summed in index order, means taken
// first): sum (x - mean x)(y - mean y) / sqrt(sum (x - mean x)^2 * sum
// (y - mean y)^2). Not a number when the spans differ in length, are
// empty, or either does not vary (the coefficient is undefined).
double pearson_correlation(std::span<const double> x, std::span<const double> y);

// The coefficient of two components over the whole record, and over their
// common strong-motion window: from the earlier of the two components' 5 %
// samples to the later of their 95 % samples, so that the strong motion of
// either lies inside it. `strong` is not a number when neither component
// has a window or the records differ in length.
struct ComponentCorrelation {
  double whole = 0.0;
  double strong = 0.0;
  StrongMotionWindow window;  // the samples `strong` was taken over
};

ComponentCorrelation component_correlation(std::span<const double> ACC1,
                                           std::span<const double> ACC2, double DT);

}  // namespace synthoseis
