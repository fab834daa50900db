/*
 * Computes the same spectrum as SPECT_REFERENCE, but packs the oscillators into vector lanes and
 * hands them to worker threads in blocks. SPECT_FAST works out each oscillator's schedule and
 * coefficients in the calling thread's Workspace, plan_blocks sorts and packs them, and run_block
 * passes one block at a time to the chosen kernel. The peaks then go back from lanes to
 * oscillators, and the outputs are written in the scalar routine's order, which ties depend on.
 * Two process-wide atomics can override the instruction set and the thread count; lane layout and
 * kernel must come from the same PathKernel.
 */
#include "spectrum/spect_fast.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "driver/capacities.h"
#include "spectrum/response_spectrum.h"
#include "spectrum/spect_kernel.h"
#include "spectrum/spect_oscillator.h"
#include "spectrum/spect_workers.h"

namespace synthoseis {

namespace {

using spect_kernel::BlockJob;
using spect_kernel::kFieldStride;
using spect_kernel::kMaxLaneWidth;
using spect_kernel::LanePeaks;
using spect_kernel::Record;

// Oscillators handled in one pass: every damping ratio at every period of
// the run. A call with more is worked through in passes of this size.
constexpr std::int32_t kOscillatorCapacity = MAX_DAMP_VALS * MAX_SPECT_PTS;
// Each group of equal sub-step counts is padded to whole vectors.
constexpr std::int32_t kLaneCapacity = kOscillatorCapacity * kMaxLaneWidth;

// Below this many vector sub-steps a call is done on the calling thread
// alone: waking a worker would cost more than it saves.
constexpr double kSmallestSharedCost = 4096.0;

// What one (damping ratio, period) pair needs before and after integration. The peaks hold this
// pass's results only once SPECT_FAST has copied them back from the lanes.
struct Oscillator {
  SdofCoefficients coefficients;
  double damping_factor;
  double stiffness_factor;
  OscillatorSchedule schedule;
  std::int64_t tail_end;  // record step at which the free tail ends
  LanePeaks peaks;
};

using Kernel = void (*)(const BlockJob&, const Record&);

// Buffers reused from call to call. The lane arrays are sized for the worst case, in which each
// oscillator has a sub-step count of its own and so fills a whole padded vector. A block holds at
// least one real oscillator, so kOscillatorCapacity blocks are enough. Blocks start at whole
// vectors, so the 64-byte alignment of the array gives every block the alignment of its vector
// width.
struct Workspace {
  alignas(64) double lanes[static_cast<std::size_t>(kLaneCapacity) * kFieldStride];
  Oscillator oscillators[kOscillatorCapacity];
  std::int32_t order[kOscillatorCapacity];
  std::int64_t tail_end[kLaneCapacity];
  LanePeaks lane_peaks[kLaneCapacity];
  std::int32_t lane_oscillator[kLaneCapacity];
  BlockJob blocks[kOscillatorCapacity];
  double block_cost[kOscillatorCapacity];
  std::int32_t block_order[kOscillatorCapacity];
  std::int32_t block_count = 0;
  Record record{};
  Kernel kernel = nullptr;
};

// Set aside once for each thread that calls SPECT, on its first call.
Workspace& workspace() {
  // The pointer is per thread, so concurrent callers never share buffers, while the large arrays
  // themselves live on the heap.
  thread_local std::unique_ptr<Workspace> space = std::make_unique<Workspace>();
  return *space;
}

// The lane width fixes how set_lane interleaves the data, so a kernel may only be given blocks
// laid out with the width that stands beside it here.
struct PathKernel {
  Kernel kernel;
  int lane_width;
  int block_vectors;
};

PathKernel path_kernel(SpectPath path) {
  switch (path) {
    case SpectPath::kAvx512:
      return {spect_kernel::integrate_block_avx512, 8, spect_kernel::kBlockVectorsAvx512};
    case SpectPath::kAvx2:
      return {spect_kernel::integrate_block_avx2, 4, spect_kernel::kBlockVectorsAvx2};
    default:
      return {spect_kernel::integrate_block_sse2, 2, spect_kernel::kBlockVectorsSse2};
  }
}

// Tested from widest to narrowest, once per process; SSE2 is the fallback that needs no test.
SpectPath widest_path() {
  static const SpectPath widest = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return SpectPath::kAvx512;
    if (__builtin_cpu_supports("avx2")) return SpectPath::kAvx2;
    return SpectPath::kSse2;
  }();
  return widest;
}

// Counts the processors the affinity mask allows rather than those installed, and falls back to
// one if the mask cannot be read. The count is kept from the first call, so later changes of
// affinity have no effect.
int available_processors() {
  static const int count = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
    return std::clamp(CPU_COUNT(&set), 1, SpectWorkers::kMaxThreads);
  }();
  return count;
}

