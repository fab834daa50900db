#include "spectrum/fast/spect_share.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "spectrum/fast/spect_plan.h"
#include "spectrum/fast/spect_storage.h"

namespace synthoseis::spect_fast {

namespace {

// A thread of a call that has made no progress for this long has been
// stopped by the scheduler (another process has its core): the others
// take over its vectors rather than wait for it. One run of sub-steps
// takes a few microseconds; a time slice lost to another process takes
// milliseconds.
constexpr auto kStalled = std::chrono::microseconds(50);

// Exception flags of MXCSR: invalid, denormal operand, division by zero,
// overflow, underflow, precision.
constexpr unsigned kMxcsrFlags = 0x3Fu;

std::atomic<SpectShareHook> share_hook{nullptr};

// One thread's part in a call.
struct ThreadShare {
  Workspace* ws;
  int thread;
  LanePeaks* lanes;  // where this thread's kernel writes its lanes
  bool hook_called = false;
  unsigned published_flags = 0;  // flags already in the call's `raised`
  // While taking over: the holders found stopped, and the next vector to
  // look at.
  const bool* stalled = nullptr;
  std::int32_t scan = 0;
};

bool call_finished(const void* call) {
  const Workspace& ws = *static_cast<const Workspace*>(call);
  return ws.finished_count.load(std::memory_order_acquire) >= ws.vector_count;
}

// Hands out the next vector of the queue.
VectorJob* take_from_queue(void* context, double* rows) {
  ThreadShare& share = *static_cast<ThreadShare*>(context);
  Workspace& ws = *share.ws;
  const std::int32_t v = ws.next_vector.fetch_add(1, std::memory_order_relaxed);
  if (v >= ws.vector_count) return nullptr;
  ws.state[v].holder.store(share.thread, std::memory_order_relaxed);
  if (ws.shared && !share.hook_called) {
    share.hook_called = true;
    if (const SpectShareHook hook = share_hook.load(std::memory_order_relaxed)) {
      hook(share.thread, call_finished, &ws);
    }
  }
  fill_rows(ws, ws.vectors[v], rows);
  return &ws.vectors[v];
}

// Takes over the next unfinished vector whose holder is stopped.
VectorJob* take_over(void* context, double* rows) {
  ThreadShare& share = *static_cast<ThreadShare*>(context);
  Workspace& ws = *share.ws;
  for (; share.scan < ws.vector_count; ++share.scan) {
    const std::int32_t v = share.scan;
    if (ws.state[v].winner.load(std::memory_order_relaxed) >= 0) continue;
    std::int32_t holder = ws.state[v].holder.load(std::memory_order_relaxed);
    if (holder == share.thread || !share.stalled[holder]) continue;
    if (!ws.state[v].holder.compare_exchange_strong(holder, share.thread,
                                                    std::memory_order_relaxed)) {
      continue;
    }
    ++share.scan;
    fill_rows(ws, ws.vectors[v], rows);
    return &ws.vectors[v];
  }
  return nullptr;
}

bool still_wanted(void* context, const VectorJob& job) {
  const ThreadShare& share = *static_cast<const ThreadShare*>(context);
  const Workspace& ws = *share.ws;
  return ws.state[job.index].winner.load(std::memory_order_relaxed) < 0 &&
         ws.state[job.index].holder.load(std::memory_order_relaxed) == share.thread;
}

// The first thread to finish a vector has its results stand: in a shared
// call it copies its lanes of the vector into the call's results before it
// counts the vector finished. Its flags go with them: every flag a thread
// has raised in the call comes from work on vectors that are finished in
// full by some thread, which raises it too, so the flags of the call are
// those of one thread doing it all.
void finish_vector(void* context, const VectorJob& job) {
  ThreadShare& share = *static_cast<ThreadShare*>(context);
  Workspace& ws = *share.ws;
  const unsigned flags = _mm_getcsr() & kMxcsrFlags;
  if ((flags & ~share.published_flags) != 0) {
    ws.raised.fetch_or(flags, std::memory_order_relaxed);
    share.published_flags |= flags;
  }
  std::int32_t none = -1;
  if (ws.state[job.index].winner.compare_exchange_strong(none, share.thread,
                                                         std::memory_order_acq_rel,
                                                         std::memory_order_relaxed)) {
    if (share.lanes != ws.results) {
      std::copy_n(share.lanes + job.lane_base, job.lane_count, ws.results + job.lane_base);
    }
    ws.finished_count.fetch_add(1, std::memory_order_release);
  }
}

VectorSource source_for(ThreadShare& share, VectorJob* (*next)(void*, double*)) {
  Workspace& ws = *share.ws;
  return VectorSource{next,
                      still_wanted,
                      finish_vector,
                      &share,
                      share.lanes,
                      &ws.progress[share.thread].runs,
                      ws.most_in_progress};
}

// After the queue is empty: watches that each thread still finishing a
// vector makes progress, and takes over the vectors of any that has made
// none for kStalled. The caller stays until every vector is finished. A
// helper leaves as soon as it has seen every such thread advance: a
// helper spinning beside a caller that is at work only slows it.
void finish_the_call(ThreadShare& share) {
  using Clock = std::chrono::steady_clock;
  Workspace& ws = *share.ws;
  const bool caller = share.thread == 0;
  bool watched[kMaxThreads + 1] = {};
  bool advanced[kMaxThreads + 1] = {};
  std::uint64_t seen[kMaxThreads + 1];
  Clock::time_point since[kMaxThreads + 1];
  bool stalled[kMaxThreads + 1];
  while (!call_finished(&ws)) {
    const Clock::time_point now = Clock::now();
    bool any_stalled = false;
    bool all_advancing = true;
    for (bool& s : stalled) s = false;
    for (std::int32_t v = 0; v < ws.vector_count; ++v) {
      if (ws.state[v].winner.load(std::memory_order_relaxed) >= 0) continue;
      const std::int32_t holder = ws.state[v].holder.load(std::memory_order_relaxed);
      if (holder == share.thread || stalled[holder]) continue;
      const std::uint64_t runs = ws.progress[holder].runs.load(std::memory_order_relaxed);
      if (!watched[holder]) {
        watched[holder] = true;
        seen[holder] = runs;
        since[holder] = now;
      } else if (runs != seen[holder]) {
        advanced[holder] = true;
        seen[holder] = runs;
        since[holder] = now;
      } else if (now - since[holder] >= kStalled) {
        stalled[holder] = true;
        any_stalled = true;
      }
      all_advancing = all_advancing && advanced[holder];
    }
    if (any_stalled) {
      share.stalled = stalled;
      share.scan = 0;
      ws.kernel(source_for(share, take_over), ws.record);
      continue;
    }
    if (!caller && all_advancing) return;
    WorkerPool::instance().wait_a_moment();
  }
}

}  // namespace

void set_share_hook(SpectShareHook hook) { share_hook.store(hook, std::memory_order_relaxed); }

void share_call(void* workspace, int thread) {
  Workspace& ws = *static_cast<Workspace*>(workspace);
  // The caller writes its lanes in its own workspace, where the call was
  // laid out; a helper without lanes of its own leaves the call alone.
  LanePeaks* const lanes = thread == 0 ? own_workspace().results : helper_lanes();
  if (lanes == nullptr) return;
  ThreadShare share{&ws, thread, lanes};
  ws.kernel(source_for(share, take_from_queue), ws.record);
  finish_the_call(share);
}

}  // namespace synthoseis::spect_fast
