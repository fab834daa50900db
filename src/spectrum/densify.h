// Densification of a sparse user target spectrum along its straight
// (linear period, linear value) segments.
#pragma once

#include <cstdint>
#include <span>

namespace synthoseis {

// The period step of the inserted points: (T(N) - T(1)) / 199, at least 1e-6.
double DENSIFICATION_STEP(double first_period, double last_period);

// Copies the N user points and inserts points every DPERIOD_MIN_DENSE along
// each segment. Stops the run when more than MAX_TARG_PTS_DENSE points
// would be needed.
void DENSIFY_TARGET(std::int32_t N, std::span<const double> T, std::span<const double> SA,
                    std::int32_t& N_PTS_TARG_DENSE, std::span<double> PERIOD_TARG_DENSE,
                    std::span<double> SA_TARG_DENSE, double DPERIOD_MIN_DENSE,
                    std::int32_t MAX_TARG_PTS_DENSE);

}  // namespace synthoseis
