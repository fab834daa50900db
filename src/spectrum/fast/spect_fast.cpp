#include "spectrum/fast/spect_fast.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>

#include "base/worker_pool.h"
#include "spectrum/fast/spect_fast_controls.h"
#include "spectrum/fast/spect_kernel.h"
#include "spectrum/fast/spect_plan.h"
#include "spectrum/fast/spect_share.h"
#include "spectrum/fast/spect_storage.h"
#include "spectrum/fast/spect_threads.h"
#include "spectrum/fast/spect_workspace.h"
#include "spectrum/response_spectrum.h"
#include "spectrum/spect_oscillator.h"

namespace synthoseis {

using namespace spect_fast;

namespace {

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

// Threads for a call made outside any run (a test, the companion's own
// spectra), chosen once for the process.
int available_processors() {
  static const int count = process_thread_count(kMaxThreads);
  return count;
}

std::atomic<SpectPath> forced_path{SpectPath::kAutomatic};
std::atomic<int> forced_threads{0};

// The threads a call of this shape is shared between: the run's threads,
// as far as the call pays for them and as far as the run has threads idle
// (its other trials may have them all).
int threads_for(const SpectCallShape& shape) {
  const int forced = forced_threads.load(std::memory_order_relaxed);
  if (forced > 0) return std::min(forced, kMaxThreads);
  const ThreadBudget* const budget = thread_budget();
  if (budget == nullptr) return spect_call_threads(shape, available_processors());
  return std::min(spect_call_threads(shape, budget->threads()), 1 + std::max(budget->idle(), 0));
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

void set_spect_share_hook(SpectShareHook hook) { set_share_hook(hook); }

void set_spect_storage_hook(SpectStorageHook hook) {
  set_helper_storage_hook(hook);
  forget_refusals();
}

int spect_threads_equipped() { return threads_equipped(); }

void reserve_spect_storage() { own_workspace(); }

int spect_lane_width() { return path_kernel(spect_path_in_use()).lane_width; }

int equip_spect_threads(int threads) { return equip_threads(threads); }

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

  // Oscillators in the scalar routine's order: damping ratio outer,
  // period inner.
  const std::int64_t total = static_cast<std::int64_t>(NDAMP) * NUM_PERIODS_SPECT;
  for (std::int64_t pass_start = 0; pass_start < total; pass_start += kOscillatorCapacity) {
    const auto count =
        static_cast<std::int32_t>(std::min<std::int64_t>(kOscillatorCapacity, total - pass_start));

    // The oscillators are laid out in the calling thread's own workspace,
    // and copied to a shared one if the call turns out to be shared.
    Workspace& own = own_workspace();
    SpectCallShape shape;
    for (std::int32_t o = 0; o < count; ++o) {
      const std::int64_t flat = pass_start + o;
      const auto i = static_cast<std::int32_t>(flat / NUM_PERIODS_SPECT);
      const auto j = static_cast<std::int32_t>(flat % NUM_PERIODS_SPECT);
      Oscillator& oscillator = own.oscillators[o];
      oscillator.xi = DAMP_RATIOS[i];
      oscillator.schedule = oscillator_schedule(PERIODS[j], DT);
      oscillator.tail_end =
          static_cast<std::int64_t>(NUM_ACCG_PTS_SPECT) + oscillator.schedule.N_FREE;
      const double sub_steps = static_cast<double>(oscillator.tail_end) * oscillator.schedule.N_SUB;
      shape.cost += sub_steps;
      shape.longest = std::max(shape.longest, sub_steps);
    }
    shape.cost /= path.lane_width;
    const int vectors_at_least = (count + path.lane_width - 1) / path.lane_width;
    int threads = std::min(threads_for(shape), vectors_at_least);

    // A shared call takes a workspace no stopped worker is still inside,
    // with the threads that could be equipped (a thread count forced by a
    // test always shares); otherwise the call goes alone.
    Workspace* space = nullptr;
    if (threads > 1) {
      space = take_shared_workspace(threads, forced_threads.load(std::memory_order_relaxed) > 0);
    }
    if (space == nullptr) {
      threads = 1;
      space = &own;
    }
    Workspace& ws = *space;
    ws.shared = threads > 1;
    if (ws.shared) {
      ws.record_copy.assign(ACC.data(), ACC.data() + NUM_ACCG_PTS_SPECT);
      ws.record = Record{ws.record_copy.data(), NUM_ACCG_PTS_SPECT, DT};
    } else {
      ws.record = Record{ACC.data(), NUM_ACCG_PTS_SPECT, DT};
    }
    ws.kernel = path.kernel;
    ws.lane_width = path.lane_width;

    if (&ws != &own) std::copy_n(own.oscillators, count, ws.oscillators);

    plan_vectors(ws, count, path.lane_width);
    ws.most_in_progress = ws.shared ? most_in_progress(ws, threads) : 0;
    if (ws.shared) {
      WorkerPool::instance().run(threads, share_call, &ws, ws.holders,
                                 WorkerPool::Work::kSlices);
      _mm_setcsr(_mm_getcsr() | ws.raised.load(std::memory_order_relaxed));
    } else {
      share_call(&ws, 0);
    }

    // Each vector's results, from the thread that finished it first.
    double call_cost = 0.0;
    double worker_cost = 0.0;
    for (std::int32_t v = 0; v < ws.vector_count; ++v) {
      const VectorJob& vector = ws.vectors[v];
      call_cost += ws.vector_cost[v];
      if (ws.state[v].winner.load(std::memory_order_relaxed) != 0) {
        worker_cost += ws.vector_cost[v];
      }
      for (std::int32_t lane = 0; lane < vector.lane_count; ++lane) {
        const std::int32_t at = vector.lane_base + lane;
        ws.oscillators[ws.lane_oscillator[at]].peaks = ws.results[at];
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
    if (ws.shared) give_back(ws, call_cost, worker_cost);
  }
  return SpectWarning::kNone;
}

}  // namespace synthoseis
