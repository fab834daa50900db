// A few independent tasks of a run (the trials of a period, the motions
// of Phase 1), shared between the run's thread and the workers that join.
// Each task writes only its own results; which thread computes it changes
// none of them. What a task raises or throws is kept with the task: the
// run's thread takes over its floating-point flags and rethrows its
// failure when it comes to use the task's results, in the order it uses
// them, so that a stop and its note are those of the run on one thread.
//
// A task is computed at least once, and possibly twice: the caller runs
// again, in a copy of its own, a task whose worker failed (the system may
// refuse a helper the memory it asks for) and, when the batch allows it, a
// task whose worker makes it wait far longer than the task takes (the
// scheduler has stopped that worker); whichever copy finishes first has
// its results stand. A task therefore writes its results where its copy
// says: copy 0 is a worker's, copy 1 the caller's.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>

#include "base/float_flags.h"

namespace synthoseis {

class TaskBatch;

// One computation of one task.
class TaskCopy {
 public:
  int task() const { return task_; }
  // 0: a worker's copy, 1: the caller's.
  int copy() const { return copy_; }
  // The task has read everything the caller may change once the batch is
  // done (TaskBatch::wait_for_inputs waits for this).
  void inputs_read();

 private:
  friend class TaskBatch;
  TaskCopy(std::atomic<int>* stage, int task, int copy) : stage_(stage), task_(task), copy_(copy) {}
  std::atomic<int>* stage_;  // the task's stage when this is its first copy, else nullptr
  int task_;
  int copy_;
};

class TaskBatch {
 public:
  static constexpr int kMaxTasks = 16;
  using Task = void (*)(void* context, TaskCopy& copy);

  TaskBatch() = default;
  TaskBatch(const TaskBatch&) = delete;
  TaskBatch& operator=(const TaskBatch&) = delete;

  // Runs task(context, ·) for tasks 0..count-1 on the calling thread and
  // on up to threads-1 workers, and returns once every task has been
  // computed once. With `take_over`, the caller computes again in its own
  // copy a task whose worker has not finished it long after the caller
  // would have; otherwise it waits for it. A batch is run again only when
  // no worker of its last run is inside it any more (holders() is 0); one
  // run with a single thread involves no worker at all.
  void run(Task task, void* context, int count, int threads, bool take_over);

  // Workers still inside the last run (a stopped worker may be, long after
  // its task was finished for it).
  int holders() const { return holders_.load(std::memory_order_acquire); }

  // The copy whose results stand for task k.
  int winner(int k) const { return winner_[k].load(std::memory_order_acquire); }

  // Raises task k's floating-point flags on the calling thread.
  void raise_flags(int k) const;
  // Rethrows task k's failure, if it had one.
  void rethrow_failure(int k) const;

  // Waits until every worker copy of the last run has read its inputs.
  void wait_for_inputs() const;

  // Tasks whose results are a worker's, in the last run.
  int done_by_workers() const;

 private:
  friend class TaskCopy;
  enum Stage : int { kFree, kReading, kRunning };

  struct Outcome {
    FloatFlags flags;
    std::exception_ptr failure;
  };

  static void share(void* batch, int thread);
  // Computes copy `copy` of task k (`stage`: the task's stage when this
  // is its first copy).
  void compute(int k, int copy, std::atomic<int>* stage);
  // Whether the worker computing task k has taken far longer than the
  // caller took for a task.
  bool overdue(int k) const;

  Task task_ = nullptr;
  void* context_ = nullptr;
  int count_ = 0;
  bool take_over_ = false;
  // The duration of a task as the caller computed it, for judging how long
  // a worker takes.
  std::atomic<std::int64_t> caller_nanoseconds_{0};

  std::atomic<int> holders_{0};
  std::atomic<int> stage_[kMaxTasks];
  std::atomic<int> winner_[kMaxTasks];
  std::atomic<bool> worker_failed_[kMaxTasks];
  std::atomic<std::int64_t> claimed_at_[kMaxTasks];
  Outcome outcomes_[kMaxTasks][2];
};

}  // namespace synthoseis
