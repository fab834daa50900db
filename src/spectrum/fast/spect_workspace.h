// What one call of the fast response spectrum works on: its oscillators,
// laid out in vectors, and the bookkeeping of the threads that share it.
// A call done alone works in the calling thread's own workspace; a call
// shared between threads takes a workspace of its own, which its threads
// only read, apart from the per-vector bookkeeping and the results of the
// vectors each one finishes first.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/capacities.h"
#include "base/worker_pool.h"
#include "spectrum/fast/spect_kernel.h"
#include "spectrum/spect_oscillator.h"

namespace synthoseis::spect_fast {

using spect_kernel::LanePeaks;
using spect_kernel::Record;
using spect_kernel::VectorJob;
using spect_kernel::VectorSource;

// Oscillators handled in one pass: every damping ratio at every period of
// the run. A call with more is worked through in passes of this size.
inline constexpr std::int32_t kOscillatorCapacity = MAX_DAMP_VALS * MAX_SPECT_PTS;
// Each group of equal sub-step counts is padded to whole vectors.
inline constexpr std::int32_t kLaneCapacity = kOscillatorCapacity * spect_kernel::kMaxLaneWidth;

inline constexpr int kMaxThreads = WorkerPool::kMaxThreads;
// The holder of a vector handed out whose thread has not yet put its
// number on it.
inline constexpr int kNobody = kMaxThreads;

using Kernel = void (*)(const VectorSource&, const Record&);

struct Oscillator {
  double xi;
  OscillatorSchedule schedule;
  std::int64_t tail_end;  // record step at which the free tail ends
  LanePeaks peaks;
};

// Per vector, on a cache line of its own so that a thread asking after
// its vector never waits on another thread's writes: the thread working on
// it, and the thread whose results stand (-1 until one has finished it).
struct alignas(64) VectorState {
  std::atomic<std::int32_t> holder{0};
  std::atomic<std::int32_t> winner{0};
};

struct alignas(64) Progress {
  std::atomic<std::uint64_t> runs{0};
};

struct Workspace {
  Oscillator oscillators[kOscillatorCapacity];
  std::int32_t order[kOscillatorCapacity];
  std::int64_t tail_end[kLaneCapacity];
  std::int32_t lane_oscillator[kLaneCapacity];
  // The vectors of a pass, longest first, and the next one to be handed out.
  VectorJob vectors[kOscillatorCapacity];
  double vector_cost[kOscillatorCapacity];
  std::int32_t vector_count = 0;
  std::atomic<std::int32_t> next_vector{0};
  VectorState state[kOscillatorCapacity];
  std::atomic<std::int32_t> finished_count{0};
  // Exception flags raised by the threads whose results stand.
  std::atomic<unsigned> raised{0};
  // Workers still inside the call; the workspace is reused only at 0.
  std::atomic<int> holders{0};
  Progress progress[kMaxThreads + 1];
  // The lanes of the finished vectors, by lane of the call: in a shared
  // call each vector's lanes as the thread that finished it first computed
  // them (copied there from that thread's own lanes); in a call done alone,
  // the calling thread's own lanes.
  LanePeaks* results = nullptr;
  std::unique_ptr<LanePeaks[]> result_storage;
  // A shared call's own copy of the record: a stopped worker may still
  // read it after the caller has gone on and changed its own.
  std::vector<double> record_copy;
  Record record{};
  Kernel kernel = nullptr;
  int lane_width = 1;
  bool shared = false;
  // Vectors a thread of the call advances together, at most (0: as many
  // as the kernel can).
  int most_in_progress = 0;
  bool in_use = false;  // a shared workspace taken by a call
};

}  // namespace synthoseis::spect_fast
