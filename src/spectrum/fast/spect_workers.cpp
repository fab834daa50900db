#include "spectrum/fast/spect_workers.h"

#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace synthoseis {

namespace {

// Exception flags of MXCSR: invalid, denormal operand, division by zero,
// overflow, underflow, precision.
constexpr unsigned kMxcsrFlags = 0x3Fu;

// How long a thread keeps polling before it sleeps: spectra follow one
// another within tens of microseconds during the adjustment, and a wake-up
// from sleep costs about as much.
constexpr std::chrono::microseconds kPollTime{150};

template <typename Ready>
bool poll_until(Ready ready) {
  const auto give_up = std::chrono::steady_clock::now() + kPollTime;
  while (true) {
    for (int i = 0; i < 32; ++i) {
      if (ready()) return true;
      _mm_pause();
    }
    if (std::chrono::steady_clock::now() > give_up) return ready();
  }
}

}  // namespace

SpectWorkers& SpectWorkers::instance() {
  static SpectWorkers workers;
  return workers;
}

SpectWorkers::~SpectWorkers() {
  stopping_.store(true, std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void SpectWorkers::start_workers(int count) {
  if (workers_.capacity() < static_cast<std::size_t>(kMaxThreads)) workers_.reserve(kMaxThreads);
  while (static_cast<int>(workers_.size()) < count) {
    const int index = static_cast<int>(workers_.size());
    const std::uint32_t current = generation_.load(std::memory_order_relaxed);
    try {
      workers_.emplace_back([this, index, current] { worker_main(index, current); });
    } catch (const std::system_error&) {
      // The system lets no more threads start (a process limit, or no
      // memory for a stack): the threads there are share the work.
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

void SpectWorkers::worker_main(int index, std::uint32_t seen) {
  while (true) {
    if (!poll_until([&] { return generation_.load(std::memory_order_acquire) != seen; })) {
      generation_.wait(seen, std::memory_order_acquire);
    }
    const std::uint32_t current = generation_.load(std::memory_order_acquire);
    if (current == seen) continue;
    seen = current;
    if (stopping_.load(std::memory_order_relaxed)) return;
    if (index >= call_workers_) continue;

    _mm_setcsr(control_);
    take_tasks();
    raised_[index].store(_mm_getcsr() & kMxcsrFlags, std::memory_order_relaxed);
    if (remaining_workers_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      remaining_workers_.notify_one();
    }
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
  const int helpers = std::min(threads - 1, static_cast<int>(workers_.size()));
  if (helpers == 0) {
    for (int t = 0; t < task_count; ++t) task(context, t);
    return;
  }
  call_workers_ = helpers;
  task_count_ = task_count;
  task_ = task;
  context_ = context;
  control_ = _mm_getcsr() & ~kMxcsrFlags;
  next_task_.store(0, std::memory_order_relaxed);
  remaining_workers_.store(helpers, std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();

  take_tasks();

  if (!poll_until([&] { return remaining_workers_.load(std::memory_order_acquire) == 0; })) {
    while (true) {
      const int remaining = remaining_workers_.load(std::memory_order_acquire);
      if (remaining == 0) break;
      remaining_workers_.wait(remaining, std::memory_order_acquire);
    }
  }

  unsigned raised = 0;
  for (int w = 0; w < helpers; ++w) raised |= raised_[w].load(std::memory_order_relaxed);
  _mm_setcsr(_mm_getcsr() | raised);
}

}  // namespace synthoseis