// kAutomatic and 0 mean no override. Relaxed access is enough, because each value stands alone and
// publishes no other data.
std::atomic<SpectPath> forced_path{SpectPath::kAutomatic};
std::atomic<int> forced_threads{0};

// Lanes are interleaved: a vector owns kFieldStride slots of lane_width doubles, one slot per
// field. With width 4, lane 6 is position 2 of vector 1, so its field 2 is at (kFieldStride + 2) *
// 4 + 2.
void set_lane(double* vectors, int lane_width, std::int32_t lane, int field, double value) {
  vectors[(static_cast<std::int64_t>(lane / lane_width) * kFieldStride + field) * lane_width +
          lane % lane_width] = value;
}

void fill_lane(double* vectors, int lane_width, std::int32_t lane, const Oscillator& o) {
  using namespace spect_kernel;
  const SdofCoefficients& c = o.coefficients;
  // The position in this list is the field number, so the order must match the field numbering of
  // spect_kernel.
  const double values[kFieldCount] = {c.A11, c.A12, c.A21, c.A22, c.B11, c.B12, c.B21, c.B22,
                                      o.damping_factor, o.stiffness_factor,
                                      0.0,   // displacement: at rest
                                      0.0,   // velocity
                                      0.0,   // peak displacement
                                      -1.0,  // no peak yet
                                      0.0};  // peak acceleration
  for (int f = 0; f < kFieldCount; ++f) set_lane(vectors, lane_width, lane, f, values[f]);
}

