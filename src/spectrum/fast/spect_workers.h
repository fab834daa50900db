// The worker threads that share the oscillators of one response spectrum
// with the calling thread. They are started once, the first time a spectrum is
// spread over more than one thread, and live for the rest of the process,
// asleep between calls.
//
// A worker never holds the caller up: the caller works through its share
// from the start, a worker joins a call only while it is open, and run()
// returns as soon as the caller's share is done, without waiting for the
// workers that joined. The share itself sees to it that every piece of
// work is done when the caller's share returns; a worker the scheduler has
// stopped may still be inside the call afterwards, and it counts itself in
// the call's `holders` until it leaves, so that the caller keeps the call's
// data untouched until then. Nothing polls: a thread with nothing to do
// sleeps, so a busy machine loses no time to it.
//
// Each worker starts its share with the caller's floating-point control
// settings and clear exception flags; handing its flags back is the
// share's business, since only the share knows which of its work counts.
//
// When the system refuses a thread (a process limit, or no memory for its
// stack), the calls go on with the workers already started, and no other
// worker is started afterwards: asking again at every call would only
// fail again.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace synthoseis {

class SpectWorkers {
 public:
  // Threads that may share one call, the caller included.
  static constexpr int kMaxThreads = 16;

  using Share = void (*)(void* context, int thread);

  static SpectWorkers& instance();

  // Starts workers until `threads` threads, the caller included, can share
  // a call, unless the system has refused a thread before. Returns how many
  // can: at least 1, at most `threads` (and kMaxThreads).
  int start(int threads);

  // Runs share(context, 0) on the calling thread and share(context, t) on
  // each worker t (1..threads-1) that joins before the caller's share
  // returns. `holders` is raised by the number of workers that joined, and
  // each lowers it by one when its share returns; it is 0 again once no
  // worker is inside the call. With one thread, or while another caller has
  // the workers, or when the system refuses to start threads, the calling
  // thread runs share(context, 0) alone; with fewer workers than asked
  // for, the call is shared among those there are.
  void run(int threads, Share share, void* context, std::atomic<int>& holders);

  SpectWorkers(const SpectWorkers&) = delete;
  SpectWorkers& operator=(const SpectWorkers&) = delete;
  ~SpectWorkers();

 private:
  SpectWorkers() = default;
  void start_workers(int count);
  // `seen`: the generation current when the worker was started.
  void worker_main(std::uint32_t seen);
  // Joins the call of generation `generation` unless it is closed or full;
  // returns the worker's thread number, or 0.
  int join(std::uint64_t state, std::uint32_t generation, int limit);

  std::mutex busy_;  // one call at a time uses the workers
  std::mutex starting_;  // guards workers_ and refused_
  std::vector<std::thread> workers_;
  bool refused_ = false;  // the system has refused a worker thread

  // The call being shared: its generation (high 32 bits), whether it is
  // closed to new workers, and how many workers joined it (low bits).
  std::atomic<std::uint64_t> call_{kClosed};
  static constexpr std::uint64_t kClosed = std::uint64_t{1} << 31;
  static constexpr std::uint64_t kJoinedMask = kClosed - 1;
  static constexpr int kGenerationShift = 32;

  // What the open call asks of a worker. Written before the call opens and
  // read by a worker before it joins; a worker that reads the next call's
  // values finds this call closed and does not join it.
  std::atomic<bool> stopping_{false};
  std::atomic<Share> share_{nullptr};
  std::atomic<void*> context_{nullptr};
  std::atomic<std::atomic<int>*> holders_{nullptr};
  std::atomic<int> limit_{0};            // workers the call takes at most
  std::atomic<unsigned> control_{0};     // the caller's MXCSR with its flags cleared
};

}  // namespace synthoseis
