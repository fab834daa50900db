#include "spectrum/densify.h"

#include <algorithm>
#include <cmath>

#include "base/stop.h"

namespace synthoseis {

namespace {

// Periods closer than this (seconds) are the same period.
constexpr double kPeriodTolerance = 1.0e-9;

[[noreturn]] void stop_on_capacity() {
  STOP("MAX_TARG_PTS_DENSE IN .inc FILE IS TOO SMALL FOR DENSIFIED SPECTRUM.");
}

}  // namespace

double DENSIFICATION_STEP(double first_period, double last_period) {
  // 199 steps over the whole band, so that fewer than about 200 points are
  // inserted whatever the number of segments.
  return std::max((last_period - first_period) / 199.0, 1.0e-6);
}

void DENSIFY_TARGET(std::int32_t N, std::span<const double> T, std::span<const double> SA,
                    std::int32_t& N_PTS_TARG_DENSE, std::span<double> PERIOD_TARG_DENSE,
                    std::span<double> SA_TARG_DENSE, double DPERIOD_MIN_DENSE,
                    std::int32_t MAX_TARG_PTS_DENSE) {
  if (N <= 0) {
    N_PTS_TARG_DENSE = 0;
    return;
  }
  PERIOD_TARG_DENSE[0] = T[0];
  SA_TARG_DENSE[0] = SA[0];
  std::int32_t count = 1;

  for (std::int32_t i = 2; i <= N; ++i) {
    const double x1 = T[i - 2];
    const double y1 = SA[i - 2];
    const double x2 = T[i - 1];
    const double y2 = SA[i - 1];
    const double slope = std::fabs(x2 - x1) > kPeriodTolerance ? (y2 - y1) / (x2 - x1) : 0.0;

    // The inserted periods advance by repeated addition of the step, and
    // none is placed within the tolerance of the segment's right end, which
    // follows as the user gave it.
    double p = x1 + DPERIOD_MIN_DENSE;
    while (p < x2 - kPeriodTolerance) {
      if (count >= MAX_TARG_PTS_DENSE) stop_on_capacity();
      PERIOD_TARG_DENSE[count] = p;
      SA_TARG_DENSE[count] = y1 + (p - x1) * slope;
      ++count;
      p += DPERIOD_MIN_DENSE;
    }
    if (count >= MAX_TARG_PTS_DENSE) stop_on_capacity();
    PERIOD_TARG_DENSE[count] = x2;
    SA_TARG_DENSE[count] = y2;
    ++count;
  }
  N_PTS_TARG_DENSE = count;
}

}  // namespace synthoseis
