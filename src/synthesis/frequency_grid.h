// The synthesis frequency grid (geometric between the content bounds) with
// the PSDF discretised onto it, and the harmonic superposition.
#pragma once

#include <cstdint>
#include <span>

#include "report/run_warnings.h"

namespace synthoseis {

struct FrequencyGridSummary {
  std::int32_t N_FREQ_PTS_ACTUAL = 0;
  double TOTAL_POWER_CONTENT = 0;
  double SECOND_MOMENT_CONTENT = 0;
  double OMEGA_RMS = 0;
  double T_RMS = 0;
  // Warning: the grid has points but its total power is near zero (the
  // report then shows TOTAL_POWER_CONTENT and N_FREQ_PTS_ACTUAL).
  bool power_near_zero = false;
};

// Builds the grid (OMEGA_SYNTH, DOMEGA_SYNTH, PSDF_CONTENT, capacity
// MAX_FREQ_PTS + 1) from the content bounds and the initial PSDF on
// OMEGA_SPECT (linear interpolation). Flags the near-zero-power warning in
// the summary and stops the run when the grid exceeds its capacity.
FrequencyGridSummary BUILD_FREQUENCY_GRID(double OMEGA_CONT_MIN, double OMEGA_CONT_MAX,
                                          double REL_FREQ_INC, std::int32_t N_PERIODS_SPECT,
                                          std::span<const double> OMEGA_SPECT,
                                          std::span<const double> PSDF_INITIAL,
                                          std::span<double> OMEGA_SYNTH,
                                          std::span<double> DOMEGA_SYNTH,
                                          std::span<double> PSDF_CONTENT);

// The report lines of the grid's near-zero-power warning, kept with the
// run's warnings; nothing when the summary has no warning.
void WRITE_GRID_WARNING(const FrequencyGridSummary& grid, RunWarnings& kept);

// PSDF_CONTENT(k) = INTERPOLATE_PSDF_VALUE(OMEGA_SYNTH(k), ..., PSDF, mode).
void REBUILD_PSDF_CONTENT(std::int32_t N_FREQ_PTS_ACTUAL, std::span<const double> OMEGA_SYNTH,
                          std::int32_t N_PERIODS_SPECT, std::span<const double> OMEGA_SPECT,
                          std::span<const double> PSDF, std::int32_t mode,
                          std::span<double> PSDF_CONTENT);

// AMP2_SYNTH(k) = |(PSDF_CONTENT(k) * DOMEGA_SYNTH(k)) * 2|.
void FORM_AMP2_SYNTH(std::int32_t N_FREQ_PTS_ACTUAL, std::span<const double> PSDF_CONTENT,
                     std::span<const double> DOMEGA_SYNTH, std::span<double> AMP2_SYNTH);

// a(j) = sum over k of sqrt(AMP2(k)) sin(OMEGA(k) (j-1) dt + PHASE(k)), by a
// rotation recurrence re-evaluated exactly every 1000 samples.
void SYNTHESIZE_MOTION(std::int32_t N, std::int32_t N_HARMONICS, std::span<double> ACC,
                       std::span<const double> AMP2_SYNTH, std::span<const double> OMEGA_SYNTH,
                       std::span<const double> PHASE_SYNTH, double DT);

}  // namespace synthoseis
