// The measures of a final motion, in the order the run takes them after
// its spectrum: the integration from rest (velocity, displacement and the
// peaks with the destructive potentials), then the Arias intensity, the
// significant duration D5-95, the cumulative absolute velocity and the
// Husid series. The run measures its final motion with this, and so does
// any program measuring a record the program's way.
#pragma once

#include <cstdint>
#include <span>

#include "results/integrate.h"

namespace synthoseis {

struct FinalMeasures {
  MotionPeaks peaks;
  double ARIAS_I = 0, D5_95 = 0, CAV = 0;
};

// VEL, DISP and HUSID receive N values each.
FinalMeasures MEASURE_FINAL_MOTION(std::int32_t N, std::span<const double> ACC, double DT, double GRAV_ACCEL,
                                   std::span<double> VEL, std::span<double> DISP, std::span<double> HUSID);

}  // namespace synthoseis
