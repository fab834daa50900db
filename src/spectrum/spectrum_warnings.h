// The report lines of the spectrum routines' warnings, for the callers that
// write the report, each kept as a value with the run's warnings. The
// routines themselves only return their warnings.
#pragma once

#include <cstdint>
#include <span>

#include "report/run_warnings.h"
#include "spectrum/log_interp.h"
#include "spectrum/response_spectrum.h"

namespace synthoseis {

// The three extrapolation lines; nothing when none was attempted.
void WRITE_EXTRAPOLATION_WARNING(const ExtrapolationWarning& warning, RunWarnings& kept);

// The empty-record line of SPECT; nothing for kNone.
void WRITE_SPECT_WARNING(SpectWarning warning, RunWarnings& kept);

// INTERPOLATE_LOG_LOG for a caller that writes the report: its warning is
// written first, so that it precedes any stop the interpolation makes.
void INTERPOLATE_LOG_LOG_REPORTED(std::int32_t NUM_POINTS_IN, std::int32_t NUM_POINTS_OUT,
                                  std::span<const double> X_IN, std::span<const double> Y_VALS,
                                  std::span<const double> X_OUT, std::span<double> Y_OUT,
                                  RunWarnings& kept);

}  // namespace synthoseis
