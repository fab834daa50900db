/*
 * Runs both measuring passes over the same acceleration; the series go straight into the caller's
 * spans, the scalar measures into the returned struct.
 */
#include "results/final_measures.h"

#include "results/intensity.h"

namespace synthoseis {

FinalMeasures MEASURE_FINAL_MOTION(std::int32_t N, std::span<const double> ACC, double DT, double GRAV_ACCEL,
                                   std::span<double> VEL, std::span<double> DISP, std::span<double> HUSID) {
  FinalMeasures measures;
  INTEGRATE_MOTION(N, ACC, VEL, DISP, DT, GRAV_ACCEL, measures.peaks);
  INTENSITY(N, ACC, DT, GRAV_ACCEL, measures.ARIAS_I, measures.D5_95, measures.CAV, HUSID);
  return measures;
}

}  // namespace synthoseis
