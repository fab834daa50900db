// The worker threads that share the oscillators of one response spectrum
// with the calling thread. They are started once, the first time a spectrum is
// spread over more than one thread, and live for the rest of the process,
// waiting between calls.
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

  // Runs task(context, t) once for every t in 0..task_count-1 on `threads`
  // threads, the calling thread among them, taking tasks in order of t as
  // threads come free. Returns when every task is done. With one thread,
  // or while another caller has the workers, the calling thread does
  // everything itself; so it does when the system refuses to start threads.
  void run(int threads, int task_count, void (*task)(void* context, int t), void* context);

  SpectWorkers(const SpectWorkers&) = delete;
  SpectWorkers& operator=(const SpectWorkers&) = delete;
  ~SpectWorkers();

 private:
  SpectWorkers() = default;
  void start_workers(int count);
  // `seen`: the generation current when the worker was started.
  void worker_main(int index, std::uint32_t seen);
  void take_tasks();

  std::mutex busy_;  // one call at a time uses the workers
  std::vector<std::thread> workers_;

  // The call being shared, published by a new generation.
  std::atomic<std::uint32_t> generation_{0};
  std::atomic<bool> stopping_{false};
  int call_workers_ = 0;
  int task_count_ = 0;
  void (*task_)(void*, int) = nullptr;
  void* context_ = nullptr;
  unsigned control_ = 0;  // the caller's MXCSR with its flags cleared
  std::atomic<int> next_task_{0};
  std::atomic<int> remaining_workers_{0};
  std::atomic<unsigned> raised_[kMaxThreads] = {};
};

}  // namespace synthoseis
