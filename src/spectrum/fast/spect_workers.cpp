#include "spectrum/fast/spect_workers.h"

#include <immintrin.h>

#include <system_error>

namespace synthoseis {

namespace {

// Exception flags of MXCSR: invalid, denormal operand, division by zero,
// overflow, underflow, precision.
constexpr unsigned kMxcsrFlags = 0x3Fu;

}  // namespace

SpectWorkers& SpectWorkers::instance() {
  static SpectWorkers workers;
  return workers;
}

SpectWorkers::~SpectWorkers() {
  stopping_.store(true, std::memory_order_relaxed);
  call_.fetch_add(std::uint64_t{1} << kGenerationShift, std::memory_order_release);
  call_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void SpectWorkers::start_workers(int count) {
  if (workers_.capacity() < static_cast<std::size_t>(kMaxThreads)) workers_.reserve(kMaxThreads);
  while (static_cast<int>(workers_.size()) < count) {
    const auto current = static_cast<std::uint32_t>(
        call_.load(std::memory_order_relaxed) >> kGenerationShift);
    try {
      workers_.emplace_back([this, current] { worker_main(current); });
    } catch (const std::system_error&) {
      // The system lets no more threads start (a process limit, or no
      // memory for a stack): the calling thread and the workers there are
      // take every task between them.
      return;
    }
  }
}

void SpectWorkers::take_tasks() {
  while (true) {
    const int t = next_task_.fetch_add(1, std::memory_order_relaxed);
    if (t >= task_count_) return;
    task_(context_, t);
  }
}

bool SpectWorkers::join(std::uint64_t& state, std::uint32_t generation) {
  while (static_cast<std::uint32_t>(state >> kGenerationShift) == generation &&
         (state & kClosed) == 0) {
    if (call_.compare_exchange_weak(state, state + 1, std::memory_order_acquire,
                                    std::memory_order_acquire)) {
      return true;
    }
  }
  return false;
}

void SpectWorkers::worker_main(std::uint32_t seen) {
  while (true) {
    std::uint64_t state = call_.load(std::memory_order_acquire);
    if (stopping_.load(std::memory_order_relaxed)) return;
    const auto generation = static_cast<std::uint32_t>(state >> kGenerationShift);
    if (generation == seen) {
      call_.wait(state, std::memory_order_acquire);
      continue;
    }
    seen = generation;
    // A call already closed went on without this worker.
    if (!join(state, generation)) continue;

    _mm_setcsr(control_);
    take_tasks();
    raised_.fetch_or(_mm_getcsr() & kMxcsrFlags, std::memory_order_relaxed);
    const std::uint64_t left = call_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if ((left & kJoinedMask) == 0 && (left & kClosed) != 0) call_.notify_all();
  }
}

void SpectWorkers::run(int threads, int task_count, void (*task)(void*, int), void* context) {
  if (threads > kMaxThreads) threads = kMaxThreads;
  if (threads > task_count) threads = task_count;
  std::unique_lock<std::mutex> lock(busy_, std::try_to_lock);
  if (threads <= 1 || !lock.owns_lock()) {
    for (int t = 0; t < task_count; ++t) task(context, t);
    return;
  }

  start_workers(threads - 1);
  task_count_ = task_count;
  task_ = task;
  context_ = context;
  control_ = _mm_getcsr() & ~kMxcsrFlags;
  next_task_.store(0, std::memory_order_relaxed);
  raised_.store(0, std::memory_order_relaxed);
  // A new generation, open, with no worker in it yet.
  const std::uint64_t generation =
      (call_.load(std::memory_order_relaxed) >> kGenerationShift) + 1;
  call_.store(generation << kGenerationShift, std::memory_order_release);
  call_.notify_all();

  take_tasks();

  // Every task is taken: close the call, then wait for the workers still
  // finishing theirs.
  std::uint64_t state = call_.fetch_or(kClosed, std::memory_order_acq_rel) | kClosed;
  while ((state & kJoinedMask) != 0) {
    call_.wait(state, std::memory_order_acquire);
    state = call_.load(std::memory_order_acquire);
  }

  _mm_setcsr(_mm_getcsr() | raised_.load(std::memory_order_relaxed));
}

}  // namespace synthoseis
