// Whether sharing work with the workers pays on this machine as it is now.
// A worker woken for a job runs only when the scheduler gives it a core;
// when other processes hold every core it comes too late, and the thread
// that opened the job has done nearly all of it alone, having paid for the
// hand-over and the bookkeeping. So the share of the work the workers did
// is kept over a few jobs, and when it is small the work goes alone for a
// while before sharing is tried again.
#pragma once

#include <chrono>

namespace synthoseis {

struct SharingRecord {
  using Clock = std::chrono::steady_clock;
  static constexpr int kWindow = 16;  // shared jobs judged together
  static constexpr double kSmallestWorkerShare = 0.125;
  static constexpr auto kAlone = std::chrono::milliseconds(50);

  int jobs = 0;
  double cost = 0.0;         // the work of the jobs
  double worker_cost = 0.0;  // of it, what the workers finished first
  Clock::time_point alone_until{};

  bool sharing_pays(Clock::time_point now) const { return now >= alone_until; }

  void add_job(double job_cost, double job_worker_cost, Clock::time_point now) {
    ++jobs;
    cost += job_cost;
    worker_cost += job_worker_cost;
    if (jobs < kWindow) return;
    if (worker_cost < kSmallestWorkerShare * cost) alone_until = now + kAlone;
    jobs = 0;
    cost = 0.0;
    worker_cost = 0.0;
  }
};

}  // namespace synthoseis
