#include "spectrum/fast/spect_fast.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "base/capacities.h"
#include "spectrum/response_spectrum.h"
#include "spectrum/fast/spect_fast_controls.h"
#include "spectrum/fast/spect_kernel.h"
#include "spectrum/spect_oscillator.h"
#include "spectrum/fast/spect_threads.h"
#include "spectrum/fast/spect_workers.h"

namespace synthoseis {

namespace {

using spect_kernel::kMaxLaneWidth;
using spect_kernel::LanePeaks;
using spect_kernel::Record;
using spect_kernel::VectorJob;
using spect_kernel::VectorSource;

// Oscillators handled in one pass: every damping ratio at every period of
// the run. A call with more is worked through in passes of this size.
constexpr std::int32_t kOscillatorCapacity = MAX_DAMP_VALS * MAX_SPECT_PTS;
// Each group of equal sub-step counts is padded to whole vectors.
constexpr std::int32_t kLaneCapacity = kOscillatorCapacity * kMaxLaneWidth;

// Below this many vector sub-steps a call is done on the calling thread
// alone: waking a worker would cost more than it saves.
constexpr double kSmallestSharedCost = 4096.0;

struct Oscillator {
  double xi;
  SdofCoefficients coefficients;
  double damping_factor;
  double stiffness_factor;
  OscillatorSchedule schedule;
  std::int64_t tail_end;  // record step at which the free tail ends
  LanePeaks peaks;
};

using Kernel = void (*)(const VectorSource&, const Record&);

struct Workspace {
  Oscillator oscillators[kOscillatorCapacity];
  std::int32_t order[kOscillatorCapacity];
  std::int64_t tail_end[kLaneCapacity];
  LanePeaks lane_peaks[kLaneCapacity];
  std::int32_t lane_oscillator[kLaneCapacity];
  // The vectors of a pass, longest first, and the next one to be taken.
  VectorJob vectors[kOscillatorCapacity];
  double vector_cost[kOscillatorCapacity];
  std::int32_t vector_count = 0;
  std::atomic<std::int32_t> next_vector{0};
  Record record{};
  Kernel kernel = nullptr;
  int lane_width = 1;
};

// Set aside once for each thread that calls SPECT, on its first call.
Workspace& workspace() {
  thread_local std::unique_ptr<Workspace> space = std::make_unique<Workspace>();
  return *space;
}

struct PathKernel {
  Kernel kernel;
  int lane_width;
};

PathKernel path_kernel(SpectPath path) {
  switch (path) {
    case SpectPath::kAvx512:
      return {spect_kernel::integrate_vectors_avx512, 8};
    case SpectPath::kAvx2:
      return {spect_kernel::integrate_vectors_avx2, 4};
    default:
      return {spect_kernel::integrate_vectors_sse2, 2};
  }
}

SpectPath widest_path() {
  static const SpectPath widest = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return SpectPath::kAvx512;
    if (__builtin_cpu_supports("avx2")) return SpectPath::kAvx2;
    return SpectPath::kSse2;
  }();
  return widest;
}

// Threads for a sizeable call, chosen once for the process.
int available_processors() {
  static const int count = process_thread_count(SpectWorkers::kMaxThreads);
  return count;
}

std::atomic<SpectPath> forced_path{SpectPath::kAutomatic};
std::atomic<int> forced_threads{0};

void fill_lane(double* rows, int lane_width, std::int32_t lane, const Oscillator& o) {
  using namespace spect_kernel;
  const SdofCoefficients& c = o.coefficients;
  const double values[kFieldCount] = {
      c.A11, c.A12, c.A21, c.A22, c.B11, c.B12, c.B21, c.B22, o.damping_factor, o.stiffness_factor,
      0.0,   // displacement: at rest
      0.0,   // velocity
      0.0,   // peak displacement
      -1.0,  // no peak yet
      0.0};  // peak acceleration
  for (int f = 0; f < kFieldCount; ++f) rows[f * lane_width + lane] = values[f];
}

// Lays out the oscillators of one pass in vectors: equal sub-step counts
// together (they see the same ground acceleration at every sub-step),
// longest tail first within each, a group's last vector completed with
// copies of its first oscillator. The vectors are then queued longest
// first, so that the last ones taken are short. Their coefficients are
// computed by the thread that takes them.
void plan_vectors(Workspace& ws, std::int32_t count, int width) {
  for (std::int32_t o = 0; o < count; ++o) ws.order[o] = o;
  std::sort(ws.order, ws.order + count, [&ws](std::int32_t a, std::int32_t b) {
    const Oscillator& p = ws.oscillators[a];
    const Oscillator& q = ws.oscillators[b];
    if (p.schedule.N_SUB != q.schedule.N_SUB) return p.schedule.N_SUB < q.schedule.N_SUB;
    if (p.tail_end != q.tail_end) return p.tail_end > q.tail_end;
    return a < b;
  });

  ws.vector_count = 0;
  std::int32_t lane_base = 0;
  for (std::int32_t first = 0; first < count;) {
    const std::int32_t N_SUB = ws.oscillators[ws.order[first]].schedule.N_SUB;
    std::int32_t real = 1;
    while (real < width && first + real < count &&
           ws.oscillators[ws.order[first + real]].schedule.N_SUB == N_SUB) {
      ++real;
    }
    for (std::int32_t lane = 0; lane < width; ++lane) {
      const std::int32_t o = ws.order[first + (lane < real ? lane : 0)];
      ws.tail_end[lane_base + lane] = ws.oscillators[o].tail_end;
      ws.lane_oscillator[lane_base + lane] = lane < real ? o : -1;
    }
    ws.vectors[ws.vector_count] =
        VectorJob{N_SUB, real, ws.tail_end + lane_base, ws.lane_peaks + lane_base};
    ws.vector_cost[ws.vector_count] =
        static_cast<double>(ws.oscillators[ws.order[first]].tail_end) * N_SUB;
    ++ws.vector_count;
    lane_base += width;
    first += real;
  }

  // Longest first; the order among equals is that of the layout.
  for (std::int32_t a = 1; a < ws.vector_count; ++a) {
    const VectorJob job = ws.vectors[a];
    const double cost = ws.vector_cost[a];
    std::int32_t b = a;
    for (; b > 0 && ws.vector_cost[b - 1] < cost; --b) {
      ws.vectors[b] = ws.vectors[b - 1];
      ws.vector_cost[b] = ws.vector_cost[b - 1];
    }
    ws.vectors[b] = job;
    ws.vector_cost[b] = cost;
  }
  ws.next_vector.store(0, std::memory_order_relaxed);
}

// Hands out the next vector, its coefficients computed (once per
// oscillator, with the scalar library functions) and its lanes filled.
VectorJob* take_vector(void* context, double* rows) {
  Workspace& ws = *static_cast<Workspace*>(context);
  const std::int32_t v = ws.next_vector.fetch_add(1, std::memory_order_relaxed);
  if (v >= ws.vector_count) return nullptr;
  VectorJob& job = ws.vectors[v];
  const std::int64_t lane_base = job.tail_end - ws.tail_end;
  for (std::int32_t lane = 0; lane < ws.lane_width; ++lane) {
    const std::int32_t o = ws.lane_oscillator[lane_base + (lane < job.lane_count ? lane : 0)];
    Oscillator& oscillator = ws.oscillators[o];
    if (lane < job.lane_count) {
      const double omega = oscillator.schedule.omega;
      oscillator.coefficients =
          COMPUTE_SDOF_COEFFICIENTS(oscillator.xi, omega, oscillator.schedule.h);
      oscillator.damping_factor = 2.0 * oscillator.xi * omega;
      oscillator.stiffness_factor = omega * omega;
    }
    fill_lane(rows, ws.lane_width, lane, oscillator);
  }
  return &job;
}

// One thread's share: vectors from the queue until it is empty.
void run_vectors(void* context, int) {
  Workspace& ws = *static_cast<Workspace*>(context);
  ws.kernel(VectorSource{take_vector, &ws}, ws.record);
}

// The time of the peak displacement, from its sub-step index, with the
// expression of the scalar integration: record step start plus sub-steps.
double peak_time(double step, std::int32_t N_SUB, double DT, double h) {
  if (step < 0.0) return 0.0;
  const auto index = static_cast<std::int64_t>(step);
  const std::int64_t k = index / N_SUB;
  const auto s = static_cast<std::int32_t>(index % N_SUB);
  return static_cast<double>(k) * DT + static_cast<double>(s + 1) * h;
}

int threads_for(double cost) {
  const int forced = forced_threads.load(std::memory_order_relaxed);
  if (forced > 0) return std::min(forced, SpectWorkers::kMaxThreads);
  return cost < kSmallestSharedCost ? 1 : available_processors();
}

}  // namespace

