#include "conditioning/baseline.h"

#include <cmath>

#include "base/capacities.h"
#include "base/stop.h"

namespace synthoseis {

namespace {

constexpr double RECORD_LENGTH_TOLERANCE = 1.0e-9;

}  // namespace

void CORRECT_BASELINE(std::int32_t NUM_ACCEL_POINTS, std::span<double> ACC, double DT) {
  const std::int32_t n = NUM_ACCEL_POINTS;
  if (n < 3) return;
  if (n > MAX_ACC_PTS) {
    STOP("Increase MAX_ACC_PTS parameter in main program",
         {"ERROR (CORRECT_BASELINE): NUM_ACCEL_POINTS > MAX_ACC_PTS"});
  }

  // Trapezoidal velocity and, over it, trapezoidal end displacement, both
  // accumulated in index order. The velocity is carried from one interval
  // to the next instead of being stored.
  double velocity = 0.0;
  double end_displacement = 0.0;
  for (std::int32_t i = 0; i < n - 1; ++i) {
    const double next_velocity = velocity + ((ACC[i] + ACC[i + 1]) * 0.5) * DT;
    end_displacement += ((velocity + next_velocity) * 0.5) * DT;
    velocity = next_velocity;
  }
  const double end_velocity = velocity;

  const double t = static_cast<double>(n - 1) * DT;
  if (std::fabs(t) < RECORD_LENGTH_TOLERANCE) return;

  // The trend C0 + C1 t whose exact integrals over the record are the end
  // velocity and the end displacement.
  const double t2 = t * t;
  const double t3 = t2 * t;
  const double c0 = 6.0 * end_displacement / t2 - 2.0 * end_velocity / t;
  const double c1 = 6.0 * end_velocity / t2 - 12.0 * end_displacement / t3;
  for (std::int32_t i = 0; i < n; ++i) {
    ACC[i] = ACC[i] - (static_cast<double>(i) * DT * c1 + c0);
  }
}

}  // namespace synthoseis
