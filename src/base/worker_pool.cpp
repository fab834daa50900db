#include "base/worker_pool.h"

#include <immintrin.h>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <new>
#include <system_error>
#include <thread>

namespace synthoseis {

namespace {

// Exception flags of MXCSR: invalid, denormal operand, division by zero,
// overflow, underflow, precision.
constexpr unsigned kMxcsrFlags = 0x3Fu;

// Pauses between two looks at the jobs while watching: some microseconds.
constexpr int kWatchPauses = 32;

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "a futex waits on the word of the atomic");

std::uint32_t* futex_word(std::atomic<std::uint32_t>& word) {
  return reinterpret_cast<std::uint32_t*>(&word);
}

// Sleeps while `word` still holds `expected` (returns at once otherwise).
void futex_wait(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
  ::syscall(SYS_futex, futex_word(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futex_wake(std::atomic<std::uint32_t>& word, int count) {
  ::syscall(SYS_futex, futex_word(word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

thread_local ThreadBudget* current_budget = nullptr;
thread_local int current_worker = -1;

}  // namespace

bool ThreadBudget::take() {
  int at_work = at_work_.load(std::memory_order_relaxed);
  while (at_work < threads_) {
    if (at_work_.compare_exchange_weak(at_work, at_work + 1, std::memory_order_relaxed)) {
      return true;
    }
  }
  return false;
}

ThreadBudget::~ThreadBudget() {
  while (inside_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
}

ThreadBudget* thread_budget() { return current_budget; }

BudgetScope::BudgetScope(ThreadBudget* budget) : before_(current_budget) {
  current_budget = budget;
}

BudgetScope::~BudgetScope() { current_budget = before_; }

WorkerPool& WorkerPool::instance() {
  static WorkerPool pool;
  return pool;
}

int WorkerPool::worker_index() { return current_worker; }

WorkerPool::~WorkerPool() {
  stopping_.store(true);
  board_.fetch_add(1);
  futex_wake(board_, kMaxThreads);
  for (std::thread& worker : workers_) worker.join();
}

void WorkerPool::start_workers(int count) {
  if (refused_) return;
  try {
    if (workers_.capacity() < static_cast<std::size_t>(kMaxThreads)) workers_.reserve(kMaxThreads);
    while (static_cast<int>(workers_.size()) < count) {
      const int index = static_cast<int>(workers_.size());
      workers_.emplace_back([this, index] { worker_main(index); });
      started_.store(static_cast<int>(workers_.size()));
    }
  } catch (const std::system_error&) {
    // The system lets no more threads start (a process limit, or no
    // memory for a stack): the jobs go on with the workers there are.
    refused_ = true;
  } catch (const std::bad_alloc&) {
    refused_ = true;  // no memory for the thread's start-up state
  }
}

int WorkerPool::start(int threads) {
  threads = std::clamp(threads, 1, kMaxThreads);
  if (started_.load() < threads - 1) {
    const std::lock_guard<std::mutex> lock(starting_);
    cpu_set_t mask;
    CPU_ZERO(&mask);
    processors_.store(::sched_getaffinity(0, sizeof(mask), &mask) == 0 ? CPU_COUNT(&mask) : 1);
    start_workers(threads - 1);
  }
  return std::min(threads, 1 + started_.load());
}

void WorkerPool::wait_a_moment() const {
  if (started_.load(std::memory_order_relaxed) < processors_.load(std::memory_order_relaxed)) {
    for (int i = 0; i < 16; ++i) _mm_pause();
  } else {
    std::this_thread::yield();
  }
}

int WorkerPool::take_job() {
  std::uint32_t taken = taken_.load();
  while (taken != ~std::uint32_t{0}) {
    const int j = std::countr_one(taken);
    if (taken_.compare_exchange_weak(taken, taken | (std::uint32_t{1} << j))) return j;
  }
  return -1;
}

// Wakes sleeping workers for a job that wants `wanted` of them, unless
// watching workers are enough.
void WorkerPool::wake(int wanted) {
  const int sleeping = sleeping_.load();
  if (sleeping == 0) return;
  const int missing = wanted - watching_.load();
  if (missing > 0) futex_wake(board_, std::min(missing, sleeping));
}

// Every access to a job's state, to its fields, to the masks and to the
// board is sequentially consistent: a worker reads the fields after the
// state, and a join that succeeds proves that the job they describe was
// still open; a worker that goes to sleep after a job opened finds the
// board raised and does not sleep.
void WorkerPool::run(int threads, Share share, void* context, std::atomic<int>& holders,
                     Work work) {
  threads = std::min(threads, kMaxThreads);
  if (threads > 1) threads = start(threads);
  const int j = threads > 1 ? take_job() : -1;
  if (j < 0) {
    share(context, 0);
    return;
  }
  Job& job = jobs_[j];
  job.share.store(share);
  job.context.store(context);
  job.holders.store(&holders);
  job.budget.store(current_budget);
  job.limit.store(threads - 1);
  job.control.store(_mm_getcsr() & ~kMxcsrFlags);
  job.slices.store(work == Work::kSlices);
  // A new generation, open, with no worker in it yet.
  const std::uint64_t generation = (job.state.load() >> kGenerationShift) + 1;
  job.state.store(generation << kGenerationShift);
  const std::uint32_t bit = std::uint32_t{1} << j;
  open_.fetch_or(bit);
  board_.fetch_add(1);
  wake(threads - 1);

  share(context, 0);

  // Closed: no worker joins any more; those that joined are counted as
  // holders, and in the run's budget, until they leave.
  open_.fetch_and(~bit);
  const std::uint64_t state = job.state.fetch_or(kClosed);
  const int joined = static_cast<int>(state & kJoinedMask);
  holders.fetch_add(joined);
  if (current_budget != nullptr) current_budget->joined(joined);
  taken_.fetch_and(~bit);
}

bool WorkerPool::help() {
  const unsigned saved = _mm_getcsr();
  bool watching = false;
  if (!join_a_job(watching, true)) return false;
  _mm_setcsr(saved);
  return true;
}

bool WorkerPool::join_a_job(bool& watching, bool slices_only) {
  std::uint32_t open = open_.load();
  while (open != 0) {
    // The open job with the most room for workers.
    int chosen = -1;
    int most_room = 0;
    std::uint64_t chosen_state = 0;
    for (std::uint32_t m = open; m != 0; m &= m - 1) {
      const int j = std::countr_zero(m);
      const std::uint64_t state = jobs_[j].state.load();
      if ((state & kClosed) != 0) continue;
      if (slices_only && !jobs_[j].slices.load()) continue;
      const int room = jobs_[j].limit.load() - static_cast<int>(state & kJoinedMask);
      if (room > most_room) {
        most_room = room;
        chosen = j;
        chosen_state = state;
      }
    }
    if (chosen < 0) return false;

    Job& job = jobs_[chosen];
    const Share share = job.share.load();
    void* const context = job.context.load();
    std::atomic<int>* const holders = job.holders.load();
    ThreadBudget* const budget = job.budget.load();
    const unsigned control = job.control.load();
    std::uint64_t expected = chosen_state;
    if (!job.state.compare_exchange_strong(expected, chosen_state + 1)) {
      open = open_.load();
      continue;
    }
    // Joined: until it leaves, the job's opener keeps what the job shares,
    // and its run keeps its budget.
    if (watching) {
      watching = false;
      watching_.fetch_sub(1);
    }
    if (budget != nullptr && !budget->take()) {
      // The run has all the threads it may have: leave its job to them,
      // giving the place back when no other worker has joined since.
      expected = chosen_state + 1;
      if (!job.state.compare_exchange_strong(expected, chosen_state)) {
        holders->fetch_sub(1, std::memory_order_release);
        budget->left();
      }
      open &= ~(std::uint32_t{1} << chosen);
      continue;
    }
    _mm_setcsr(control);
    {
      const BudgetScope scope(budget);
      share(context, static_cast<int>(chosen_state & kJoinedMask) + 1);
    }
    // The last touches of the job and of its run.
    if (budget != nullptr) budget->give_back();
    holders->fetch_sub(1, std::memory_order_release);
    if (budget != nullptr) budget->left();
    return true;
  }
  return false;
}

void WorkerPool::worker_main(int index) {
  using Clock = std::chrono::steady_clock;
  current_worker = index;
  Clock::time_point idle_since = Clock::now();
  bool watching = false;
  for (;;) {
    // The board is read before the stop: a stop posted after this read
    // moves the board on, so the sleep below returns at once instead of
    // waiting for a wake that came before it.
    const std::uint32_t seen = board_.load();
    if (stopping_.load()) break;
    if (join_a_job(watching, false)) {
      idle_since = Clock::now();
      continue;
    }
    if (awake_.load(std::memory_order_relaxed) > 0 &&
        started_.load(std::memory_order_relaxed) < processors_.load(std::memory_order_relaxed) &&
        Clock::now() - idle_since < kWatch) {
      if (!watching) {
        watching = true;
        watching_.fetch_add(1);
      }
      for (int i = 0; i < kWatchPauses; ++i) _mm_pause();
      continue;
    }
    if (watching) {
      watching = false;
      watching_.fetch_sub(1);
    }
    sleeping_.fetch_add(1);
    futex_wait(board_, seen);
    sleeping_.fetch_sub(1);
    idle_since = Clock::now();
  }
}

}  // namespace synthoseis
