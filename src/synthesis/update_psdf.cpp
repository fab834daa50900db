#include "synthesis/update_psdf.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "base/capacities.h"

namespace synthoseis {

namespace {

// A computed pseudo-velocity at or below this is treated as no response;
// the ordinate is then raised by the increase clamp.
constexpr double COMPUTED_TOLERANCE = 1.0e-9;
constexpr double FALLBACK_RATIO_SQ = 1.6666666666666667;
// Largest relative increase (1.6 - 1 in double precision) and decrease of
// one ordinate before relaxation.
constexpr double INCREASE_CLAMP = 0.6000000000000001;
constexpr double DECREASE_CLAMP = 0.95;
constexpr double RELAXATION = 0.9;
// Band of the total power change allowed per correction.
constexpr double POWER_RATIO_MAX = 1.1;
constexpr double POWER_RATIO_MIN = 0.9;
constexpr double POWER_TOLERANCE = 1.0e-9;

// Trapezoidal area under a PSDF on the ascending frequencies.
double psdf_power(std::int32_t n, std::span<const double> omega, std::span<const double> psdf) {
  double power = 0.0;
  for (std::int32_t k = 0; k < n - 1; ++k) {
    power += (psdf[k + 1] + psdf[k]) * 0.5 * (omega[k + 1] - omega[k]);
  }
  return power;
}

}  // namespace

void UPDATE_PSDF(std::int32_t leading_dimension, std::int32_t N, std::span<const double> OMEGA_SPECT,
                 std::span<const double> SV_TARGET_SPECT, std::span<const double> SV_SPECT,
                 std::span<const double> PSDF_CURRENT, std::span<double> PSDF_UPDATED) {
  if (N < 1) return;
  if (N > MAX_SPECT_PTS) throw std::length_error("UPDATE_PSDF: more periods than MAX_SPECT_PTS");
  const std::size_t stride = leading_dimension < 0 ? 0 : static_cast<std::size_t>(leading_dimension);

  // The PSDF scales with the square of the response: the squared spectral
  // ratio is the factor that would bring each period onto the target.
  std::array<double, MAX_SPECT_PTS> RATIO_SQ;
  for (std::int32_t i = 0; i < N; ++i) {
    const double target = SV_TARGET_SPECT[i];
    const double computed = SV_SPECT[static_cast<std::size_t>(i) * stride];
    RATIO_SQ[i] = computed > COMPUTED_TOLERANCE ? (target / computed) * (target / computed)
                                                : FALLBACK_RATIO_SQ;
  }

  // PSDF index k (ascending frequency) and period index N + 1 - k describe
  // the same frequency.
  for (std::int32_t k = N; k >= 1; --k) {
    const std::int32_t i = N + 1 - k;
    const double g = PSDF_CURRENT[k - 1];
    double delta = g * RATIO_SQ[i - 1] - g;
    if (delta > 0) {
      delta = std::min(delta, g * INCREASE_CLAMP);
    } else {
      delta = std::max(delta, -(g * DECREASE_CLAMP));
    }
    double updated = delta * RELAXATION + g;
    if (updated < 0) updated = 0;
    PSDF_UPDATED[k - 1] = updated;
  }

  if (N == 1) return;
  const double power_old = psdf_power(N, OMEGA_SPECT, PSDF_CURRENT);
  const double power_new = psdf_power(N, OMEGA_SPECT, PSDF_UPDATED);
  if (power_old > POWER_TOLERANCE && power_new > POWER_TOLERANCE) {
    const double r = power_new / power_old;
    if (r > POWER_RATIO_MAX) {
      const double factor = POWER_RATIO_MAX / r;
      for (std::int32_t k = 0; k < N; ++k) PSDF_UPDATED[k] = PSDF_UPDATED[k] * factor;
    } else if (r < POWER_RATIO_MIN) {
      const double factor = POWER_RATIO_MIN / r;
      for (std::int32_t k = 0; k < N; ++k) PSDF_UPDATED[k] = PSDF_UPDATED[k] * factor;
    }
  }
}

}  // namespace synthoseis
