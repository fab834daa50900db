// Task batches: every task computed and its results standing whatever the
// thread count; each task's floating-point flags and failure kept apart
// and handed over only when asked for, in the order the caller asks; a
// worker's failure computed again by the caller; a worker stopped in its
// task taken over without holding the caller up; the caller's inputs kept
// until every worker has read them.
#include "base/task_batch.h"

#include <gtest/gtest.h>
#include <immintrin.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/float_flags.h"
#include "base/worker_pool.h"
#include "support/waiting.h"

namespace synthoseis {
namespace {

constexpr unsigned kInvalid = 0x01u;
constexpr unsigned kDivide = 0x04u;
constexpr unsigned kOverflow = 0x08u;
constexpr unsigned kUnderflow = 0x10u;
constexpr unsigned kReported = 0x1Fu;

using testing_support::wait_until;

// Raises exactly the given flags, by the operations that raise them.
void raise_by_arithmetic(unsigned flags) {
  volatile double zero = 0.0, one = 1.0, big = 1.0e300, tiny = 1.0e-300;
  volatile double result = 0.0;
  if (flags & kInvalid) result = zero / zero;
  if (flags & kDivide) result = one / zero;
  if (flags & kOverflow) result = big * big;
  if (flags & kUnderflow) result = tiny * tiny;
  (void)result;
}

unsigned reported_flags() { return _mm_getcsr() & kReported; }
void lower_flags() { take_float_flags(); }

// Each task writes its number into its copy's slot, raises its own flags
// and, when told, fails.
struct Work {
  std::atomic<int> value[TaskBatch::kMaxTasks][2];
  unsigned flags[TaskBatch::kMaxTasks] = {};
  bool fails[TaskBatch::kMaxTasks] = {};
  bool worker_copy_fails[TaskBatch::kMaxTasks] = {};
  std::atomic<int> computed{0};

  Work() {
    for (auto& slots : value) {
      for (auto& v : slots) v.store(-1);
    }
  }
};

void do_task(void* context, TaskCopy& copy) {
  Work& work = *static_cast<Work*>(context);
  const int k = copy.task();
  copy.inputs_read();
  work.computed.fetch_add(1);
  raise_by_arithmetic(work.flags[k]);
  if (work.worker_copy_fails[k] && copy.copy() == 0) throw std::bad_alloc();
  if (work.fails[k]) throw std::runtime_error("task " + std::to_string(k));
  work.value[k][copy.copy()].store(100 + k);
}

TEST(TaskBatch, EveryTaskStandsWithItsOwnFlagsAtEveryThreadCount) {
  ThreadBudget budget(WorkerPool::kMaxThreads);
  const BudgetScope scope(&budget);
  for (const int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " thread(s)");
    Work work;
    const unsigned kinds[] = {kInvalid, kDivide, kOverflow, kUnderflow, 0u};
    constexpr int kCount = 10;
    for (int k = 0; k < kCount; ++k) work.flags[k] = kinds[k % 5];
    TaskBatch batch;
    lower_flags();
    raise_by_arithmetic(kInvalid);  // the caller's own, kept through the batch
    batch.run(do_task, &work, kCount, threads, false);
    EXPECT_EQ(reported_flags(), kInvalid) << "a task's flags reached the caller unasked";
    lower_flags();
    for (int k = 0; k < kCount; ++k) {
      const int copy = batch.winner(k);
      ASSERT_TRUE(copy == 0 || copy == 1);
      EXPECT_EQ(work.value[k][copy].load(), 100 + k);
      batch.raise_flags(k);
      EXPECT_EQ(reported_flags(), work.flags[k]) << "task " << k;
      lower_flags();
      EXPECT_NO_THROW(batch.rethrow_failure(k));
    }
    EXPECT_TRUE(wait_until([&] { return batch.holders() == 0; }));
    if (threads == 1) {
      EXPECT_EQ(batch.done_by_workers(), 0);
    }
  }
}

TEST(TaskBatch, AFailureWaitsForItsTurnAndAWorkersOwnFailureIsComputedAgain) {
  ThreadBudget budget(4);
  const BudgetScope scope(&budget);
  Work work;
  work.fails[2] = true;
  work.flags[2] = kOverflow;
  for (int k = 0; k < 4; ++k) work.worker_copy_fails[k] = k != 2;
  TaskBatch batch;
  lower_flags();
  EXPECT_NO_THROW(batch.run(do_task, &work, 4, 4, false));
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    batch.raise_flags(k);
    if (k == 2) {
      EXPECT_EQ(reported_flags(), kOverflow) << "the failing task's flags come with it";
      EXPECT_THROW(batch.rethrow_failure(k), std::runtime_error);
    } else {
      // Whoever computed it first, the results that stand are complete.
      EXPECT_NO_THROW(batch.rethrow_failure(k));
      EXPECT_EQ(batch.winner(k), 1) << "a worker that failed on its own does not stand";
      EXPECT_EQ(work.value[k][1].load(), 100 + k);
    }
    lower_flags();
  }
  EXPECT_TRUE(wait_until([&] { return batch.holders() == 0; }));
}

