// Scaling of an acceleration history to the target peak ground acceleration
// by tapered windows around the peak, then baseline correction and clip.
#pragma once

#include <cstdint>
#include <span>

#include "report/run_warnings.h"

namespace synthoseis {

// What ADJUST_PGA has to say besides the scaled motion: kIterationLimit
// when the peak was still off the target after the last scaling pass.
enum class PgaWarning { kNone, kIterationLimit };

PgaWarning ADJUST_PGA(std::int32_t NUM_ACCEL_POINTS, std::span<double> ACC, double PGA_TARGET,
                      double& PGA_BEFORE, double& T_PGA_BEFORE, double DT, double T_WINDOW);

// The report line of the warning, kept with the run's warnings; nothing
// for kNone.
void WRITE_PGA_WARNING(PgaWarning warning, RunWarnings& kept);

}  // namespace synthoseis
