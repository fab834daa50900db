#include "spectrum/pair_spectrum.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "base/constants.h"
#include "spectrum/fast/spect_threads.h"
#include "spectrum/response_spectrum.h"
#include "spectrum/spect_oscillator.h"

namespace synthoseis {

namespace {

// Threads a pair-spectra call may use at most, as SPECT.
constexpr int kMaxThreads = 16;

// Below this many record samples times periods a call stays on the calling
// thread: starting a thread costs more than it would take over.
constexpr double kLeastSharedWork = 50000.0;

// cos(theta) and sin(theta) of the rotation angles, theta in radians from
// whole degrees. Angle 0 is (1, 0) exactly, so that its rotated response is
// the first component itself.
struct RotationTable {
  alignas(16) std::array<double, kRotationAngles> cosine;
  alignas(16) std::array<double, kRotationAngles> sine;
};

const RotationTable& rotation_table() {
  static const RotationTable table = [] {
    RotationTable t{};
    for (int k = 0; k < kRotationAngles; ++k) {
      const double theta = static_cast<double>(k) * PI / 180.0;
      t.cosine[static_cast<std::size_t>(k)] = std::cos(theta);
      t.sine[static_cast<std::size_t>(k)] = std::sin(theta);
    }
    return t;
  }();
  return table;
}

struct OscillatorState {
  double x = 0.0;  // relative displacement
  double v = 0.0;  // relative velocity
};

// One exact sub-step, the very sums of SPECT's step, each taken left to
// right: the pair's components then follow SPECT's oscillators bit for bit.
inline void step_oscillator(const SdofCoefficients& c, OscillatorState& state, double a_s,
                            double a_e) {
  const double x = c.A11 * state.x + c.A12 * state.v + c.B11 * a_s + c.B12 * a_e;
  const double v = c.A21 * state.x + c.A22 * state.v + c.B21 * a_s + c.B22 * a_e;
  state.x = x;
  state.v = v;
}

// Peak relative displacements of one period's pair of oscillators.
struct PairPeaks {
  double first = 0.0, second = 0.0;  // each component's largest |x|
  double vector = 0.0;               // largest sqrt(x1^2 + x2^2)
  alignas(16) std::array<double, kRotationAngles> rotated{};  // largest |x1 cos + x2 sin| per angle
  double least_rotated = 0.0;        // the smallest of `rotated`
};

// A rotated response is at most its vector length, and computed, at most
// that length computed times 1 + 8 units in the last place (two products,
// a sum, cos and sin to an ulp, hypot to an ulp): below this margin under
// every rotated peak, an instant changes none of them.
constexpr double kRotatedMargin = 1.0 + 1.0e-12;

// Peaks are replaced only by strictly larger values, as in SPECT (a
// not-a-number response never replaces one).
inline void record_peaks(const RotationTable& table, double x1, double x2, PairPeaks& peaks) {
  const double a1 = std::fabs(x1);
  if (a1 > peaks.first) peaks.first = a1;
  const double a2 = std::fabs(x2);
  if (a2 > peaks.second) peaks.second = a2;
  // hypot(x1, 0) is |x1| exactly: with a silent second component the
  // vector peak is the first component's own.
  const double r = std::hypot(x1, x2);
  if (r > peaks.vector) peaks.vector = r;
  // An instant whose vector is shorter than every rotated peak leaves them
  // all as they are: skipping it gives the same bits and saves the 180
  // angles of most instants once the strong motion has passed.
  if (r * kRotatedMargin < peaks.least_rotated) return;
  double least = peaks.rotated[0];
  for (int k = 0; k < kRotationAngles; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const double rotated = std::fabs(table.cosine[i] * x1 + table.sine[i] * x2);
    const double peak = rotated > peaks.rotated[i] ? rotated : peaks.rotated[i];
    peaks.rotated[i] = peak;
    least = peak < least ? peak : least;
  }
  peaks.least_rotated = least;
}

// The two oscillators of one period stepped side by side through the
// record (each interval linear in the ground acceleration, the last one
// ramping down to zero) and the free tail, exactly as integrate_oscillator
// steps one.
void integrate_pair(const SdofCoefficients& c, std::span<const double> ACC1,
                    std::span<const double> ACC2, std::int32_t NUM_ACCG_PTS, std::int32_t N_SUB,
                    std::int32_t N_FREE, const RotationTable& table, PairPeaks& peaks) {
  const double sub_steps = static_cast<double>(N_SUB);
  OscillatorState one, two;
  for (std::int32_t k = 0; k < NUM_ACCG_PTS; ++k) {
    const double start1 = ACC1[k];
    const double end1 = k + 1 < NUM_ACCG_PTS ? ACC1[k + 1] : 0.0;
    const double delta1 = (end1 - start1) / sub_steps;
    const double start2 = ACC2[k];
    const double end2 = k + 1 < NUM_ACCG_PTS ? ACC2[k + 1] : 0.0;
    const double delta2 = (end2 - start2) / sub_steps;
    double a_s1 = start1 + 0.0 * delta1;
    double a_s2 = start2 + 0.0 * delta2;
    for (std::int32_t s = 0; s < N_SUB; ++s) {
      const double a_e1 = start1 + static_cast<double>(s + 1) * delta1;
      const double a_e2 = start2 + static_cast<double>(s + 1) * delta2;
      step_oscillator(c, one, a_s1, a_e1);
      step_oscillator(c, two, a_s2, a_e2);
      record_peaks(table, one.x, two.x, peaks);
      a_s1 = a_e1;
      a_s2 = a_e2;
    }
  }
  const std::int64_t free_steps = static_cast<std::int64_t>(N_FREE) * N_SUB;
  for (std::int64_t m = 0; m < free_steps; ++m) {
    step_oscillator(c, one, 0.0, 0.0);
    step_oscillator(c, two, 0.0, 0.0);
    record_peaks(table, one.x, two.x, peaks);
  }
}

// Median of the 180 rotated peaks: the mean of the two middle values.
double median_of_rotated(const std::array<double, kRotationAngles>& rotated) {
  std::array<double, kRotationAngles> sorted = rotated;
  std::sort(sorted.begin(), sorted.end());
  constexpr std::size_t middle = kRotationAngles / 2;
  return (sorted[middle - 1] + sorted[middle]) / 2.0;
}

void compute_period(std::span<const double> ACC1, std::span<const double> ACC2, double DT,
                    double period, double XI, const PairSpectraOutput& out, std::size_t j) {
  const auto n = static_cast<std::int32_t>(ACC1.size());
  const OscillatorSchedule schedule = oscillator_schedule(period, DT);
  const SdofCoefficients coefficients = COMPUTE_SDOF_COEFFICIENTS(XI, schedule.omega, schedule.h);
  PairPeaks peaks;
  integrate_pair(coefficients, ACC1, ACC2, n, schedule.N_SUB, schedule.N_FREE, rotation_table(),
                 peaks);

  // Pseudo-acceleration omega * (omega * peak): omega times SPECT's
  // pseudo-velocity, as the spectra of one component are converted.
  const double w = schedule.omega;
  const double first = w * (w * peaks.first);
  const double second = w * (w * peaks.second);
  out.first[j] = first;
  out.second[j] = second;
  // sqrt of the product, not the product of square roots: never above the
  // larger of the two, even when they are equal.
  out.geometric_mean[j] = std::sqrt(first * second);
  out.srss[j] = std::hypot(first, second);
  out.rotd100[j] = w * (w * peaks.vector);
  out.rotd50[j] = w * (w * median_of_rotated(peaks.rotated));
}

void fill_zero(const PairSpectraOutput& out, std::size_t count) {
  for (const std::span<double>& values :
       {out.first, out.second, out.geometric_mean, out.srss, out.rotd100, out.rotd50}) {
    std::fill(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count), 0.0);
  }
}

}  // namespace

