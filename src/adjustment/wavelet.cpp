#include "adjustment/wavelet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/capacities.h"
#include "base/constants.h"

namespace synthoseis {

namespace {

// Largest number of steps a wavelet may span; the buffer holds one sample more.
constexpr std::int64_t kMaxWaveletSteps = MAX_WAVELET_PTS - 1;

// Nearest whole number of steps, halves away from zero. Quotients far off the
// record (a peak time in a long free-vibration tail, a huge half-width) are
// held inside a range where the rounding is defined and index arithmetic in
// 64 bits cannot overflow; such indices only ever get clipped to the record.
std::int64_t nearest_step(double quotient) {
  constexpr double kLimit = 4.0e18;
  if (std::isnan(quotient)) return 0;
  return std::llround(std::fmin(std::fmax(quotient, -kLimit), kLimit));
}

}  // namespace

void GENERATE_WAVELET(double DT, double D, double F, std::span<double> WAVELET,
                      std::int32_t& NW, bool& valid, double amplitude) {
  valid = false;
  NW = 0;
  if (DT <= 0.0 || D <= 0.0) return;

  // A step count that does not even fit a 32-bit integer is as unusable as
  // one past the buffer; a quiet comparison keeps a not-a-number quotient
  // from raising the invalid-operation flag.
  const double steps = D / DT;
  if (!std::isless(steps, 2147483647.5)) return;
  const std::int64_t M = std::llround(steps);
  NW = static_cast<std::int32_t>(M + 1 > INT32_MAX ? 0 : M + 1);
  if (M > kMaxWaveletSteps) return;

  valid = true;
  const double omega = TWO_PI * F;
  for (std::int64_t j = 0; j <= M; ++j) {
    const double t = static_cast<double>(j) * DT;
    // The raised-cosine envelope is laid over the nominal duration D, not over
    // the whole steps M*DT, so its weight 1 sits exactly at D/2.
    const double taper = 0.5 * (1.0 - std::cos(TWO_PI * t / D));
    WAVELET[static_cast<std::size_t>(j)] = taper * std::sin(t * omega) * amplitude;
  }
}

double LOCATE_WAVELET_TIME(std::span<const double> ACC, std::int32_t N, double DT, double TPEAK,
                           double W) {
  if (N <= 0 || DT <= 1.0e-9) return TPEAK;

  const std::int64_t K = nearest_step(TPEAK / DT);
  const std::int64_t H = nearest_step(W / DT);
  // Window of samples (1-based) within the half-width of the peak sample K+1.
  const std::int64_t S = std::max<std::int64_t>(K + 1 - H, 1);
  const std::int64_t E = std::min<std::int64_t>(K + 1 + H, N);
  if (S > E) return static_cast<double>(S - 1) * DT;

  // Strictly smaller only: the first of equal minima keeps the place.
  std::int64_t candidate = S;
  double smallest = std::fabs(ACC[static_cast<std::size_t>(S - 1)]);
  for (std::int64_t i = S + 1; i <= E; ++i) {
    const double magnitude = std::fabs(ACC[static_cast<std::size_t>(i - 1)]);
    if (magnitude < smallest) {
      smallest = magnitude;
      candidate = i;
    }
  }
  return static_cast<double>(candidate - 1) * DT;
}

void ADD_WAVELET(std::span<double> ACC, std::int32_t N, double DT, std::span<const double> WAVELET,
                 std::int32_t NW, double position, double amplitude) {
  if (NW <= 0 || DT <= 0.0) return;

  // Wavelet sample NW/2 (its centre) goes on record sample K+1.
  const std::int64_t K = nearest_step(position / DT);
  const std::int64_t S = K - NW / 2 + 1;
  if (S >= 1) {
    const std::int64_t E = std::min<std::int64_t>(N, S + NW - 1);
    if (E < S) return;
    for (std::int64_t j = 0; j <= E - S; ++j) {
      ACC[static_cast<std::size_t>(S - 1 + j)] += amplitude * WAVELET[static_cast<std::size_t>(j)];
    }
  } else {
    // A wavelet that would begin before the record is shifted to start on the
    // first sample rather than cut: a cut burst would not be a whole, smooth
    // correction.
    const std::int64_t E = std::min<std::int64_t>(N, NW);
    for (std::int64_t j = 0; j < E; ++j) {
      ACC[static_cast<std::size_t>(j)] += amplitude * WAVELET[static_cast<std::size_t>(j)];
    }
  }
}

double PARABOLIC_STEP(double E_PLUS, double E_MINUS, double E_ZERO) {
  // Abscissae x1 = +1.25, x2 = -1.25, x3 = 0; the Lagrange coefficients are
  // written out for these values, G = (x1-x2)(x1-x3)(x2-x3) = -3.90625.
  const double y1 = E_PLUS;
  const double y2 = E_MINUS;
  const double y3 = E_ZERO;
  const double A = ((y2 - y1) * 0.0 + (y1 - y3) * (-1.25) + (y3 - y2) * 1.25) / (-3.90625);
  if (A > 1.0e-4) {
    const double B = ((y1 - y2) * 0.0 + (y3 - y1) * 1.5625 + (y2 - y3) * 1.5625) / (-3.90625);
    const double step = -B / (2.0 * A);
    return std::clamp(step, -1.5, 1.5);
  }
  // Flat or downward parabola: go to the bound on the side of the better trial.
  return y2 > y1 ? 1.5 : -1.5;
}

}  // namespace synthoseis
