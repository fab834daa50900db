// Intensity measures of the final motion: Arias intensity, significant
// duration, cumulative absolute velocity, Husid series and Housner's
// spectrum intensity.
#pragma once

#include <cstdint>
#include <span>

#include "spectrum/log_interp.h"

namespace synthoseis {

void INTENSITY(std::int32_t NUM_ACCEL_PTS, std::span<const double> ACC, double DT,
               double GRAV_ACCEL, double& ARIAS_I, double& D5_95, double& CAV,
               std::span<double> HUSID);

// Integral of the pseudo-velocity of damping row `damping_index` (1-based)
// over the periods 0.1 s to 2.5 s.
// Returns the warning of the log-log interpolation that finds the spectrum
// at the band limits (extrapolated when the periods do not cover the band).
ExtrapolationWarning HOUSNER_INTENSITY(std::int32_t N_PERIODS_SPECT,
                                       std::span<const double> PERIODS_SPECT,
                                       std::int32_t leading_dimension,
                                       std::span<const double> SV_SPECT,
                                       std::int32_t damping_index, double& HI);

}  // namespace synthoseis
