#include "synthesis/psdf.h"

#include <algorithm>
#include <cmath>

#include "base/constants.h"
#include "base/stop.h"

namespace synthoseis {

namespace {

// Standard-deviation to peak ratio of the stationary response.
constexpr double PEAK_FACTOR = 2.5;
// Frequencies below this are treated as this value (rad/s), so that the
// effective damping and the conversion factor stay finite near zero frequency.
constexpr double FREQUENCY_FLOOR = 1.0e-6;
// pi times the frequency floor.
constexpr double PI_TIMES_FLOOR = 3.141592653589793e-06;
// Above this exponent the transient term exp(-x) is negligible.
constexpr double EXPONENT_CUT_OFF = 50.0;
constexpr double TOLERANCE = 1.0e-9;
// Smallest PSDF ordinate: a target pseudo-velocity already exceeded by the
// accumulated area gives this value instead of a negative density.
constexpr double PSDF_FLOOR = 1.0e-9;
constexpr double MOMENT_TOLERANCE = 1.0e-12;

}  // namespace

void COMPUTE_PSDF_FROM_SV(std::int32_t N_SPECT_PTS, std::span<const double> OMEGA,
                          std::span<double> PSDF, std::span<const double> SV,
                          double DURATION_STRONG_MOTION, double DAMP_RATIO,
                          double& VAR_ACC_PSDF, double& WC, double& Q) {
  if (N_SPECT_PTS <= 10) STOP("ERROR (COMPUTE_PSDF_FROM_SV): N_SPECT_PTS MUST BE > 10");
  if (DAMP_RATIO <= 0) STOP("ERROR (COMPUTE_PSDF_FROM_SV): PRIMARY_DAMP_RATIO MUST BE > 0");

  const std::int32_t n = N_SPECT_PTS;
  const double zeta = DAMP_RATIO;
  const double s = DURATION_STRONG_MOTION;

  // Accumulated area under the PSDF from zero frequency up to the previous
  // point: the part of the oscillator's variance already explained by lower
  // frequencies, subtracted before the next ordinate is formed.
  double area = 0.0;
  for (std::int32_t k = 1; k <= n; ++k) {
    const double omega_k = OMEGA[k - 1];
    const bool floored = omega_k < FREQUENCY_FLOOR;
    const double w = floored ? FREQUENCY_FLOOR : omega_k;

    // Damping raised to account for an oscillator that has not reached its
    // stationary response within the strong-motion duration.
    const double x = (2.0 * zeta * w) * s;
    double zeta_s;
    if (x <= EXPONENT_CUT_OFF) {
      const double e = std::exp(-x);
      if (std::fabs(1.0 - e) < TOLERANCE) {
        zeta_s = zeta / TOLERANCE;
      } else {
        zeta_s = zeta / (1.0 - e);
      }
    } else {
      zeta_s = zeta;
    }
    const double d = floored ? PI_TIMES_FLOOR : PI * w;

    // Pseudo-acceleration over the peak factor: the RMS oscillator response.
    const double rms = w * SV[n - k] / PEAK_FACTOR;
    const double factor = 4.0 * zeta_s / d;
    double g;
    if (k == 1) {
      g = factor * (rms * rms);
      g = std::max(g, PSDF_FLOOR);
      // Triangle from zero frequency to the first point.
      area = omega_k * 0.5 * g;
    } else {
      g = factor * (rms * rms - area);
      g = std::max(g, PSDF_FLOOR);
      area = area + (omega_k - OMEGA[k - 2]) * g;
    }
    PSDF[k - 1] = g;
  }

  // Spectral moments of the piecewise-linear PSDF between the first and the
  // last frequency, each trapezoid taken as its area at its centroid.
  double lambda0 = 0.0;
  double lambda1 = 0.0;
  double lambda2 = 0.0;
  for (std::int32_t k = 1; k <= n - 1; ++k) {
    const double a = PSDF[k - 1];
    const double b = PSDF[k];
    const double p = OMEGA[k - 1];
    const double r = OMEGA[k];
    const double area_segment = (a + b) * 0.5 * (r - p);
    double c;
    if (std::fabs(a + b) > TOLERANCE) {
      const double v = (a + b) * 3.0;
      if (a > b) {
        c = r - (2.0 * a + b) * (r - p) / v;
      } else {
        c = p + (a + 2.0 * b) * (r - p) / v;
      }
    } else {
      c = (p + r) * 0.5;
    }
    lambda0 += area_segment;
    lambda1 += area_segment * c;
    lambda2 += area_segment * (c * c);
  }

  VAR_ACC_PSDF = lambda0;
  if (lambda0 > TOLERANCE) {
    WC = std::sqrt(std::max(lambda2 / lambda0, 0.0));
    Q = 0.0;
    if (lambda2 * lambda0 > MOMENT_TOLERANCE) {
      const double m = 1.0 - lambda1 * lambda1 / (lambda0 * lambda2);
      if (m >= 0.0) Q = std::sqrt(m);
    }
  } else {
    WC = 0.0;
    Q = 0.0;
  }
}

double INTERPOLATE_PSDF_VALUE(double x, std::int32_t NUM_PSDF_DEF_PTS,
                              std::span<const double> OMEGA, std::span<const double> PSDF,
                              std::int32_t mode) {
  const std::int32_t n = NUM_PSDF_DEF_PTS;
  if (n == 0) return 0.0;
  if (n <= 10) STOP("ERROR (INTERPOLATE_PSDF_VALUE): NUM_PSDF_DEF_PTS MUST BE > 10");

  // 1-based index of the first frequency not below the query (within the
  // tolerance), or the last one.
  std::int32_t k = 1;
  if (OMEGA[0] < x - TOLERANCE) {
    k = 2;
    while (k < n && !(OMEGA[k - 1] >= x - TOLERANCE)) ++k;
  }

  if (x <= OMEGA[0] + TOLERANCE) return PSDF[0];
  if (x >= OMEGA[n - 1] - TOLERANCE) return PSDF[n - 1];
  if (std::fabs(x - OMEGA[k - 1]) < TOLERANCE) return PSDF[k - 1];
  // A query that is not a number falls through every test above with k = 1;
  // keep the bracket inside the arrays.
  if (k < 2) k = 2;

  const double g_lower = PSDF[k - 2];
  const double g_upper = PSDF[k - 1];
  const double w_lower = OMEGA[k - 2];
  const double w_upper = OMEGA[k - 1];
  double result;
  if (mode == PSDF_NEAREST) {
    // A query exactly halfway takes the lower-frequency ordinate.
    result = (x <= (w_upper + w_lower) * 0.5) ? g_lower : g_upper;
  } else if (std::fabs(w_upper - w_lower) < TOLERANCE) {
    result = g_lower;
  } else {
    result = g_lower + (g_upper - g_lower) / (w_upper - w_lower) * (x - w_lower);
  }
  return result < 0.0 ? 0.0 : result;
}

}  // namespace synthoseis
