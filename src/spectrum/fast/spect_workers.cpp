#include "spectrum/fast/spect_workers.h"

#include <immintrin.h>

#include <algorithm>
#include <new>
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
  stopping_.store(true);
  call_.fetch_add(std::uint64_t{1} << kGenerationShift);
  call_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void SpectWorkers::start_workers(int count) {
  if (refused_) return;
  try {
    if (workers_.capacity() < static_cast<std::size_t>(kMaxThreads)) workers_.reserve(kMaxThreads);
    while (static_cast<int>(workers_.size()) < count) {
      const auto current = static_cast<std::uint32_t>(call_.load() >> kGenerationShift);
      workers_.emplace_back([this, current] { worker_main(current); });
    }
  } catch (const std::system_error&) {
    // The system lets no more threads start (a process limit, or no
    // memory for a stack): the calling thread and the workers already
    // started share the work between them.
    refused_ = true;
  } catch (const std::bad_alloc&) {
    refused_ = true;  // no memory for the thread's start-up state
  }
}

int SpectWorkers::start(int threads) {
  threads = std::clamp(threads, 1, kMaxThreads);
  const std::lock_guard<std::mutex> lock(starting_);
  start_workers(threads - 1);
  return std::min(threads, 1 + static_cast<int>(workers_.size()));
}

int SpectWorkers::join(std::uint64_t state, std::uint32_t generation, int limit) {
  while (static_cast<std::uint32_t>(state >> kGenerationShift) == generation &&
         (state & kClosed) == 0 && static_cast<int>(state & kJoinedMask) < limit) {
    if (call_.compare_exchange_weak(state, state + 1)) {
      return static_cast<int>(state & kJoinedMask) + 1;
    }
  }
  return 0;
}

// Every access to call_ and to the fields of the call is sequentially
// consistent: a worker reads the fields before it joins, and a join that
// succeeds proves that the call they describe was still open.
void SpectWorkers::worker_main(std::uint32_t seen) {
  while (true) {
    const std::uint64_t state = call_.load();
    if (stopping_.load()) return;
    const auto generation = static_cast<std::uint32_t>(state >> kGenerationShift);
    if (generation == seen) {
      call_.wait(state);
      continue;
    }
    seen = generation;
    const Share share = share_.load();
    void* const context = context_.load();
    std::atomic<int>* const holders = holders_.load();
    const int limit = limit_.load();
    const unsigned control = control_.load();
    // A call already closed or full went on without this worker.
    const int thread = join(state, generation, limit);
    if (thread == 0) continue;

    _mm_setcsr(control);
    share(context, thread);
    holders->fetch_sub(1, std::memory_order_release);
  }
}

void SpectWorkers::run(int threads, Share share, void* context, std::atomic<int>& holders) {
  std::unique_lock<std::mutex> lock(busy_, std::try_to_lock);
  if (threads > 1 && lock.owns_lock()) threads = start(threads);
  if (threads <= 1 || !lock.owns_lock()) {
    share(context, 0);
    return;
  }

  share_.store(share);
  context_.store(context);
  holders_.store(&holders);
  limit_.store(threads - 1);
  control_.store(_mm_getcsr() & ~kMxcsrFlags);
  // A new generation, open, with no worker in it yet.
  const std::uint64_t generation = (call_.load() >> kGenerationShift) + 1;
  call_.store(generation << kGenerationShift);
  call_.notify_all();

  share(context, 0);

  // Closed: no worker joins any more; those inside are counted as holders.
  const std::uint64_t state = call_.fetch_or(kClosed);
  holders.fetch_add(static_cast<int>(state & kJoinedMask));
}

}  // namespace synthoseis
