// Ground velocity and displacement of the final motion, its peak values
// and its destructive potentials.
#pragma once

#include <cstdint>
#include <span>

namespace synthoseis {

struct MotionPeaks {
  double PGA_FINAL = 0, T_PGA_FINAL = 0, PGV = 0, PGD = 0;
  double ID_PLUS = 0, ID_MINUS = 0;
};

void INTEGRATE_MOTION(std::int32_t N, std::span<const double> ACC, std::span<double> VEL,
                      std::span<double> DISP, double DT, double GRAV_ACCEL, MotionPeaks& peaks);

}  // namespace synthoseis
