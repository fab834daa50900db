// Log-log interpolation and logarithmic spacing, used wherever spectra are
// resampled (spectrum periods, table rows, Housner band limits).
#pragma once

#include <cstdint>
#include <span>

namespace synthoseis {

// Fills X(1..N) with N values equally spaced in the logarithm from X_MIN to
// X_MAX (both ends exact). Stops the run on non-positive or reversed bounds
// when N >= 2.
void LOGSPACE(double X_MIN, double X_MAX, std::span<double> X, std::int32_t N);

// Ordinates at or below this are raised to it before a log-log
// interpolation of a computed spectrum, whose values may be zero.
inline constexpr double SMALLEST_LOG_ORDINATE = 1.0e-12;

// What INTERPOLATE_LOG_LOG has to say besides its values: whether X_OUT
// reaches outside X_IN, so that the end segments are extended, and the end
// abscissae the warning names.
struct ExtrapolationWarning {
  bool attempted = false;
  double X_OUT_FIRST = 0, X_IN_FIRST = 0, X_OUT_LAST = 0, X_IN_LAST = 0;
};

// The warning INTERPOLATE_LOG_LOG returns for these arguments, found
// without interpolating (none when it would stop or has nothing to do).
ExtrapolationWarning CHECK_EXTRAPOLATION(std::int32_t NUM_POINTS_IN, std::int32_t NUM_POINTS_OUT,
                                         std::span<const double> X_IN,
                                         std::span<const double> X_OUT);

// Evaluates the function (X_IN, Y_VALS) at X_OUT by straight lines in
// log-log coordinates, extending the end segments outside the data (and
// returning the extrapolation warning). X_IN strictly increasing, X_OUT
// non-decreasing.
ExtrapolationWarning INTERPOLATE_LOG_LOG(std::int32_t NUM_POINTS_IN, std::int32_t NUM_POINTS_OUT,
                         std::span<const double> X_IN, std::span<const double> Y_VALS,
                         std::span<const double> X_OUT, std::span<double> Y_OUT);

}  // namespace synthoseis