// Lays out the oscillators of one pass in blocks: equal sub-step counts
// together (they see the same ground acceleration at every sub-step),
// longest tail first within each, groups padded to whole vectors with
// copies of the block's first oscillator.
void plan_blocks(Workspace& ws, std::int32_t count, const PathKernel& path) {
  for (std::int32_t o = 0; o < count; ++o) ws.order[o] = o;
  // The index as last key makes the order total, so the layout does not depend on how std::sort
  // treats equal elements.
  std::sort(ws.order, ws.order + count, [&ws](std::int32_t a, std::int32_t b) {
    const Oscillator& p = ws.oscillators[a];
    const Oscillator& q = ws.oscillators[b];
    if (p.schedule.N_SUB != q.schedule.N_SUB) return p.schedule.N_SUB < q.schedule.N_SUB;
    if (p.tail_end != q.tail_end) return p.tail_end > q.tail_end;
    return a < b;
  });

  const int width = path.lane_width;
  ws.block_count = 0;
  std::int32_t lane_base = 0;  // first lane of the current group
  for (std::int32_t first = 0; first < count;) {
    const std::int32_t N_SUB = ws.oscillators[ws.order[first]].schedule.N_SUB;
    std::int32_t end = first;
    while (end < count && ws.oscillators[ws.order[end]].schedule.N_SUB == N_SUB) ++end;
    const std::int32_t members = end - first;
    // Both divisions round up: 10 members at width 4 take 3 vectors, and with at most 2 vectors to
    // a block these take 2 blocks.
    const std::int32_t vectors = (members + width - 1) / width;
    const std::int32_t blocks = (vectors + path.block_vectors - 1) / path.block_vectors;

    std::int32_t vector = 0;
    for (std::int32_t b = 0; b < blocks; ++b) {
      // Spreads the vectors evenly instead of leaving a short last block: 7 vectors in 3 blocks
      // become 3, 2 and 2.
      const std::int32_t block_vectors = vectors / blocks + (b < vectors % blocks ? 1 : 0);
      const std::int32_t block_lane = lane_base + vector * width;
      const std::int32_t member = vector * width;
      // Falls short of the block's lanes only in the last block of a group: with 10 members at
      // width 4, a block starting at member 8 has 2 real lanes and 2 of padding.
      const std::int32_t real = std::min(block_vectors * width, members - member);
      double* block_data = ws.lanes + static_cast<std::size_t>(block_lane) * kFieldStride;

      double cost = 0.0;
      for (std::int32_t lane = 0; lane < block_vectors * width; ++lane) {
        const std::int32_t o = ws.order[first + member + (lane < real ? lane : 0)];
        fill_lane(block_data, width, lane, ws.oscillators[o]);
        ws.tail_end[block_lane + lane] = ws.oscillators[o].tail_end;
        ws.lane_oscillator[block_lane + lane] = lane < real ? o : -1;
        // A vector's first lane is always real and, by the sort, has the longest tail of its real
        // lanes, so it stands for the vector's length. The sum only ranks the blocks and does not
        // affect results.
        if (lane % width == 0) {
          cost += static_cast<double>(ws.oscillators[o].tail_end) * static_cast<double>(N_SUB);
        }
      }
      ws.blocks[ws.block_count] = BlockJob{block_data,
                                           block_vectors,
                                           real,
                                           N_SUB,
                                           ws.tail_end + block_lane,
                                           ws.lane_peaks + block_lane};
      ws.block_cost[ws.block_count] = cost;
      ++ws.block_count;
      vector += block_vectors;
    }
    lane_base += vectors * width;
    first = end;
  }

  // Costliest blocks first, so that the last ones to be taken are short.
  for (std::int32_t b = 0; b < ws.block_count; ++b) ws.block_order[b] = b;
  std::sort(ws.block_order, ws.block_order + ws.block_count, [&ws](std::int32_t a, std::int32_t b) {
    if (ws.block_cost[a] != ws.block_cost[b]) return ws.block_cost[a] > ws.block_cost[b];
    return a < b;
  });
}

// The task number t is a rank in the cost order, not a block index. Blocks have separate lane data
// and peak slots, so they can run at the same time without locks.
void run_block(void* context, int t) {
  Workspace& ws = *static_cast<Workspace*>(context);
  ws.kernel(ws.blocks[ws.block_order[t]], ws.record);
}

// The time of the peak displacement, from its sub-step index, with the
// expression of the scalar integration: record step start plus sub-steps.
double peak_time(double step, std::int32_t N_SUB, double DT, double h) {
  // A negative step is the -1 set by fill_lane: no displacement ever exceeded zero, and the scalar
  // routine reports time 0 for that.
  if (step < 0.0) return 0.0;
  const auto index = static_cast<std::int64_t>(step);
  // Step 10 with N_SUB 4 gives k = 2 and s = 2, hence 2 * DT + 3 * h. Shortening this to (step +
  // 1) * h could round differently from the scalar time.
  const std::int64_t k = index / N_SUB;
  const auto s = static_cast<std::int32_t>(index % N_SUB);
  return static_cast<double>(k) * DT + static_cast<double>(s + 1) * h;
}

// The cost is in vector sub-steps. A forced count wins even for small calls, but is still capped
// at the pool's limit.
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

// A refused path leaves the earlier setting in place; kAutomatic is always accepted and brings
// back detection.
bool force_spect_path(SpectPath path) {
  if (!spect_path_available(path)) return false;
  forced_path.store(path, std::memory_order_relaxed);
  return true;
}

void force_spect_threads(int threads) {
  forced_threads.store(threads < 0 ? 0 : threads, std::memory_order_relaxed);
}

// A cost exactly at the threshold counts as shared, so this gives the count a large call would
// get.
int spect_threads_in_use() { return threads_for(kSmallestSharedCost); }

