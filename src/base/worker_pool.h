// The worker threads of the process, shared by every run in it. A thread
// with work that others can share opens a job; idle workers join it while
// it is open. Several jobs may be open at once (the run's own thread and a
// worker that is itself computing a trial each open one), and a worker
// joins the open job that has the fewest workers for what it asked for.
//
// A worker never holds up the thread that opened the job: that thread
// works through its own share from the start, a worker joins only while
// the job is open, and run() returns as soon as the opener's share is
// done, without waiting for the workers that joined. A worker that the
// scheduler stopped may still be inside the job afterwards; it counts
// itself in the job's `holders` until it leaves, so that the opener keeps
// the data it shares untouched until then.
//
// While a run is in its trial loop it keeps the workers awake: an idle
// worker then watches for the next job for a short while (kWatch) before
// it sleeps, so that the short jobs of a run find it ready instead of
// paying a wake-up each. Outside a trial loop, once the watch has passed,
// and whenever the pool has more threads than the process has processors
// (a watching worker would take the processor of one at work), idle
// workers sleep: an idle or busy machine loses no time to them.
//
// Each worker starts a job with the opener's floating-point control
// settings and clear exception flags; handing its flags back is the job's
// business, since only the job knows which of its work counts.
//
// When the system refuses a thread (a process limit, or no memory for its
// stack), the jobs go on with the workers already started, and no other
// worker is started afterwards: asking again at every job would only fail
// again.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace synthoseis {

// How many threads may work for one run at once, its own thread included.
// A worker takes one while it works for the run and gives it back after;
// a job of the run takes no worker beyond it. The budget also counts the
// workers inside the run's jobs, and outlives them: it is let go only once
// the last has left (one the scheduler stopped may leave long after its
// work was done for it).
class ThreadBudget {
 public:
  explicit ThreadBudget(int threads) : threads_(threads < 1 ? 1 : threads) {}
  ~ThreadBudget();
  ThreadBudget(const ThreadBudget&) = delete;
  ThreadBudget& operator=(const ThreadBudget&) = delete;

  int threads() const { return threads_; }
  // Threads the run may still put to work, as far as it can be told now.
  int idle() const { return threads_ - at_work_.load(std::memory_order_relaxed); }
  // One more thread at work for the run, when the budget has room for it.
  bool take();
  void give_back() { at_work_.fetch_sub(1, std::memory_order_relaxed); }

 private:
  friend class WorkerPool;
  // Workers that joined a job of the run (counted when it closes) and that
  // have left it.
  void joined(int workers) { inside_.fetch_add(workers, std::memory_order_acq_rel); }
  void left() { inside_.fetch_sub(1, std::memory_order_acq_rel); }

  int threads_;
  std::atomic<int> at_work_{1};
  std::atomic<int> inside_{0};
};

// The budget of the run the calling thread works for; nullptr outside a
// run (a job opened then takes as many workers as it asks for).
ThreadBudget* thread_budget();

// Makes `budget` the calling thread's while it lives.
class BudgetScope {
 public:
  explicit BudgetScope(ThreadBudget* budget);
  ~BudgetScope();
  BudgetScope(const BudgetScope&) = delete;
  BudgetScope& operator=(const BudgetScope&) = delete;

 private:
  ThreadBudget* before_;
};

class WorkerPool {
 public:
  // Threads that may share one job, its opener included.
  static constexpr int kMaxThreads = 16;
  // How long an idle worker watches for the next job of a run in its
  // trial loop before it sleeps.
  static constexpr auto kWatch = std::chrono::milliseconds(2);

  using Share = void (*)(void* context, int thread);

  // What a job shares out: whole tasks, or the slices of one call (short
  // pieces, which a thread waiting for its tasks may help with).
  enum class Work { kTasks, kSlices };

  static WorkerPool& instance();

  // Starts workers until `threads` threads, the caller included, can share
  // a job, unless the system has refused a thread before. Returns how many
  // can: at least 1, at most `threads` (and kMaxThreads).
  int start(int threads);

  // Runs share(context, 0) on the calling thread and share(context, t) on
  // each worker t (1..threads-1) that joins before the caller's share
  // returns, each taking a thread of the caller's budget while it works.
  // `holders` is raised by the number of workers that joined, and each
  // lowers it by one when its share returns; it is 0 again once no worker
  // is inside the job. With one thread, when the system refuses to start
  // threads, or while every job of the pool is taken, the calling thread
  // runs share(context, 0) alone.
  void run(int threads, Share share, void* context, std::atomic<int>& holders,
           Work work = Work::kTasks);

  // Joins an open job of slices with room, if there is one, and works in
  // it, as a worker would; the calling thread's floating-point control and
  // flags are as they were afterwards. False when there was none.
  bool help();

  // The calling thread's number among the workers (0, 1, ...), or -1 for
  // a thread that is not one of them.
  static int worker_index();

  // A moment's wait in a loop that waits for other threads: a few pauses
  // while every thread of the pool has a processor of its own, else the
  // processor given up to the thread that is waited for.
  void wait_a_moment() const;

  // While one lives, idle workers watch for work before they sleep: a run
  // holds one through its trial loops.
  class Awake {
   public:
    Awake() { instance().awake_.fetch_add(1, std::memory_order_relaxed); }
    ~Awake() { instance().awake_.fetch_sub(1, std::memory_order_relaxed); }
    Awake(const Awake&) = delete;
    Awake& operator=(const Awake&) = delete;
  };

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

 private:
  // Jobs open at once, at most (one bit each in a 32-bit mask).
  static constexpr int kJobs = 32;
  static constexpr std::uint64_t kClosed = std::uint64_t{1} << 31;
  static constexpr std::uint64_t kJoinedMask = kClosed - 1;
  static constexpr int kGenerationShift = 32;

  // A job: its generation (high 32 bits), whether it is closed to new
  // workers, and how many workers joined it (low bits); and what it asks
  // of a worker, written while it is closed and read by a worker before
  // it joins: a worker that reads the next generation's values finds this
  // one closed and does not join it.
  struct alignas(64) Job {
    std::atomic<std::uint64_t> state{kClosed};
    std::atomic<Share> share{nullptr};
    std::atomic<void*> context{nullptr};
    std::atomic<std::atomic<int>*> holders{nullptr};
    std::atomic<ThreadBudget*> budget{nullptr};
    std::atomic<int> limit{0};         // workers the job takes at most
    std::atomic<unsigned> control{0};  // the opener's MXCSR with its flags cleared
    std::atomic<bool> slices{false};
  };

  WorkerPool() = default;
  void start_workers(int count);
  void worker_main(int index);
  // Joins an open job with room and runs its share; false when there is none.
  bool join_a_job(bool& watching, bool slices_only);
  int take_job();
  void wake(int wanted);

  std::mutex starting_;  // guards workers_ and refused_
  std::vector<std::thread> workers_;
  std::atomic<int> started_{0};
  // The processors of the process's affinity mask when workers were last
  // started.
  std::atomic<int> processors_{1};
  bool refused_ = false;  // the system has refused a worker thread

  Job jobs_[kJobs];
  std::atomic<std::uint32_t> taken_{0};  // bit j: job j belongs to an opener
  std::atomic<std::uint32_t> open_{0};   // bit j: job j is open
  // Raised whenever a job opens; sleeping workers wait on it.
  std::atomic<std::uint32_t> board_{0};
  std::atomic<int> sleeping_{0};
  std::atomic<int> watching_{0};
  std::atomic<int> awake_{0};
  std::atomic<bool> stopping_{false};
};

}  // namespace synthoseis
