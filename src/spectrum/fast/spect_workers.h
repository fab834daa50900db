// The worker threads that share the oscillators of one response spectrum
// with the calling thread. They are started once, the first time a spectrum is
// spread over more than one thread, and live for the rest of the process,
// asleep between calls.
//
// A worker never holds the caller up unless it is doing part of the work:
// the caller works through the tasks itself from the start, a worker joins
// a call only while tasks remain, and when the caller has taken the last
// task it closes the call and waits only for the workers that joined. A
// worker the scheduler has not run by then (another process has the
// cores) simply misses the call. Nothing polls: a thread with nothing to
// do sleeps, so a busy machine loses no time to it.
//
// The floating-point exception flags are per thread and are part of what
// the program reports when it stops. Each worker starts its share with the
// caller's control settings and clear flags; what it raised is ORed into
// the caller's flags before run() returns, so the caller ends with the
// flags it would have raised doing all the work itself.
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

  static SpectWorkers& instance();

  // Runs task(context, t) once for every t in 0..task_count-1 on at most
  // `threads` threads, the calling thread among them, taking tasks in order
  // of t as threads come free. Returns when every task is done. With one
  // thread, or while another caller has the workers, the calling thread
  // does everything itself; so it does when the system refuses to start
  // threads.
  void run(int threads, int task_count, void (*task)(void* context, int t), void* context);

  SpectWorkers(const SpectWorkers&) = delete;
  SpectWorkers& operator=(const SpectWorkers&) = delete;
  ~SpectWorkers();

 private:
  SpectWorkers() = default;
  void start_workers(int count);
  // `seen`: the generation current when the worker was started.
  void worker_main(std::uint32_t seen);
  // Joins the call of generation `generation` unless it is closed.
  bool join(std::uint64_t& state, std::uint32_t generation);
  void take_tasks();

  std::mutex busy_;  // one call at a time uses the workers
  std::vector<std::thread> workers_;

  // The call being shared: its generation (high 32 bits), whether it is
  // closed to new workers, and how many workers are in it (low bits).
  std::atomic<std::uint64_t> call_{kClosed};
  static constexpr std::uint64_t kClosed = std::uint64_t{1} << 31;
  static constexpr std::uint64_t kJoinedMask = kClosed - 1;
  static constexpr int kGenerationShift = 32;

  std::atomic<bool> stopping_{false};
  int task_count_ = 0;
  void (*task_)(void*, int) = nullptr;
  void* context_ = nullptr;
  unsigned control_ = 0;  // the caller's MXCSR with its flags cleared
  std::atomic<int> next_task_{0};
  std::atomic<unsigned> raised_{0};
};

}  // namespace synthoseis