void SPECT_FAST(std::int32_t leading_dimension, std::span<double> SV_SPECT,
                std::span<double> TIME_MAX_SPECT, double& PFA_MAX, double& PFA_PERIOD,
                std::span<const double> ACC, std::int32_t NUM_ACCG_PTS_SPECT, double DT,
                std::span<const double> PERIODS, std::int32_t NUM_PERIODS_SPECT,
                std::span<const double> DAMP_RATIOS, std::int32_t NDAMP) {
  // The stop and the empty-record warning, on the calling thread, exactly
  // as the scalar routine makes them.
  if (NUM_PERIODS_SPECT <= 10 || NUM_ACCG_PTS_SPECT <= 0) {
    SPECT_REFERENCE(leading_dimension, SV_SPECT, TIME_MAX_SPECT, PFA_MAX, PFA_PERIOD, ACC,
                    NUM_ACCG_PTS_SPECT, DT, PERIODS, NUM_PERIODS_SPECT, DAMP_RATIOS, NDAMP);
    return;
  }
  PFA_MAX = 0.0;
  PFA_PERIOD = 0.0;
  if (NDAMP <= 0) return;

  // Read once per call, so a path forced by another thread meanwhile cannot separate the layout
  // from the kernel.
  const PathKernel path = path_kernel(spect_path_in_use());
  Workspace& ws = workspace();
  ws.record = Record{ACC.data(), NUM_ACCG_PTS_SPECT, DT};
  ws.kernel = path.kernel;

  // Oscillators in the scalar routine's order: damping ratio outer,
  // period inner.
  const std::int64_t total = static_cast<std::int64_t>(NDAMP) * NUM_PERIODS_SPECT;
  // PFA_MAX and PFA_PERIOD carry over from pass to pass, so a pass may end in the middle of a
  // damping ratio.
  for (std::int64_t pass_start = 0; pass_start < total; pass_start += kOscillatorCapacity) {
    const auto count =
        static_cast<std::int32_t>(std::min<std::int64_t>(kOscillatorCapacity, total - pass_start));

    double cost = 0.0;
    for (std::int32_t o = 0; o < count; ++o) {
      const std::int64_t flat = pass_start + o;
      const auto i = static_cast<std::int32_t>(flat / NUM_PERIODS_SPECT);
      const auto j = static_cast<std::int32_t>(flat % NUM_PERIODS_SPECT);
      Oscillator& oscillator = ws.oscillators[o];
      const double xi = DAMP_RATIOS[i];
      oscillator.schedule = oscillator_schedule(PERIODS[j], DT);
      const double omega = oscillator.schedule.omega;
      oscillator.coefficients = COMPUTE_SDOF_COEFFICIENTS(xi, omega, oscillator.schedule.h);
      oscillator.damping_factor = 2.0 * xi * omega;
      oscillator.stiffness_factor = omega * omega;
      oscillator.tail_end = static_cast<std::int64_t>(NUM_ACCG_PTS_SPECT) + oscillator.schedule.N_FREE;
      cost += static_cast<double>(oscillator.tail_end) * oscillator.schedule.N_SUB;
    }

    plan_blocks(ws, count, path);
    // Dividing by the lane width turns scalar sub-steps into vector ones, the unit of
    // kSmallestSharedCost. The peaks are read straight afterwards, so run must not return before
    // every block is finished.
    SpectWorkers::instance().run(threads_for(cost / path.lane_width), ws.block_count, run_block,
                                 &ws);

    for (std::int32_t b = 0; b < ws.block_count; ++b) {
      const BlockJob& block = ws.blocks[b];
      for (std::int32_t lane = 0; lane < block.lane_count; ++lane) {
        // Turns the block's own lane number into one for the whole workspace; stopping at
        // lane_count keeps the padding's -1 from being used as an index.
        const std::int64_t at = block.peaks - ws.lane_peaks + lane;
        ws.oscillators[ws.lane_oscillator[at]].peaks = block.peaks[lane];
      }
    }

    // A separate loop in oscillator order, because the strict comparison for PFA_MAX favours
    // whichever comes first, and block order would change the winner of a tie.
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
}

}  // namespace synthoseis
