// The worker pool: a job's opener never waits for the workers that joined
// it, and counts them as holders until they leave; workers compute under
// the opener's floating-point control; a run's budget caps the workers of
// its jobs, nested jobs included; a thread waiting for its tasks helps
// with the slices of another job and keeps its own control and flags.
#include "base/worker_pool.h"
#include "support/waiting.h"

#include <gtest/gtest.h>
#include <immintrin.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace synthoseis {
namespace {

constexpr unsigned kAllFlags = 0x3Fu;

using testing_support::wait_until;

// The caller's share returns while the worker is still inside its own: run()
// returns at once, with the worker counted as a holder until it leaves. The
// worker computes under the caller's control settings.
TEST(WorkerPool, ReturnsWithoutWaitingForAWorkerAndCountsItUntilItLeaves) {
  struct Context {
    std::atomic<bool> worker_in{false};
    std::atomic<bool> release{false};
    std::atomic<unsigned> worker_control{0};
  } context;
  const auto share = [](void* p, int thread) {
    auto& c = *static_cast<Context*>(p);
    if (thread == 0) {
      wait_until([&] { return c.worker_in.load(); });
      return;
    }
    c.worker_control.store(_mm_getcsr() & ~kAllFlags);
    c.worker_in.store(true);
    wait_until([&] { return c.release.load(); });
  };

  const unsigned saved = _mm_getcsr();
  // Flush-to-zero and rounding toward zero: the worker must compute under
  // the caller's settings.
  const unsigned control = (saved & ~kAllFlags) | 0x8000u | 0x6000u;
  std::atomic<int> holders{0};
  _mm_setcsr(control);
  WorkerPool::instance().run(2, share, &context, holders);
  _mm_setcsr(saved & ~kAllFlags);

  ASSERT_TRUE(context.worker_in.load()) << "no worker joined the job";
  EXPECT_EQ(holders.load(), 1) << "the worker still inside is a holder";
  EXPECT_EQ(context.worker_control.load(), control);

  context.release.store(true);
  EXPECT_TRUE(wait_until([&] { return holders.load() == 0; })) << "the worker never left";
}

// Threads inside the jobs of the budget test, and the most seen at once.
struct Occupancy {
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::atomic<int> nested_holders{0};

  // Counts the calling thread in for a while, long enough for every
  // worker that may join to do so.
  void stay() {
    const int now = inside.fetch_add(1) + 1;
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    inside.fetch_sub(1);
  }
};
Occupancy occupancy;

// A job that wants more workers than the run's budget has room for gets
// only what the budget allows, the job a worker opens inside it included:
// the run never has more threads at work than it may, and every thread it
// lent is given back.
TEST(WorkerPool, TheRunsBudgetCapsTheWorkersOfItsJobsNestedOnesIncluded) {
  static constexpr WorkerPool::Share nested = [](void*, int) { occupancy.stay(); };
  const auto outer = [](void*, int thread) {
    if (thread == 1) {
      // A worker of the run opens a job of its own, asking for every
      // thread; its own share counts it in.
      WorkerPool::instance().run(WorkerPool::kMaxThreads, nested, nullptr,
                                 occupancy.nested_holders);
      return;
    }
    occupancy.stay();
  };

  ThreadBudget budget(3);
  std::atomic<int> holders{0};
  // On a busy machine a worker may come too late: run again until one did.
  for (int attempt = 0; attempt < 20 && occupancy.most.load() < 2; ++attempt) {
    {
      const BudgetScope scope(&budget);
      ASSERT_EQ(thread_budget(), &budget);
      WorkerPool::instance().run(WorkerPool::kMaxThreads, outer, nullptr, holders);
    }
    EXPECT_EQ(thread_budget(), nullptr);
    ASSERT_TRUE(wait_until(
        [&] { return holders.load() == 0 && occupancy.nested_holders.load() == 0; }));
    EXPECT_LE(occupancy.most.load(), 3) << "more threads at work than the budget allows";
  }
  EXPECT_GE(occupancy.most.load(), 2) << "no worker joined";
  EXPECT_TRUE(budget.take());
  EXPECT_TRUE(budget.take());
  EXPECT_FALSE(budget.take());
}

// A thread that waits for tasks of its own helps with the slices of
// another job; its control settings and its flags are as they were.
TEST(WorkerPool, AHelperWorksInAJobOfSlicesAndKeepsItsOwnControlAndFlags) {
  struct Context {
    std::atomic<bool> helper_in{false};
    std::atomic<int> helper_thread{-1};
  } context;
  const auto share = [](void* p, int thread) {
    auto& c = *static_cast<Context*>(p);
    if (thread == 0) {
      wait_until([&] { return c.helper_in.load(); });
      return;
    }
    // The helper raises a flag of its own in the job: the job's business.
    volatile double tiny = 1.0e-300;
    volatile double product = tiny * tiny;
    (void)product;
    c.helper_thread.store(thread);
    c.helper_in.store(true);
  };

  std::atomic<int> holders{0};
  std::thread opener([&] {
    WorkerPool::instance().run(WorkerPool::kMaxThreads, share, &context, holders,
                               WorkerPool::Work::kSlices);
  });
  const unsigned saved = _mm_getcsr();
  const unsigned mine = (saved & ~kAllFlags) | 0x6000u | 0x04u;  // toward zero, divide-by-zero raised
  _mm_setcsr(mine);
  // The workers may have taken every place; help until this thread got one
  // or the job is over.
  bool helped = false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!context.helper_in.load() && std::chrono::steady_clock::now() < give_up) {
    helped = WorkerPool::instance().help() || helped;
    EXPECT_EQ(_mm_getcsr(), mine) << "the helper's control or flags changed";
  }
  _mm_setcsr(saved);
  opener.join();
  EXPECT_TRUE(context.helper_in.load());
  EXPECT_TRUE(wait_until([&] { return holders.load() == 0; }));
  (void)helped;
}

// help() joins only jobs of slices: a job of whole tasks is left to the
// workers.
TEST(WorkerPool, HelpLeavesJobsOfTasksToTheWorkers) {
  struct Context {
    std::atomic<bool> release{false};
    std::atomic<bool> helper_joined{false};
    std::thread::id helper_id;
  } context;
  const auto share = [](void* p, int thread) {
    auto& c = *static_cast<Context*>(p);
    if (thread == 0) {
      wait_until([&] { return c.release.load(); });
      return;
    }
    if (std::this_thread::get_id() == c.helper_id) c.helper_joined.store(true);
  };
  context.helper_id = std::this_thread::get_id();
  std::atomic<int> holders{0};
  std::thread opener([&] { WorkerPool::instance().run(2, share, &context, holders); });
  for (int i = 0; i < 1000; ++i) WorkerPool::instance().help();
  context.release.store(true);
  opener.join();
  EXPECT_FALSE(context.helper_joined.load());
  EXPECT_TRUE(wait_until([&] { return holders.load() == 0; }));
}

}  // namespace
}  // namespace synthoseis
