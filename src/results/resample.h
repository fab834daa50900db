// Resampling of the final spectra onto the 200 rows of the report tables.
#pragma once

#include <cstdint>
#include <span>

#include "report/run_warnings.h"

namespace synthoseis {

// Extrapolation warnings of the interpolation go to the report and to
// `warnings`. Spectra use the layout of SV_SPECT: element (d, j) at
// [(j-1)*leading_dimension + (d-1)], for the inputs and for SV_TABLE and
// TIME_MAX_TABLE alike.
void RESAMPLE_SPECTRUM_TABLE(double T_TARGET_MIN, double T_TARGET_MAX, std::int32_t N_PERIODS_SPECT,
                             std::span<const double> PERIODS_SPECT, std::int32_t leading_dimension,
                             std::span<const double> SV_SPECT, std::span<const double> TIME_MAX_SPECT,
                             std::span<const double> SV_TARGET_SPECT, std::int32_t N_DAMP_RATIOS,
                             std::int32_t N_TABLE_PTS, std::span<double> PERIOD_TABLE,
                             std::span<double> SV_TABLE, std::span<double> TIME_MAX_TABLE,
                             std::span<double> SV_TARGET_TABLE, RunWarnings& warnings);

}  // namespace synthoseis
