// Correction of the PSDF from the ratio of target to computed spectrum.
#pragma once

#include <cstdint>
#include <span>

namespace synthoseis {

void UPDATE_PSDF(std::int32_t leading_dimension, std::int32_t N, std::span<const double> OMEGA_SPECT,
                 std::span<const double> SV_TARGET_SPECT, std::span<const double> SV_SPECT,
                 std::span<const double> PSDF_CURRENT, std::span<double> PSDF_UPDATED);

}  // namespace synthoseis
