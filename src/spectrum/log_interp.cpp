#include "spectrum/log_interp.h"

#include <cmath>

#include "base/stop.h"

namespace synthoseis {

namespace {

// Abscissae closer than this (seconds, for spectra) are the same point.
constexpr double kEpsilon = 1.0e-9;

// Straight line in log-log coordinates through (x1, y1) and (x2, y2),
// evaluated at x. A segment of no width in the logarithm has no slope: its
// left ordinate is the value.
double log_log_line(double x1, double y1, double x2, double y2, double x) {
  const double log_x1 = std::log(x1);
  const double log_x2 = std::log(x2);
  const double log_y1 = std::log(y1);
  if (std::fabs(log_x2 - log_x1) < kEpsilon) return std::exp(log_y1);
  const double log_y2 = std::log(y2);
  const double log_x = std::log(x);
  return std::exp(log_y1 + (log_y2 - log_y1) * (log_x - log_x1) / (log_x2 - log_x1));
}

}  // namespace

void LOGSPACE(double X_MIN, double X_MAX, std::span<double> X, std::int32_t N) {
  if (N <= 0) return;
  if (N == 1) {
    X[0] = X_MIN;
    return;
  }
  if (X_MIN <= 0.0 || X_MAX <= 0.0) STOP("ERROR (LOGSPACE): X_MIN, X_MAX > 0");
  if (X_MIN > X_MAX) STOP("ERROR (LOGSPACE): X_MAX >= X_MIN");

  // Both bounds are kept exactly; only the interior points come from the
  // power, so the spectrum spans precisely the requested band.
  X[0] = X_MIN;
  X[N - 1] = X_MAX;
  const double s = std::log10(X_MAX / X_MIN) / static_cast<double>(N - 1);
  for (std::int32_t k = 2; k <= N - 1; ++k) {
    X[k - 1] = X_MIN * std::pow(10.0, static_cast<double>(k - 1) * s);
  }
}

ExtrapolationWarning CHECK_EXTRAPOLATION(std::int32_t NUM_POINTS_IN, std::int32_t NUM_POINTS_OUT,
                                         std::span<const double> X_IN,
                                         std::span<const double> X_OUT) {
  const std::int32_t N = NUM_POINTS_IN;
  const std::int32_t M = NUM_POINTS_OUT;
  ExtrapolationWarning warning;
  if (N < 2 || M <= 0) return warning;
  warning.attempted = X_OUT[0] < X_IN[0] - kEpsilon || X_OUT[M - 1] > X_IN[N - 1] + kEpsilon;
  warning.X_OUT_FIRST = X_OUT[0];
  warning.X_IN_FIRST = X_IN[0];
  warning.X_OUT_LAST = X_OUT[M - 1];
  warning.X_IN_LAST = X_IN[N - 1];
  return warning;
}

ExtrapolationWarning INTERPOLATE_LOG_LOG(std::int32_t NUM_POINTS_IN, std::int32_t NUM_POINTS_OUT,
                                         std::span<const double> X_IN,
                                         std::span<const double> Y_VALS,
                                         std::span<const double> X_OUT, std::span<double> Y_OUT) {
  const std::int32_t N = NUM_POINTS_IN;
  const std::int32_t M = NUM_POINTS_OUT;
  if (N < 2) STOP("ERROR (INTERPOLATE_LOG_LOG): NUM_POINTS_IN MUST BE >= 2");
  const ExtrapolationWarning warning = CHECK_EXTRAPOLATION(N, M, X_IN, X_OUT);
  if (M <= 0) return warning;

  // j is the 1-based index of the current input point; it only moves
  // forward because X_OUT is non-decreasing.
  std::int32_t j = 1;
  for (std::int32_t i = 1; i <= M; ++i) {
    const double x = X_OUT[i - 1];
    if (X_IN[j - 1] <= 0.0 || x <= 0.0) {
      STOP("ERROR (INTERPOLATE_LOG_LOG): X VALUES MUST BE POSITIVE FOR LOG INTERP (PRE-CHECK)");
    }
    if (Y_VALS[j - 1] <= 0.0) {
      STOP("ERROR (INTERPOLATE_LOG_LOG): Y VALUES MUST BE POSITIVE FOR LOG INTERP (PRE-CHECK)");
    }

    // Points left of the data, or within epsilon of its first abscissa,
    // lie on the extension of the first segment; likewise on the right.
    std::int32_t left = 0;
    if (x <= X_IN[0] + kEpsilon) {
      if (Y_VALS[0] <= 0.0 || Y_VALS[1] <= 0.0) {
        STOP("ERROR (INTERPOLATE_LOG_LOG): Y VALUES MUST BE POSITIVE (EXTRAP LEFT)");
      }
      left = 1;
    } else if (x >= X_IN[N - 1] - kEpsilon) {
      if (Y_VALS[N - 1] <= 0.0 || Y_VALS[N - 2] <= 0.0) {
        STOP("ERROR (INTERPOLATE_LOG_LOG): Y VALUES MUST BE POSITIVE (EXTRAP RIGHT)");
      }
      left = N - 1;
    } else {
      while (X_IN[j - 1] < x - kEpsilon && j < N) {
        ++j;
        if (Y_VALS[j - 1] <= 0.0) {
          STOP("ERROR (INTERPOLATE_LOG_LOG): Y VALUES MUST BE POSITIVE (DURING LOOP)");
        }
      }
      // A tabulated abscissa returns its ordinate untouched by logarithms.
      if (std::fabs(X_IN[j - 1] - x) < kEpsilon) {
        Y_OUT[i - 1] = Y_VALS[j - 1];
        continue;
      }
      // Only an abscissa that is not a number gets here with j still at the
      // first point (every comparison with it is false); it takes the first
      // segment rather than a point before the data.
      if (j < 2) j = 2;
      if (Y_VALS[j - 2] <= 0.0) {
        STOP("ERROR (INTERPOLATE_LOG_LOG): Y_VALS(J_IN_CURRENT_SEGMENT-1) MUST BE POSITIVE");
      }
      left = j - 1;
    }
    Y_OUT[i - 1] = log_log_line(X_IN[left - 1], Y_VALS[left - 1], X_IN[left], Y_VALS[left], x);
  }
  return warning;
}

}  // namespace synthoseis
