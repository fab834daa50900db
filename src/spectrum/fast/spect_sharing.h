// Whether sharing a response spectrum between threads pays on this
// machine as it is now. A worker woken for a call runs only when the
// scheduler gives it a core; when other processes hold every core it comes
// too late, and the caller has done nearly all of the call alone, having
// paid for the wake-up and the bookkeeping. So the share of the work the
// workers did is kept over a few calls, and when it is small the calls go
// alone for a while before sharing is tried again.
#pragma once

#include <chrono>

namespace synthoseis {

struct SharingRecord {
  using Clock = std::chrono::steady_clock;
  static constexpr int kWindow = 16;  // shared calls judged together
  static constexpr double kSmallestWorkerShare = 0.125;
  static constexpr auto kAlone = std::chrono::milliseconds(50);

  int calls = 0;
  double cost = 0.0;         // vector sub-steps of the calls
  double worker_cost = 0.0;  // of them, those the workers finished first
  Clock::time_point alone_until{};

  bool sharing_pays(Clock::time_point now) const { return now >= alone_until; }

  void add_call(double call_cost, double call_worker_cost, Clock::time_point now) {
    ++calls;
    cost += call_cost;
    worker_cost += call_worker_cost;
    if (calls < kWindow) return;
    if (worker_cost < kSmallestWorkerShare * cost) alone_until = now + kAlone;
    calls = 0;
    cost = 0.0;
    worker_cost = 0.0;
  }
};

}  // namespace synthoseis
