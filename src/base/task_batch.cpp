#include "base/task_batch.h"

#include <algorithm>
#include <chrono>

#include "base/worker_pool.h"

namespace synthoseis {

namespace {

std::int64_t now_nanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A worker is overdue once it has taken twice as long as the caller took
// for a task, and this much more: the wake-up of a sleeping worker, a
// moment of contention.
constexpr std::int64_t kOverdueMargin = 50'000;

}  // namespace

void TaskCopy::inputs_read() {
  if (stage_ == nullptr) return;
  stage_->store(TaskBatch::kRunning, std::memory_order_release);
  stage_ = nullptr;
}

void TaskBatch::run(Task task, void* context, int count, int threads, bool take_over) {
  count = std::clamp(count, 0, kMaxTasks);
  task_ = task;
  context_ = context;
  count_ = count;
  take_over_ = take_over;
  for (int k = 0; k < count; ++k) {
    stage_[k].store(kFree, std::memory_order_relaxed);
    winner_[k].store(-1, std::memory_order_relaxed);
    worker_failed_[k].store(false, std::memory_order_relaxed);
    claimed_at_[k].store(0, std::memory_order_relaxed);
    outcomes_[k][0] = Outcome{};
    outcomes_[k][1] = Outcome{};
  }
  WorkerPool::instance().run(std::min(threads, count), share, this, holders_);
}

void TaskBatch::compute(int k, int copy, std::atomic<int>* stage) {
  const std::int64_t start = copy == 1 ? now_nanoseconds() : 0;
  Outcome outcome;
  {
    const SeparateFlags separate;
    TaskCopy task_copy(stage, k, copy);
    try {
      task_(context_, task_copy);
    } catch (...) {
      outcome.failure = std::current_exception();
    }
    task_copy.inputs_read();
    outcome.flags = separate.flags();
  }
  // A worker's failure may be its own (memory refused to it): the caller
  // computes the task again, and its outcome, failure or not, stands.
  if (copy == 0 && outcome.failure) {
    worker_failed_[k].store(true, std::memory_order_release);
    return;
  }
  outcomes_[k][copy] = std::move(outcome);
  int none = -1;
  if (winner_[k].compare_exchange_strong(none, copy, std::memory_order_acq_rel) && copy == 1) {
    caller_nanoseconds_.store(now_nanoseconds() - start, std::memory_order_relaxed);
  }
}

bool TaskBatch::overdue(int k) const {
  const std::int64_t claimed = claimed_at_[k].load(std::memory_order_relaxed);
  const std::int64_t own = caller_nanoseconds_.load(std::memory_order_relaxed);
  if (claimed == 0 || own == 0) return false;
  return now_nanoseconds() - claimed > 2 * own + kOverdueMargin;
}

void TaskBatch::share(void* batch, int thread) {
  TaskBatch& b = *static_cast<TaskBatch*>(batch);
  const bool caller = thread == 0;
  for (int k = 0; k < b.count_; ++k) {
    int free = kFree;
    if (!b.stage_[k].compare_exchange_strong(free, kReading, std::memory_order_acq_rel)) continue;
    if (!caller) b.claimed_at_[k].store(now_nanoseconds(), std::memory_order_relaxed);
    b.compute(k, caller ? 1 : 0, &b.stage_[k]);
  }
  if (!caller) return;

  // The caller stays until every task stands, helping with the work the
  // workers' tasks share out meanwhile.
  for (int k = 0; k < b.count_; ++k) {
    while (b.winner_[k].load(std::memory_order_acquire) < 0) {
      if (b.worker_failed_[k].load(std::memory_order_acquire) || (b.take_over_ && b.overdue(k))) {
        b.compute(k, 1, nullptr);
        continue;
      }
      if (!WorkerPool::instance().help()) WorkerPool::instance().wait_a_moment();
    }
  }
}

void TaskBatch::raise_flags(int k) const { raise_float_flags(outcomes_[k][winner(k)].flags); }

void TaskBatch::rethrow_failure(int k) const {
  const Outcome& outcome = outcomes_[k][winner(k)];
  if (outcome.failure) std::rethrow_exception(outcome.failure);
}

void TaskBatch::wait_for_inputs() const {
  for (int k = 0; k < count_; ++k) {
    while (stage_[k].load(std::memory_order_acquire) == kReading) {
      WorkerPool::instance().wait_a_moment();
    }
  }
}

int TaskBatch::done_by_workers() const {
  int done = 0;
  for (int k = 0; k < count_; ++k) done += winner(k) == 0 ? 1 : 0;
  return done;
}

}  // namespace synthoseis