PairSpectraWarning pair_spectra(std::span<const double> ACC1, std::span<const double> ACC2,
                                double DT, std::span<const double> PERIODS, double XI,
                                const PairSpectraOutput& out, int threads) {
  const std::size_t count = PERIODS.size();
  for (const std::span<double>& values :
       {out.first, out.second, out.geometric_mean, out.srss, out.rotd100, out.rotd50}) {
    if (values.size() < count) {
      throw std::invalid_argument("pair_spectra: an output holds fewer values than there are periods");
    }
  }
  if (ACC1.size() != ACC2.size()) {
    fill_zero(out, count);
    return PairSpectraWarning::kLengthsDiffer;
  }
  if (ACC1.empty()) {
    fill_zero(out, count);
    return PairSpectraWarning::kNoSamples;
  }
  if (ACC1.size() > static_cast<std::size_t>(INT32_MAX)) {
    throw std::invalid_argument("pair_spectra: more samples than a 32-bit count");
  }

  int wanted = threads > 0 ? std::min(threads, kMaxThreads) : process_thread_count(kMaxThreads);
  if (static_cast<double>(ACC1.size()) * static_cast<double>(count) < kLeastSharedWork) wanted = 1;
  wanted = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(wanted), count));

  // Each period is taken by whichever thread asks next and written to its
  // own place: the bits do not depend on who computed them.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t j = next.fetch_add(1); j < count; j = next.fetch_add(1)) {
      compute_period(ACC1, ACC2, DT, PERIODS[j], XI, out, j);
    }
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < wanted; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the others do the rest
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  return PairSpectraWarning::kNone;
}

PairSpectraValues pair_spectra(std::span<const double> ACC1, std::span<const double> ACC2,
                               double DT, std::span<const double> PERIODS, double XI,
                               int threads) {
  PairSpectraValues values;
  const std::size_t count = PERIODS.size();
  for (std::vector<double>* v : {&values.first, &values.second, &values.geometric_mean,
                                 &values.srss, &values.rotd100, &values.rotd50}) {
    v->assign(count, 0.0);
  }
  values.warning = pair_spectra(ACC1, ACC2, DT, PERIODS, XI,
                                PairSpectraOutput{values.first, values.second,
                                                  values.geometric_mean, values.srss,
                                                  values.rotd100, values.rotd50},
                                threads);
  return values;
}

}  // namespace synthoseis
