#include "results/intensity.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "base/capacities.h"
#include "base/constants.h"
#include "base/stop.h"
#include "spectrum/log_interp.h"

namespace synthoseis {

namespace {

// Husid totals at or below this carry no duration.
constexpr double kNegligibleHusid = 1.0e-12;

}  // namespace

void INTENSITY(std::int32_t NUM_ACCEL_PTS, std::span<const double> ACC, double DT,
               double GRAV_ACCEL, double& ARIAS_I, double& D5_95, double& CAV,
               std::span<double> HUSID) {
  if (NUM_ACCEL_PTS < 2) {
    CAV = 0.0;
    ARIAS_I = 0.0;
    D5_95 = 0.0;
    if (NUM_ACCEL_PTS == 1) HUSID[0] = 0.0;
    return;
  }
  if (NUM_ACCEL_PTS > MAX_ACC_PTS) {
    STOP("Increase MAX_ACC_PTS parameter in main program",
         {"ERROR (INTENSITY): NUM_ACCEL_PTS > MAX_ACC_PTS"});
  }

  const std::size_t n = static_cast<std::size_t>(NUM_ACCEL_PTS);
  // Running integral of the squared acceleration (trapezoidal rule).
  HUSID[0] = 0.0;
  for (std::size_t i = 1; i < n; ++i) {
    HUSID[i] = HUSID[i - 1] + (ACC[i - 1] * ACC[i - 1] + ACC[i] * ACC[i]) * 0.5 * DT;
  }
  const double H = HUSID[n - 1];
  ARIAS_I = PI / (2.0 * GRAV_ACCEL) * H;

  // Significant duration: from the first sample reaching 5% of the total to
  // the first one, not earlier, reaching 95%.
  D5_95 = 0.0;
  if (H > kNegligibleHusid) {
    std::size_t i5 = 0;
    for (std::size_t i = 1; i < n; ++i) {
      if (HUSID[i] >= 0.05 * H) {
        i5 = i;
        break;
      }
    }
    if (i5 != 0) {
      for (std::size_t i = i5; i < n; ++i) {
        if (HUSID[i] >= 0.95 * H) {
          D5_95 = static_cast<double>(i) * DT - static_cast<double>(i5) * DT;
          break;
        }
      }
    }
  }

  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < n; ++i) sum += (std::fabs(ACC[i]) + std::fabs(ACC[i + 1])) / 2.0;
  CAV = DT * sum;
}

ExtrapolationWarning HOUSNER_INTENSITY(std::int32_t N_PERIODS_SPECT,
                                       std::span<const double> PERIODS_SPECT,
                                       std::int32_t leading_dimension,
                                       std::span<const double> SV_SPECT,
                                       std::int32_t damping_index, double& HI) {
  HI = 0.0;
  if (N_PERIODS_SPECT <= 1) return {};
  if (N_PERIODS_SPECT > MAX_SPECT_PTS) {
    throw std::length_error("HOUSNER_INTENSITY: more periods than MAX_SPECT_PTS");
  }

  const std::size_t n = static_cast<std::size_t>(N_PERIODS_SPECT);
  const std::size_t stride = static_cast<std::size_t>(leading_dimension);
  const std::size_t row = static_cast<std::size_t>(damping_index - 1);
  const auto SV = [&](std::size_t j) { return SV_SPECT[j * stride + row]; };
  const auto T = [&](std::size_t j) { return PERIODS_SPECT[j]; };

  // Housner's band of periods.
  constexpr double TL = 0.1;
  constexpr double TU = 2.5;

  // Band-limit values from a copy raised to positive ordinates (log-log
  // interpolation); extrapolated, with a warning, when the periods do not
  // cover the band.
  std::array<double, MAX_SPECT_PTS> positive_sv;
  for (std::size_t j = 0; j < n; ++j) {
    positive_sv[j] = SV(j) <= SMALLEST_LOG_ORDINATE ? SMALLEST_LOG_ORDINATE : SV(j);
  }
  const std::array<double, 2> limits{TL, TU};
  std::array<double, 2> limit_sv{};
  const ExtrapolationWarning warning =
      INTERPOLATE_LOG_LOG(N_PERIODS_SPECT, 2, PERIODS_SPECT, positive_sv, limits, limit_sv);
  const double SL = limit_sv[0];
  const double SU = limit_sv[1];

  // First period at or above TL and last at or below TU (-1: none).
  std::ptrdiff_t I1 = -1;
  for (std::size_t j = 0; j < n; ++j) {
    if (T(j) >= TL) {
      I1 = static_cast<std::ptrdiff_t>(j);
      break;
    }
  }
  std::ptrdiff_t I2 = -1;
  for (std::size_t j = n; j-- > 0;) {
    if (T(j) <= TU) {
      I2 = static_cast<std::ptrdiff_t>(j);
      break;
    }
  }

  if (I1 == -1 || I2 == -1 || I1 >= I2) {
    // Fewer than two periods inside the band: one trapezoid over all of it.
    HI = (SL + SU) / 2.0 * (TU - TL);
    return warning;
  }

  // Inside the band the spectrum enters unclamped.
  const std::size_t first = static_cast<std::size_t>(I1);
  const std::size_t last = static_cast<std::size_t>(I2);
  HI = (SL + SV(first)) / 2.0 * (T(first) - TL);
  for (std::size_t j = first + 1; j <= last; ++j) {
    HI += (SV(j - 1) + SV(j)) / 2.0 * (T(j) - T(j - 1));
  }
  HI += (SV(last) + SU) / 2.0 * (TU - T(last));
  return warning;
}

}  // namespace synthoseis
