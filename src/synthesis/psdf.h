// The power spectral density function (PSDF) of ground acceleration derived
// from the target response spectrum, and its evaluation at any frequency.
#pragma once

#include <cstdint>
#include <span>

namespace synthoseis {

// PSDF(k) on the ascending frequencies OMEGA(k) from the pseudo-velocity
// SV in period order (PSDF index k pairs with SV index N + 1 - k), with its
// variance, central frequency WC and dispersion Q.
void COMPUTE_PSDF_FROM_SV(std::int32_t N_SPECT_PTS, std::span<const double> OMEGA,
                          std::span<double> PSDF, std::span<const double> SV,
                          double DURATION_STRONG_MOTION, double DAMP_RATIO,
                          double& VAR_ACC_PSDF, double& WC, double& Q);

// Interpolation modes of INTERPOLATE_PSDF_VALUE.
inline constexpr std::int32_t PSDF_NEAREST = 1;
inline constexpr std::int32_t PSDF_LINEAR = 2;

// The PSDF value at frequency x (never negative): nearest neighbour in
// mode 1, linear otherwise.
double INTERPOLATE_PSDF_VALUE(double x, std::int32_t NUM_PSDF_DEF_PTS,
                              std::span<const double> OMEGA, std::span<const double> PSDF,
                              std::int32_t mode);

}  // namespace synthoseis