// A worker that the scheduler stops in its task: the caller computes the
// task again in its own copy, returns without waiting for the worker, and
// counts it as a holder until it leaves; the inputs the worker has not
// read yet are kept until it has.
struct Held {
  std::atomic<bool> worker_in{false};
  std::atomic<bool> release{false};
  std::atomic<int> value[2][2];
};
Held held;

// Task 0 keeps the caller busy a moment, so that a worker claims task 1;
// a worker's copy of task 1 stops until released.
void held_task(void*, TaskCopy& copy) {
  if (copy.task() == 0) {
    copy.inputs_read();
    if (copy.copy() == 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } else if (copy.copy() == 0) {
    held.worker_in.store(true);
    wait_until([] { return held.release.load(); });
    copy.inputs_read();
  }
  held.value[copy.task()][copy.copy()].store(7);
}

TEST(TaskBatch, AStoppedWorkersTaskIsTakenOverAndItsInputsWaitedFor) {
  ThreadBudget budget(2);
  const BudgetScope scope(&budget);
  TaskBatch batch;
  for (int attempt = 0; attempt < 100 && !held.worker_in.load(); ++attempt) {
    for (auto& task : held.value) {
      for (auto& v : task) v.store(-1);
    }
    held.release.store(false);
    batch.run(held_task, nullptr, 2, 2, true);
    if (!held.worker_in.load()) continue;
    EXPECT_EQ(batch.winner(1), 1) << "the caller did not take the task over";
    EXPECT_EQ(held.value[1][1].load(), 7);
    EXPECT_EQ(batch.holders(), 1) << "the stopped worker is a holder";

    std::atomic<bool> inputs_free{false};
    std::thread waiter([&] {
      batch.wait_for_inputs();
      inputs_free.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(inputs_free.load()) << "the inputs were given up before the worker read them";
    held.release.store(true);
    waiter.join();
    EXPECT_TRUE(wait_until([&] { return batch.holders() == 0; }));
    EXPECT_EQ(batch.winner(1), 1) << "the late worker's copy replaced the caller's";
  }
  EXPECT_TRUE(held.worker_in.load()) << "no worker ever claimed the task";
  held.release.store(true);
}

// Without take-over the caller waits for the worker's copy.
TEST(TaskBatch, WithoutTakeOverTheCallerWaitsForTheWorker) {
  ThreadBudget budget(2);
  const BudgetScope scope(&budget);
  TaskBatch batch;
  held.worker_in.store(false);
  for (int attempt = 0; attempt < 100 && !held.worker_in.load(); ++attempt) {
    held.release.store(false);
    std::thread releaser([] {
      if (wait_until([] { return held.worker_in.load(); })) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      held.release.store(true);
    });
    const auto start = std::chrono::steady_clock::now();
    batch.run(held_task, nullptr, 2, 2, false);
    const auto waited = std::chrono::steady_clock::now() - start;
    releaser.join();
    if (!held.worker_in.load()) continue;
    EXPECT_EQ(batch.winner(1), 0);
    EXPECT_GE(waited, std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(held.worker_in.load()) << "no worker ever claimed the task";
  EXPECT_TRUE(wait_until([&] { return batch.holders() == 0; }));
}

}  // namespace
}  // namespace synthoseis
