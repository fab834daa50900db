#include "synthesis/frequency_grid.h"

#include <algorithm>
#include <cmath>

#include "base/capacities.h"
#include "base/constants.h"
#include "base/stop.h"
#include "synthesis/psdf.h"

namespace synthoseis {

namespace {

constexpr double TOLERANCE = 1.0e-9;
constexpr double SMALLEST_STEP = 1.0e-12;

// The exact phase is re-evaluated at every multiple of this sample index,
// which bounds the drift of the rotation recurrence.
constexpr std::int32_t RESYNC_STEP = 1000;

// Harmonics advanced together over the record: their recurrences are
// independent chains, so interleaving them hides the latency of each one,
// while every sample still receives the contributions in grid order.
constexpr std::int32_t HARMONIC_BLOCK = 4;

}  // namespace

FrequencyGridSummary BUILD_FREQUENCY_GRID(double OMEGA_CONT_MIN, double OMEGA_CONT_MAX,
                                          double REL_FREQ_INC, std::int32_t N_PERIODS_SPECT,
                                          std::span<const double> OMEGA_SPECT,
                                          std::span<const double> PSDF_INITIAL,
                                          std::span<double> OMEGA_SYNTH,
                                          std::span<double> DOMEGA_SYNTH,
                                          std::span<double> PSDF_CONTENT) {
  FrequencyGridSummary grid;
  if (OMEGA_CONT_MIN >= OMEGA_CONT_MAX - TOLERANCE) return grid;

  double omega = OMEGA_CONT_MIN;
  while (true) {
    double step = omega * REL_FREQ_INC;
    if (std::fabs(omega) < TOLERANCE) step = TOLERANCE * REL_FREQ_INC;
    if (step < SMALLEST_STEP) step = std::max(REL_FREQ_INC, 1.0) * SMALLEST_STEP;
    // The last step is cut back to the upper bound but keeps its full
    // width as weight.
    omega = omega + step;
    if (omega > OMEGA_CONT_MAX) omega = OMEGA_CONT_MAX;

    const std::int32_t k = grid.N_FREQ_PTS_ACTUAL + 1;
    OMEGA_SYNTH[k - 1] = omega;
    DOMEGA_SYNTH[k - 1] = step;
    grid.N_FREQ_PTS_ACTUAL = k;
    PSDF_CONTENT[k - 1] =
        INTERPOLATE_PSDF_VALUE(omega, N_PERIODS_SPECT, OMEGA_SPECT, PSDF_INITIAL, PSDF_LINEAR);

    grid.TOTAL_POWER_CONTENT += PSDF_CONTENT[k - 1] * step;
    grid.SECOND_MOMENT_CONTENT += (omega * omega) * (PSDF_CONTENT[k - 1] * step);

    if (omega >= OMEGA_CONT_MAX - TOLERANCE) break;
    if (k > MAX_FREQ_PTS) {
      STOP("MAX_FREQ_PTS EXCEEDED",
           {"ERROR: Maximum number of frequency points reached.",
            "       The combination of T_CONT_MIN and REL_FREQ_INC is generating too many points.",
            "       Increase MAX_FREQ_PTS in the .inc file or use a larger REL_FREQ_INC."});
    }
  }

  if (grid.TOTAL_POWER_CONTENT > TOLERANCE) {
    if (!(grid.SECOND_MOMENT_CONTENT < 0.0)) {
      grid.OMEGA_RMS = std::sqrt(grid.SECOND_MOMENT_CONTENT / grid.TOTAL_POWER_CONTENT);
      if (std::fabs(grid.OMEGA_RMS) > TOLERANCE) grid.T_RMS = TWO_PI / grid.OMEGA_RMS;
    }
  } else if (grid.N_FREQ_PTS_ACTUAL >= 1) {
    grid.power_near_zero = true;
  }
  return grid;
}

void REBUILD_PSDF_CONTENT(std::int32_t N_FREQ_PTS_ACTUAL, std::span<const double> OMEGA_SYNTH,
                          std::int32_t N_PERIODS_SPECT, std::span<const double> OMEGA_SPECT,
                          std::span<const double> PSDF, std::int32_t mode,
                          std::span<double> PSDF_CONTENT) {
  for (std::int32_t k = 0; k < N_FREQ_PTS_ACTUAL; ++k) {
    PSDF_CONTENT[k] =
        INTERPOLATE_PSDF_VALUE(OMEGA_SYNTH[k], N_PERIODS_SPECT, OMEGA_SPECT, PSDF, mode);
  }
}

void FORM_AMP2_SYNTH(std::int32_t N_FREQ_PTS_ACTUAL, std::span<const double> PSDF_CONTENT,
                     std::span<const double> DOMEGA_SYNTH, std::span<double> AMP2_SYNTH) {
  // Twice the band variance: a sinusoid of amplitude A carries A^2/2.
  for (std::int32_t k = 0; k < N_FREQ_PTS_ACTUAL; ++k) {
    AMP2_SYNTH[k] = std::fabs((PSDF_CONTENT[k] * DOMEGA_SYNTH[k]) * 2.0);
  }
}

// Samples j .. run_end by the rotation recurrence of each harmonic of the
// block, each sample's contributions added in grid order. Returns the next
// sample.
static inline std::int32_t advance_by_rotation(std::int32_t count, std::int32_t j,
                                               std::int32_t run_end, std::span<double> ACC,
                                               const double* amplitude, double* s, double* c,
                                               const double* s_step, const double* c_step) {
  for (; j <= run_end; ++j) {
    double sum = ACC[j - 1];
    for (std::int32_t h = 0; h < count; ++h) {
      const double s_next = c_step[h] * s[h] + s_step[h] * c[h];
      const double c_next = c[h] * c_step[h] - s[h] * s_step[h];
      s[h] = s_next;
      c[h] = c_next;
      sum += amplitude[h] * s[h];
    }
    ACC[j - 1] = sum;
  }
  return j;
}

void SYNTHESIZE_MOTION(std::int32_t N, std::int32_t N_HARMONICS, std::span<double> ACC,
                       std::span<const double> AMP2_SYNTH, std::span<const double> OMEGA_SYNTH,
                       std::span<const double> PHASE_SYNTH, double DT) {
  if (N <= 0) return;
  std::fill_n(ACC.begin(), N, 0.0);

  double amplitude[HARMONIC_BLOCK];
  double omega[HARMONIC_BLOCK];
  double phase[HARMONIC_BLOCK];
  double s[HARMONIC_BLOCK];
  double c[HARMONIC_BLOCK];
  double s_step[HARMONIC_BLOCK];
  double c_step[HARMONIC_BLOCK];

  for (std::int32_t first = 0; first < N_HARMONICS; first += HARMONIC_BLOCK) {
    const std::int32_t count = std::min(HARMONIC_BLOCK, N_HARMONICS - first);
    for (std::int32_t h = 0; h < count; ++h) {
      amplitude[h] = std::sqrt(AMP2_SYNTH[first + h]);
      omega[h] = OMEGA_SYNTH[first + h];
      phase[h] = PHASE_SYNTH[first + h];
      s[h] = std::sin(phase[h]);
      c[h] = std::cos(phase[h]);
      ACC[0] += amplitude[h] * s[h];
    }
    if (N < 2) continue;
    for (std::int32_t h = 0; h < count; ++h) {
      s_step[h] = std::sin(omega[h] * DT);
      c_step[h] = std::cos(omega[h] * DT);
    }

    // Samples j = 2 .. N (1-based) in runs between the exact re-evaluations.
    std::int32_t j = 2;
    while (j <= N) {
      if (j % RESYNC_STEP == 0) {
        const double t = static_cast<double>(j - 1) * DT;
        double sum = ACC[j - 1];
        for (std::int32_t h = 0; h < count; ++h) {
          const double theta = t * omega[h] + phase[h];
          s[h] = std::sin(theta);
          c[h] = std::cos(theta);
          sum += amplitude[h] * s[h];
        }
        ACC[j - 1] = sum;
        ++j;
        continue;
      }
      const std::int32_t run_end = std::min(N, (j / RESYNC_STEP + 1) * RESYNC_STEP - 1);
      // A full block's harmonic count is a constant, so its loop unrolls.
      if (count == HARMONIC_BLOCK) {
        j = advance_by_rotation(HARMONIC_BLOCK, j, run_end, ACC, amplitude, s, c, s_step, c_step);
      } else {
        j = advance_by_rotation(count, j, run_end, ACC, amplitude, s, c, s_step, c_step);
      }
    }
  }
}

}  // namespace synthoseis
