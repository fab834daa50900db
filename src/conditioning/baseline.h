// Removal of a linear baseline trend, so that the integrated motion comes
// to rest (zero end velocity and displacement) at the end of the record.
#pragma once

#include <cstdint>
#include <span>

namespace synthoseis {

void CORRECT_BASELINE(std::int32_t NUM_ACCEL_POINTS, std::span<double> ACC, double DT);

}  // namespace synthoseis
