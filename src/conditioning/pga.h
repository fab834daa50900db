// Scaling of an acceleration history to the target peak ground acceleration
// by tapered windows around the peak, then baseline correction and clip.
#pragma once

#include <cstdint>
#include <span>

namespace synthoseis {

void ADJUST_PGA(std::int32_t NUM_ACCEL_POINTS, std::span<double> ACC, double PGA_TARGET,
                double& PGA_BEFORE, double& T_PGA_BEFORE, double DT, double T_WINDOW);

}  // namespace synthoseis
