#include "conditioning/pga.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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

// Samples per block of the peak index below.
constexpr std::int64_t kBlockSize = 64;

// The largest of |x[i]|, 0 when there is none above 0. Eight running
// maxima side by side; a value replaces one only when it is strictly
// larger, so NaN never enters and the result is the one a single running
// maximum gives.
double largest_magnitude(const double* x, std::int64_t count) {
  const __m128d magnitude_mask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  __m128d m0 = _mm_setzero_pd(), m1 = m0, m2 = m0, m3 = m0;
  std::int64_t i = 0;
  for (; i + 8 <= count; i += 8) {
    // maxpd(a, m) is a > m ? a : m, lane by lane.
    m0 = _mm_max_pd(_mm_and_pd(_mm_loadu_pd(x + i), magnitude_mask), m0);
    m1 = _mm_max_pd(_mm_and_pd(_mm_loadu_pd(x + i + 2), magnitude_mask), m1);
    m2 = _mm_max_pd(_mm_and_pd(_mm_loadu_pd(x + i + 4), magnitude_mask), m2);
    m3 = _mm_max_pd(_mm_and_pd(_mm_loadu_pd(x + i + 6), magnitude_mask), m3);
  }
  m0 = _mm_max_pd(_mm_max_pd(m0, m1), _mm_max_pd(m2, m3));
  double lanes[2];
  _mm_storeu_pd(lanes, m0);
  double largest = lanes[1] > lanes[0] ? lanes[1] : lanes[0];
  for (; i < count; ++i) {
    const double magnitude = std::fabs(x[i]);
    if (magnitude > largest) largest = magnitude;
  }
  return largest;
}

// The first i with |x[i]| equal to `value`, which occurs.
std::int64_t first_with_magnitude(const double* x, double value) {
  std::int64_t i = 0;
  while (std::fabs(x[i]) != value) ++i;
  return i;
}

// Largest absolute sample of acc[first..last-1]; ties keep the first sample.
Peak find_peak(std::span<const double> acc, std::int64_t first, std::int64_t last) {
  Peak peak;
  peak.value = largest_magnitude(acc.data() + first, last - first);
  if (peak.value > 0.0) {
    peak.index = first + first_with_magnitude(acc.data() + first, peak.value) + 1;
  }
  return peak;
}

// Scratch of the scaling loop, kept by each thread from call to call so
// that the passes allocate nothing.
struct ScalingScratch {
  // The peak of every block of kBlockSize samples: a pass changes only the
  // samples of its window, so only the blocks the window touched are
  // searched again, and the record's peak is the first block peak that is
  // strictly the largest (the first sample on ties, as a scan of the whole
  // record gives).
  std::vector<double> block_value;
  std::vector<std::int64_t> block_index;
  // The Hann taper terms 0.5*(1 - cos(2*pi*l/L)), l = 0..L, of the last
  // window length L: the window changes length only where it is clipped
  // at the ends of the record.
  std::vector<double> taper;
  std::int64_t taper_length = 0;  // L of `taper`; 0 while there is none
};

ScalingScratch& scaling_scratch() {
  thread_local ScalingScratch scratch;
  return scratch;
}

void find_block_peaks(std::span<const double> acc, std::int64_t n, std::int64_t first_block,
                      std::int64_t last_block, ScalingScratch& scratch) {
  for (std::int64_t b = first_block; b <= last_block; ++b) {
    const Peak peak = find_peak(acc, b * kBlockSize, std::min(n, (b + 1) * kBlockSize));
    scratch.block_value[b] = peak.value;
    scratch.block_index[b] = peak.index;
  }
}

Peak record_peak(const ScalingScratch& scratch, std::int64_t block_count) {
  Peak peak;
  peak.value = largest_magnitude(scratch.block_value.data(), block_count);
  if (peak.value > 0.0) {
    peak.index = scratch.block_index[first_with_magnitude(scratch.block_value.data(), peak.value)];
  }
  return peak;
}

// Same expression, and so the same bits, as evaluating the taper inside
// every pass.
std::span<const double> taper_terms(ScalingScratch& scratch, std::int64_t taper_length) {
  if (scratch.taper_length != taper_length) {
    scratch.taper.resize(static_cast<std::size_t>(taper_length) + 1);
    const double length = static_cast<double>(taper_length);
    for (std::int64_t l = 0; l <= taper_length; ++l) {
      scratch.taper[l] = 0.5 * (1.0 - std::cos(TWO_PI * static_cast<double>(l) / length));
    }
    scratch.taper_length = taper_length;
  }
  return {scratch.taper.data(), static_cast<std::size_t>(taper_length) + 1};
}

}  // namespace

PgaWarning ADJUST_PGA(std::int32_t NUM_ACCEL_POINTS, std::span<double> ACC, double PGA_TARGET,
                      double& PGA_BEFORE, double& T_PGA_BEFORE, double DT, double T_WINDOW) {
  const std::int32_t n = NUM_ACCEL_POINTS;
  if (n <= 0 || PGA_TARGET <= 0) return PgaWarning::kNone;

  PGA_BEFORE = 0;
  ScalingScratch& scratch = scaling_scratch();
  const std::int64_t block_count = (n + kBlockSize - 1) / kBlockSize;
  if (scratch.block_value.size() < static_cast<std::size_t>(block_count)) {
    scratch.block_value.resize(static_cast<std::size_t>(block_count));
    scratch.block_index.resize(static_cast<std::size_t>(block_count));
  }
  find_block_peaks(ACC, n, 0, block_count - 1, scratch);
  const Peak initial = record_peak(scratch, block_count);
  PGA_BEFORE = initial.value;
  if (initial.index == 0) return PgaWarning::kNone;
  if (initial.value < NEGLIGIBLE_PEAK) return PgaWarning::kNone;
  T_PGA_BEFORE = static_cast<double>(initial.index - 1) * DT;

  const double half_width_real =
      std::clamp(T_WINDOW * 2.0 * 0.5 / DT, -HALF_WIDTH_LIMIT, HALF_WIDTH_LIMIT);
  const std::int64_t half_width = std::llround(half_width_real);

  // Each pass rescales a Hann-tapered window centred on the current peak,
  // so that the record away from the peak keeps its shape.
  bool converged = false;
  for (std::int32_t pass = 1; pass <= PASS_LIMIT; ++pass) {
    const Peak peak = record_peak(scratch, block_count);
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
      find_block_peaks(ACC, n, (ip - 1) / kBlockSize, (ip - 1) / kBlockSize, scratch);
      continue;
    }
    const std::span<const double> taper = taper_terms(scratch, taper_length);
    for (std::int64_t l = 0; l <= taper_length; ++l) {
      const double weight = 1.0 + taper[l] * (r - 1.0);
      ACC[start + l - 1] = ACC[start + l - 1] * weight;
    }
    find_block_peaks(ACC, n, (start - 1) / kBlockSize, (start - 1 + taper_length) / kBlockSize,
                     scratch);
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
