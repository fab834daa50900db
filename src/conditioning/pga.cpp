#include "conditioning/pga.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "conditioning/baseline.h"
#include "base/constants.h"

namespace synthoseis {

namespace {

constexpr double CONVERGENCE_TOLERANCE = 1.0e-4;  // relative to the target
constexpr std::int32_t PASS_LIMIT = 1000;
constexpr double NEGLIGIBLE_PEAK = 1.0e-9;
// Half-widths beyond any record length; keeps the rounding to an integer
// defined for absurd window periods without changing the clipped window.
constexpr double HALF_WIDTH_LIMIT = 1.0e15;

struct Peak {
  double value = 0.0;
  std::int64_t index = 0;  // 1-based; 0 when every sample is zero
};

// Largest absolute sample; ties keep the first sample.
Peak find_peak(std::int32_t n, std::span<const double> acc) {
  Peak peak;
  for (std::int32_t i = 0; i < n; ++i) {
    const double magnitude = std::fabs(acc[i]);
    if (magnitude > peak.value) {
      peak.value = magnitude;
      peak.index = i + 1;
    }
  }
  return peak;
}

}  // namespace

PgaWarning ADJUST_PGA(std::int32_t NUM_ACCEL_POINTS, std::span<double> ACC, double PGA_TARGET,
                      double& PGA_BEFORE, double& T_PGA_BEFORE, double DT, double T_WINDOW) {
  const std::int32_t n = NUM_ACCEL_POINTS;
  if (n <= 0 || PGA_TARGET <= 0) return PgaWarning::kNone;

  PGA_BEFORE = 0;
  const Peak initial = find_peak(n, ACC);
  PGA_BEFORE = initial.value;
  if (initial.index == 0) return PgaWarning::kNone;
  if (initial.value < NEGLIGIBLE_PEAK) return PgaWarning::kNone;
  T_PGA_BEFORE = static_cast<double>(initial.index - 1) * DT;

  // Each pass rescales a Hann-tapered window centred on the current peak,
  // so that the record away from the peak keeps its shape.
  bool converged = false;
  for (std::int32_t pass = 1; pass <= PASS_LIMIT; ++pass) {
    const Peak peak = find_peak(n, ACC);
    if (std::fabs(peak.value - PGA_TARGET) < CONVERGENCE_TOLERANCE * PGA_TARGET) {
      converged = true;
      break;
    }
    // A target that is not a finite number can turn every sample into NaN;
    // then no sample is a peak any more and there is nothing left to scale.
    if (peak.index == 0) {
      converged = true;
      break;
    }
    const double r = PGA_TARGET / peak.value;
    const double half_width_real =
        std::clamp(T_WINDOW * 2.0 * 0.5 / DT, -HALF_WIDTH_LIMIT, HALF_WIDTH_LIMIT);
    const std::int64_t half_width = std::llround(half_width_real);
    const std::int64_t ip = peak.index;
    const std::int64_t start_nominal = ip - half_width;
    const std::int64_t end_nominal = ip + half_width;

    std::int64_t start;
    std::int64_t taper_length;
    if (start_nominal >= 1) {
      start = start_nominal;
      taper_length = std::min<std::int64_t>(end_nominal, n) - start_nominal;
    } else if (end_nominal <= n) {
      start = 1;
      taper_length = end_nominal - 1;
    } else {
      // The window covers the whole record; a one-sample record has no taper.
      start = 1;
      taper_length = n >= 2 ? n - 1 : 0;
    }

    if (taper_length <= 0) {
      ACC[ip - 1] = r * ACC[ip - 1];
      continue;
    }
    const double length = static_cast<double>(taper_length);
    for (std::int64_t l = 0; l <= taper_length; ++l) {
      const double weight =
          1.0 + 0.5 * (1.0 - std::cos(TWO_PI * static_cast<double>(l) / length)) * (r - 1.0);
      ACC[start + l - 1] = ACC[start + l - 1] * weight;
    }
  }
  const PgaWarning warning = converged ? PgaWarning::kNone : PgaWarning::kIterationLimit;

  CORRECT_BASELINE(n, ACC, DT);

  // The baseline correction may have pushed samples past the target.
  for (std::int32_t i = 0; i < n; ++i) {
    if (std::fabs(ACC[i]) > PGA_TARGET) ACC[i] = std::copysign(PGA_TARGET, ACC[i]);
  }
  return warning;
}

}  // namespace synthoseis
