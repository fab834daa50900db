#include "results/integrate.h"

#include <cmath>
#include <cstddef>

#include "base/constants.h"

namespace synthoseis {

void INTEGRATE_MOTION(std::int32_t N, std::span<const double> ACC, std::span<double> VEL,
                      std::span<double> DISP, double DT, double GRAV_ACCEL, MotionPeaks& peaks) {
  peaks = MotionPeaks{};
  if (N < 2) {
    if (N == 1) {
      VEL[0] = 0.0;
      DISP[0] = 0.0;
    }
    return;
  }

  const std::size_t n = static_cast<std::size_t>(N);
  // The ground starts at rest; velocity and displacement share the
  // trapezoidal step and carry no correction of their own, so any drift left
  // by the baseline correction shows in them.
  VEL[0] = 0.0;
  DISP[0] = 0.0;
  peaks.PGA_FINAL = std::fabs(ACC[0]);
  peaks.T_PGA_FINAL = 0.0;
  for (std::size_t i = 1; i < n; ++i) {
    VEL[i] = VEL[i - 1] + (ACC[i - 1] + ACC[i]) * DT / 2.0;
    DISP[i] = DISP[i - 1] + (VEL[i - 1] + VEL[i]) * DT / 2.0;
    // Strictly larger only: ties keep the earliest sample.
    if (std::fabs(ACC[i]) > peaks.PGA_FINAL) {
      peaks.PGA_FINAL = std::fabs(ACC[i]);
      peaks.T_PGA_FINAL = static_cast<double>(i) * DT;
    }
    if (std::fabs(VEL[i]) > peaks.PGV) peaks.PGV = std::fabs(VEL[i]);
    if (std::fabs(DISP[i]) > peaks.PGD) peaks.PGD = std::fabs(DISP[i]);
  }

  // Destructive potentials: the Arias integral split by the direction of
  // ground motion. The trapezoid weights (1/2 at both ends) make the two
  // parts add up to the Arias intensity.
  double sum_plus = 0.0;
  double sum_minus = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double weight = (i == 0 || i == n - 1) ? 0.5 : 1.0;
    const double contribution = weight * (ACC[i] * ACC[i]);
    if (VEL[i] >= 0.0) {
      sum_plus += contribution;
    } else {
      sum_minus += contribution;
    }
  }
  peaks.ID_PLUS = PI / (2.0 * GRAV_ACCEL) * DT * sum_plus;
  peaks.ID_MINUS = PI / (2.0 * GRAV_ACCEL) * DT * sum_minus;
}

}  // namespace synthoseis