bool spect_path_available(SpectPath path) {
  switch (path) {
    case SpectPath::kAutomatic:
    case SpectPath::kSse2:
      return true;
    case SpectPath::kAvx2:
      return widest_path() == SpectPath::kAvx2 || widest_path() == SpectPath::kAvx512;
    case SpectPath::kAvx512:
      return widest_path() == SpectPath::kAvx512;
  }
  return false;
}

SpectPath spect_path_in_use() {
  const SpectPath forced = forced_path.load(std::memory_order_relaxed);
  return forced == SpectPath::kAutomatic ? widest_path() : forced;
}

bool force_spect_path(SpectPath path) {
  if (!spect_path_available(path)) return false;
  forced_path.store(path, std::memory_order_relaxed);
  return true;
}

void force_spect_threads(int threads) {
  forced_threads.store(threads < 0 ? 0 : threads, std::memory_order_relaxed);
}

int spect_threads_in_use() { return threads_for(kSmallestSharedCost); }

SpectWarning SPECT_FAST(std::int32_t leading_dimension, std::span<double> SV_SPECT,
                        std::span<double> TIME_MAX_SPECT, double& PFA_MAX, double& PFA_PERIOD,
                        std::span<const double> ACC, std::int32_t NUM_ACCG_PTS_SPECT, double DT,
                        std::span<const double> PERIODS, std::int32_t NUM_PERIODS_SPECT,
                        std::span<const double> DAMP_RATIOS, std::int32_t NDAMP) {
  // The stop and the empty-record warning exactly as the scalar routine
  // makes them.
  if (NUM_PERIODS_SPECT <= 10 || NUM_ACCG_PTS_SPECT <= 0) {
    return SPECT_REFERENCE(leading_dimension, SV_SPECT, TIME_MAX_SPECT, PFA_MAX, PFA_PERIOD, ACC,
                           NUM_ACCG_PTS_SPECT, DT, PERIODS, NUM_PERIODS_SPECT, DAMP_RATIOS, NDAMP);
  }
  PFA_MAX = 0.0;
  PFA_PERIOD = 0.0;
  if (NDAMP <= 0) return SpectWarning::kNone;

  const PathKernel path = path_kernel(spect_path_in_use());
  Workspace& ws = workspace();
  ws.record = Record{ACC.data(), NUM_ACCG_PTS_SPECT, DT};
  ws.kernel = path.kernel;
  ws.lane_width = path.lane_width;

  // Oscillators in the scalar routine's order: damping ratio outer,
  // period inner.
  const std::int64_t total = static_cast<std::int64_t>(NDAMP) * NUM_PERIODS_SPECT;
  for (std::int64_t pass_start = 0; pass_start < total; pass_start += kOscillatorCapacity) {
    const auto count =
        static_cast<std::int32_t>(std::min<std::int64_t>(kOscillatorCapacity, total - pass_start));

    double cost = 0.0;
    for (std::int32_t o = 0; o < count; ++o) {
      const std::int64_t flat = pass_start + o;
      const auto i = static_cast<std::int32_t>(flat / NUM_PERIODS_SPECT);
      const auto j = static_cast<std::int32_t>(flat % NUM_PERIODS_SPECT);
      Oscillator& oscillator = ws.oscillators[o];
      oscillator.xi = DAMP_RATIOS[i];
      oscillator.schedule = oscillator_schedule(PERIODS[j], DT);
      oscillator.tail_end =
          static_cast<std::int64_t>(NUM_ACCG_PTS_SPECT) + oscillator.schedule.N_FREE;
      cost += static_cast<double>(oscillator.tail_end) * oscillator.schedule.N_SUB;
    }

    plan_vectors(ws, count, path.lane_width);
    const int threads = std::min(threads_for(cost / path.lane_width), ws.vector_count);
    SpectWorkers::instance().run(threads, threads, run_vectors, &ws);

    for (std::int32_t v = 0; v < ws.vector_count; ++v) {
      const VectorJob& vector = ws.vectors[v];
      for (std::int32_t lane = 0; lane < vector.lane_count; ++lane) {
        const std::int64_t at = vector.peaks - ws.lane_peaks + lane;
        ws.oscillators[ws.lane_oscillator[at]].peaks = vector.peaks[lane];
      }
    }

    for (std::int32_t o = 0; o < count; ++o) {
      const std::int64_t flat = pass_start + o;
      const auto i = static_cast<std::int32_t>(flat / NUM_PERIODS_SPECT);
      const auto j = static_cast<std::int32_t>(flat % NUM_PERIODS_SPECT);
      const Oscillator& oscillator = ws.oscillators[o];
      const OscillatorSchedule& schedule = oscillator.schedule;
      const std::size_t element =
          static_cast<std::size_t>(j) * static_cast<std::size_t>(leading_dimension) +
          static_cast<std::size_t>(i);
      // Pseudo-velocity: circular frequency times peak relative displacement.
      SV_SPECT[element] = schedule.omega * oscillator.peaks.displacement;
      TIME_MAX_SPECT[element] = peak_time(oscillator.peaks.step, schedule.N_SUB, DT, schedule.h);
      // Peak floor acceleration over the first damping ratio, in period
      // order, the earliest period winning a tie.
      if (i == 0 && oscillator.peaks.acceleration > PFA_MAX) {
        PFA_MAX = oscillator.peaks.acceleration;
        PFA_PERIOD = schedule.period;
      }
    }
  }
  return SpectWarning::kNone;
}

}  // namespace synthoseis
