#include "spectrum/fast/spect_fast.h"

#include <immintrin.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "base/capacities.h"
#include "spectrum/response_spectrum.h"
#include "spectrum/fast/spect_fast_controls.h"
#include "spectrum/fast/spect_kernel.h"
#include "spectrum/fast/spect_sharing.h"
#include "spectrum/spect_oscillator.h"
#include "spectrum/fast/spect_threads.h"
#include "spectrum/fast/spect_workers.h"

namespace synthoseis {

namespace {

using spect_kernel::kMaxLaneWidth;
using spect_kernel::LanePeaks;
using spect_kernel::Record;
using spect_kernel::VectorJob;
using spect_kernel::VectorSource;

// Oscillators handled in one pass: every damping ratio at every period of
// the run. A call with more is worked through in passes of this size.
constexpr std::int32_t kOscillatorCapacity = MAX_DAMP_VALS * MAX_SPECT_PTS;
// Each group of equal sub-step counts is padded to whole vectors.
constexpr std::int32_t kLaneCapacity = kOscillatorCapacity * kMaxLaneWidth;

// Below this many vector sub-steps (some 50 microseconds of work) a call is
// done on the calling thread alone: a sleeping worker takes tens of
// microseconds to wake, and would join such a call too late to help.
constexpr double kSmallestSharedCost = 32768.0;

constexpr int kMaxThreads = SpectWorkers::kMaxThreads;
// The holder of a vector handed out whose thread has not yet put its
// number on it.
constexpr int kNobody = kMaxThreads;

// A thread of a call that has made no progress for this long has been
// stopped by the scheduler (another process has its core): the others
// take over its vectors rather than wait for it. One run of sub-steps
// takes a few microseconds; a time slice lost to another process takes
// milliseconds.
constexpr auto kStalled = std::chrono::microseconds(50);

// Exception flags of MXCSR: invalid, denormal operand, division by zero,
// overflow, underflow, precision.
constexpr unsigned kMxcsrFlags = 0x3Fu;

// Address space kept free for the rest of the run while helper threads are
// given memory: a run sets aside its arrays before its first spectrum, and
// afterwards needs little more than its report buffer, so this leaves a
// wide margin. The helpers thus take only memory the run can spare, and a
// run that completes on one thread completes on any number.
constexpr std::size_t kRoomForTheRun = std::size_t{8} << 20;

struct Oscillator {
  double xi;
  OscillatorSchedule schedule;
  std::int64_t tail_end;  // record step at which the free tail ends
  LanePeaks peaks;
};

using Kernel = void (*)(const VectorSource&, const Record&);

// Per vector, on a cache line of its own so that a thread asking after
// its vector never waits on another thread's writes: the thread working on
// it, and the thread whose results stand (-1 until one has finished it).
struct alignas(64) VectorState {
  std::atomic<std::int32_t> holder{0};
  std::atomic<std::int32_t> winner{0};
};

struct alignas(64) Progress {
  std::atomic<std::uint64_t> runs{0};
};

// Everything one call works on. A call shared between threads has a
// workspace of its own, which the threads of the call only read, apart
// from the per-vector bookkeeping and each thread's own lane results.
struct Workspace {
  Oscillator oscillators[kOscillatorCapacity];
  std::int32_t order[kOscillatorCapacity];
  std::int64_t tail_end[kLaneCapacity];
  std::int32_t lane_oscillator[kLaneCapacity];
  // The vectors of a pass, longest first, and the next one to be handed out.
  VectorJob vectors[kOscillatorCapacity];
  double vector_cost[kOscillatorCapacity];
  std::int32_t vector_count = 0;
  std::atomic<std::int32_t> next_vector{0};
  VectorState state[kOscillatorCapacity];
  std::atomic<std::int32_t> finished_count{0};
  // Exception flags raised by the threads whose results stand.
  std::atomic<unsigned> raised{0};
  // Workers still inside the call; the workspace is reused only at 0.
  std::atomic<int> holders{0};
  Progress progress[kMaxThreads + 1];
  // Each thread's lane results, by lane of the call.
  std::unique_ptr<LanePeaks[]> peaks[kMaxThreads];
  // A shared call's own copy of the record: a stopped worker may still
  // read it after the caller has gone on and changed its own.
  std::vector<double> record_copy;
  Record record{};
  Kernel kernel = nullptr;
  int lane_width = 1;
  bool shared = false;
  // Threads 0..equipped-1 have their lane results, and a shared call's
  // record has room.
  int equipped = 0;
};

// Set aside once for each thread that calls SPECT alone, on its first call.
// Memory refused here ends the run, as any the run itself needs.
Workspace& own_workspace() {
  thread_local std::unique_ptr<Workspace> space = [] {
    auto own = std::make_unique_for_overwrite<Workspace>();
    own->peaks[0] = std::make_unique_for_overwrite<LanePeaks[]>(kLaneCapacity);
    own->equipped = 1;
    return own;
  }();
  return *space;
}

// The workspaces of shared calls, and how sharing has gone. Never
// destroyed: a worker stopped inside a call may still hold a workspace
// while the process ends.
struct SharedWorkspaces {
  std::mutex mutex;
  std::vector<std::unique_ptr<Workspace>> spaces;
  SharingRecord record;
  // Threads the shared calls are equipped for: as many workspaces, each
  // with lane results for every thread, and the worker threads started.
  int equipped = 1;
  // Threads the shared calls may have: lowered for good at the first
  // memory or thread refused, so that later calls keep to the threads
  // already equipped instead of asking again.
  int limit = kMaxThreads;
};

SharedWorkspaces& shared_workspaces() {
  static auto* const workspaces = new SharedWorkspaces;
  return *workspaces;
}

std::atomic<SpectStorageHook> storage_hook{nullptr};

// The test hook's refusal stands for the system's.
void ask_for(SpectStorage what, int index) {
  const SpectStorageHook hook = storage_hook.load(std::memory_order_relaxed);
  if (hook != nullptr && !hook(what, index)) throw std::bad_alloc();
}

// Address space held unused while it lives (never touched, so it costs no
// memory); empty when the system refuses it.
class HeldRoom {
 public:
  explicit HeldRoom(std::size_t bytes) : bytes_(bytes) {
    try {
      ask_for(SpectStorage::kRoomForTheRun, 0);
    } catch (const std::bad_alloc&) {
      return;
    }
    void* block = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                         -1, 0);
    if (block != MAP_FAILED) block_ = block;
  }
  ~HeldRoom() {
    if (block_ != nullptr) ::munmap(block_, bytes_);
  }
  HeldRoom(const HeldRoom&) = delete;
  HeldRoom& operator=(const HeldRoom&) = delete;
  explicit operator bool() const { return block_ != nullptr; }

 private:
  std::size_t bytes_;
  void* block_ = nullptr;
};

// Gives a workspace what a call of `threads` threads needs: room for its
// own copy of the record, and lane results for each thread. Throws
// std::bad_alloc when refused, keeping what it had obtained.
void equip_workspace(Workspace& space, int threads) {
  if (space.record_copy.capacity() < static_cast<std::size_t>(MAX_ACC_PTS)) {
    space.record_copy.reserve(MAX_ACC_PTS);
  }
  for (int t = space.equipped; t < threads; ++t) {
    if (space.peaks[t]) continue;
    ask_for(SpectStorage::kLaneResults, t);
    space.peaks[t] = std::make_unique_for_overwrite<LanePeaks[]>(kLaneCapacity);
  }
  space.equipped = std::max(space.equipped, threads);
}

// A new workspace of the shared calls, equipped for `threads` threads.
// Throws std::bad_alloc when refused.
void add_workspace(SharedWorkspaces& pool, int threads) {
  ask_for(SpectStorage::kWorkspace, static_cast<int>(pool.spaces.size()));
  auto space = std::make_unique_for_overwrite<Workspace>();
  equip_workspace(*space, threads);
  pool.spaces.push_back(std::move(space));
}

// Equips the shared calls for up to `threads` threads, one thread at a
// time: a workspace more, lane results for the new thread in each
// workspace, then its worker thread. The first refusal ends it, and the
// shared calls keep for good to the threads equipped before it. All the
// while, room for the rest of the run is held, so that the helpers never
// take memory the run itself will need. Returns the threads equipped, at
// most `threads`.
int equip_threads(SharedWorkspaces& pool, int threads) {
  threads = std::min(threads, pool.limit);
  if (threads <= pool.equipped) return threads;
  const HeldRoom room(kRoomForTheRun);
  try {
    if (!room) throw std::bad_alloc();
    if (pool.spaces.capacity() < static_cast<std::size_t>(kMaxThreads + 1)) {
      pool.spaces.reserve(kMaxThreads + 1);
    }
    for (int n = pool.equipped + 1; n <= threads; ++n) {
      while (pool.spaces.size() < static_cast<std::size_t>(n)) add_workspace(pool, n);
      for (int s = 0; s < n; ++s) equip_workspace(*pool.spaces[s], n);
      if (SpectWorkers::instance().start(n) < n) {
        pool.limit = pool.equipped;
        break;
      }
      pool.equipped = n;
    }
  } catch (const std::bad_alloc&) {
    pool.limit = pool.equipped;
  }
  return std::min(threads, pool.equipped);
}

// A workspace no worker is inside, for a call of `threads` threads (no
// more than are equipped). Each stopped worker holds at most one, and the
// calls start fewer workers than there are equipped workspaces, so one is
// always free; only when something else has started more workers (a test
// of the workers themselves) may a new one be needed, and when that is
// refused the call goes alone (nullptr).
Workspace* free_workspace(SharedWorkspaces& pool, int threads) {
  for (const auto& space : pool.spaces) {
    if (space->equipped >= threads && space->holders.load(std::memory_order_acquire) == 0) {
      return space.get();
    }
  }
  const HeldRoom room(kRoomForTheRun);
  if (!room) return nullptr;
  try {
    add_workspace(pool, threads);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return pool.spaces.back().get();
}

struct PathKernel {
  Kernel kernel;
  int lane_width;
};

PathKernel path_kernel(SpectPath path) {
  switch (path) {
    case SpectPath::kAvx512:
      return {spect_kernel::integrate_vectors_avx512, 8};
    case SpectPath::kAvx2:
      return {spect_kernel::integrate_vectors_avx2, 4};
    default:
      return {spect_kernel::integrate_vectors_sse2, 2};
  }
}

SpectPath widest_path() {
  static const SpectPath widest = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return SpectPath::kAvx512;
    if (__builtin_cpu_supports("avx2")) return SpectPath::kAvx2;
    return SpectPath::kSse2;
  }();
  return widest;
}

// Threads for a sizeable call, chosen once for the process.
int available_processors() {
  static const int count = process_thread_count(kMaxThreads);
  return count;
}

std::atomic<SpectPath> forced_path{SpectPath::kAutomatic};
std::atomic<int> forced_threads{0};
std::atomic<SpectShareHook> share_hook{nullptr};

struct LaneValues {
  SdofCoefficients coefficients;
  double damping_factor;
  double stiffness_factor;
};

void fill_lane(double* rows, int lane_width, int lane, const LaneValues& o) {
  using namespace spect_kernel;
  const SdofCoefficients& c = o.coefficients;
  const double values[kFieldCount] = {
      c.A11, c.A12, c.A21, c.A22, c.B11, c.B12, c.B21, c.B22, o.damping_factor, o.stiffness_factor,
      0.0,   // displacement: at rest
      0.0,   // velocity
      0.0,   // peak displacement
      -1.0,  // no peak yet
      0.0};  // peak acceleration
  for (int f = 0; f < kFieldCount; ++f) rows[f * lane_width + lane] = values[f];
}

// Lays out the oscillators of one pass in vectors: equal sub-step counts
// together (they see the same ground acceleration at every sub-step),
// longest tail first within each, a group's last vector completed with
// copies of its first oscillator. The vectors are then queued longest
// first, so that the last ones taken are short. Their coefficients are
// computed by the thread that takes them.
void plan_vectors(Workspace& ws, std::int32_t count, int width) {
  for (std::int32_t o = 0; o < count; ++o) ws.order[o] = o;
  std::sort(ws.order, ws.order + count, [&ws](std::int32_t a, std::int32_t b) {
    const Oscillator& p = ws.oscillators[a];
    const Oscillator& q = ws.oscillators[b];
    if (p.schedule.N_SUB != q.schedule.N_SUB) return p.schedule.N_SUB < q.schedule.N_SUB;
    if (p.tail_end != q.tail_end) return p.tail_end > q.tail_end;
    return a < b;
  });

  ws.vector_count = 0;
  std::int32_t lane_base = 0;
  for (std::int32_t first = 0; first < count;) {
    const std::int32_t N_SUB = ws.oscillators[ws.order[first]].schedule.N_SUB;
    std::int32_t real = 1;
    while (real < width && first + real < count &&
           ws.oscillators[ws.order[first + real]].schedule.N_SUB == N_SUB) {
      ++real;
    }
    for (std::int32_t lane = 0; lane < width; ++lane) {
      const std::int32_t o = ws.order[first + (lane < real ? lane : 0)];
      ws.tail_end[lane_base + lane] = ws.oscillators[o].tail_end;
      ws.lane_oscillator[lane_base + lane] = lane < real ? o : -1;
    }
    ws.vectors[ws.vector_count] = VectorJob{0, N_SUB, real, lane_base, ws.tail_end + lane_base};
    ws.vector_cost[ws.vector_count] =
        static_cast<double>(ws.oscillators[ws.order[first]].tail_end) * N_SUB;
    ++ws.vector_count;
    lane_base += width;
    first += real;
  }

  // Longest first; the order among equals is that of the layout.
  for (std::int32_t a = 1; a < ws.vector_count; ++a) {
    const VectorJob job = ws.vectors[a];
    const double cost = ws.vector_cost[a];
    std::int32_t b = a;
    for (; b > 0 && ws.vector_cost[b - 1] < cost; --b) {
      ws.vectors[b] = ws.vectors[b - 1];
      ws.vector_cost[b] = ws.vector_cost[b - 1];
    }
    ws.vectors[b] = job;
    ws.vector_cost[b] = cost;
  }
  for (std::int32_t v = 0; v < ws.vector_count; ++v) {
    ws.vectors[v].index = v;
    ws.state[v].holder.store(kNobody, std::memory_order_relaxed);
    ws.state[v].winner.store(-1, std::memory_order_relaxed);
  }
  ws.next_vector.store(0, std::memory_order_relaxed);
  ws.finished_count.store(0, std::memory_order_relaxed);
  ws.raised.store(0, std::memory_order_relaxed);
}

// Writes a vector's rows: the coefficients of each real lane computed
// (with the scalar library functions), the lanes after them copies of
// lane 0.
void fill_rows(const Workspace& ws, const VectorJob& job, double* rows) {
  LaneValues first{};
  for (std::int32_t lane = 0; lane < ws.lane_width; ++lane) {
    if (lane < job.lane_count) {
      const Oscillator& oscillator = ws.oscillators[ws.lane_oscillator[job.lane_base + lane]];
      const double omega = oscillator.schedule.omega;
      LaneValues values;
      values.coefficients = COMPUTE_SDOF_COEFFICIENTS(oscillator.xi, omega, oscillator.schedule.h);
      values.damping_factor = 2.0 * oscillator.xi * omega;
      values.stiffness_factor = omega * omega;
      if (lane == 0) first = values;
      fill_lane(rows, ws.lane_width, lane, values);
    } else {
      fill_lane(rows, ws.lane_width, lane, first);
    }
  }
}

// One thread's part in a call.
struct ThreadShare {
  Workspace* ws;
  int thread;
  bool hook_called = false;
  unsigned published_flags = 0;  // flags already in the call's `raised`
  // While taking over: the holders found stopped, and the next vector to
  // look at.
  const bool* stalled = nullptr;
  std::int32_t scan = 0;
};

bool call_finished(const void* call) {
  const Workspace& ws = *static_cast<const Workspace*>(call);
  return ws.finished_count.load(std::memory_order_acquire) >= ws.vector_count;
}

// Hands out the next vector of the queue.
VectorJob* take_from_queue(void* context, double* rows) {
  ThreadShare& share = *static_cast<ThreadShare*>(context);
  Workspace& ws = *share.ws;
  const std::int32_t v = ws.next_vector.fetch_add(1, std::memory_order_relaxed);
  if (v >= ws.vector_count) return nullptr;
  ws.state[v].holder.store(share.thread, std::memory_order_relaxed);
  if (ws.shared && !share.hook_called) {
    share.hook_called = true;
    if (const SpectShareHook hook = share_hook.load(std::memory_order_relaxed)) {
      hook(share.thread, call_finished, &ws);
    }
  }
  fill_rows(ws, ws.vectors[v], rows);
  return &ws.vectors[v];
}

// Takes over the next unfinished vector whose holder is stopped.
VectorJob* take_over(void* context, double* rows) {
  ThreadShare& share = *static_cast<ThreadShare*>(context);
  Workspace& ws = *share.ws;
  for (; share.scan < ws.vector_count; ++share.scan) {
    const std::int32_t v = share.scan;
    if (ws.state[v].winner.load(std::memory_order_relaxed) >= 0) continue;
    std::int32_t holder = ws.state[v].holder.load(std::memory_order_relaxed);
    if (holder == share.thread || !share.stalled[holder]) continue;
    if (!ws.state[v].holder.compare_exchange_strong(holder, share.thread,
                                                    std::memory_order_relaxed)) {
      continue;
    }
    ++share.scan;
    fill_rows(ws, ws.vectors[v], rows);
    return &ws.vectors[v];
  }
  return nullptr;
}

bool still_wanted(void* context, const VectorJob& job) {
  const ThreadShare& share = *static_cast<const ThreadShare*>(context);
  const Workspace& ws = *share.ws;
  return ws.state[job.index].winner.load(std::memory_order_relaxed) < 0 &&
         ws.state[job.index].holder.load(std::memory_order_relaxed) == share.thread;
}

// The first thread to finish a vector has its results stand. Its flags go
// with them: every flag a thread has raised in the call comes from work
// on vectors that are finished in full by some thread, which raises it
// too, so the flags of the call are those of one thread doing it all.
void finish_vector(void* context, const VectorJob& job) {
  ThreadShare& share = *static_cast<ThreadShare*>(context);
  Workspace& ws = *share.ws;
  const unsigned flags = _mm_getcsr() & kMxcsrFlags;
  if ((flags & ~share.published_flags) != 0) {
    ws.raised.fetch_or(flags, std::memory_order_relaxed);
    share.published_flags |= flags;
  }
  std::int32_t none = -1;
  if (ws.state[job.index].winner.compare_exchange_strong(none, share.thread,
                                                         std::memory_order_acq_rel,
                                                         std::memory_order_relaxed)) {
    ws.finished_count.fetch_add(1, std::memory_order_release);
  }
}

VectorSource source_for(ThreadShare& share, VectorJob* (*next)(void*, double*)) {
  Workspace& ws = *share.ws;
  return VectorSource{next,          still_wanted,
                      finish_vector, &share,
                      ws.peaks[share.thread].get(), &ws.progress[share.thread].runs};
}

// After the queue is empty: watches that each thread still finishing a
// vector makes progress, and takes over the vectors of any that has made
// none for kStalled. The caller stays until every vector is finished. A
// worker leaves as soon as it has seen every such thread advance: a
// worker spinning beside a caller that is at work only slows it.
void finish_the_call(ThreadShare& share) {
  using Clock = std::chrono::steady_clock;
  Workspace& ws = *share.ws;
  const bool caller = share.thread == 0;
  bool watched[kMaxThreads + 1] = {};
  bool advanced[kMaxThreads + 1] = {};
  std::uint64_t seen[kMaxThreads + 1];
  Clock::time_point since[kMaxThreads + 1];
  bool stalled[kMaxThreads + 1];
  while (!call_finished(&ws)) {
    const Clock::time_point now = Clock::now();
    bool any_stalled = false;
    bool all_advancing = true;
    for (bool& s : stalled) s = false;
    for (std::int32_t v = 0; v < ws.vector_count; ++v) {
      if (ws.state[v].winner.load(std::memory_order_relaxed) >= 0) continue;
      const std::int32_t holder = ws.state[v].holder.load(std::memory_order_relaxed);
      if (holder == share.thread || stalled[holder]) continue;
      const std::uint64_t runs = ws.progress[holder].runs.load(std::memory_order_relaxed);
      if (!watched[holder]) {
        watched[holder] = true;
        seen[holder] = runs;
        since[holder] = now;
      } else if (runs != seen[holder]) {
        advanced[holder] = true;
        seen[holder] = runs;
        since[holder] = now;
      } else if (now - since[holder] >= kStalled) {
        stalled[holder] = true;
        any_stalled = true;
      }
      all_advancing = all_advancing && advanced[holder];
    }
    if (any_stalled) {
      share.stalled = stalled;
      share.scan = 0;
      ws.kernel(source_for(share, take_over), ws.record);
      continue;
    }
    if (!caller && all_advancing) return;
    for (int i = 0; i < 16; ++i) _mm_pause();
  }
}

// One thread's part: vectors from the queue until it is empty, then the
// rest of the call.
void share_call(void* context, int thread) {
  Workspace& ws = *static_cast<Workspace*>(context);
  ThreadShare share{&ws, thread};
  ws.kernel(source_for(share, take_from_queue), ws.record);
  finish_the_call(share);
}

// The time of the peak displacement, from its sub-step index, with the
// expression of the scalar integration: record step start plus sub-steps.
double peak_time(double step, std::int32_t N_SUB, double DT, double h) {
  if (step < 0.0) return 0.0;
  const auto index = static_cast<std::int64_t>(step);
  const std::int64_t k = index / N_SUB;
  const auto s = static_cast<std::int32_t>(index % N_SUB);
  return static_cast<double>(k) * DT + static_cast<double>(s + 1) * h;
}

int threads_for(double cost) {
  const int forced = forced_threads.load(std::memory_order_relaxed);
  if (forced > 0) return std::min(forced, SpectWorkers::kMaxThreads);
  return cost < kSmallestSharedCost ? 1 : available_processors();
}

}  // namespace

bool spect_path_available(SpectPath path) {
  switch (path) {
    case SpectPath::kAutomatic:
    case SpectPath::kSse2:
      return true;
    case SpectPath::kAvx2:
      return widest_path() == SpectPath::kAvx2 || widest_path() == SpectPath::kAvx512;
    case SpectPath::kAvx512:
      return widest_path() == SpectPath::kAvx512;
  }
  return false;
}

SpectPath spect_path_in_use() {
  const SpectPath forced = forced_path.load(std::memory_order_relaxed);
  return forced == SpectPath::kAutomatic ? widest_path() : forced;
}

bool force_spect_path(SpectPath path) {
  if (!spect_path_available(path)) return false;
  forced_path.store(path, std::memory_order_relaxed);
  return true;
}

void force_spect_threads(int threads) {
  forced_threads.store(threads < 0 ? 0 : threads, std::memory_order_relaxed);
}

int spect_threads_in_use() { return threads_for(kSmallestSharedCost); }

void set_spect_share_hook(SpectShareHook hook) {
  share_hook.store(hook, std::memory_order_relaxed);
}

void set_spect_storage_hook(SpectStorageHook hook) {
  SharedWorkspaces& pool = shared_workspaces();
  const std::lock_guard<std::mutex> lock(pool.mutex);
  storage_hook.store(hook, std::memory_order_relaxed);
  pool.limit = kMaxThreads;
}

int spect_threads_equipped() {
  SharedWorkspaces& pool = shared_workspaces();
  const std::lock_guard<std::mutex> lock(pool.mutex);
  return pool.equipped;
}

SpectWarning SPECT_FAST(std::int32_t leading_dimension, std::span<double> SV_SPECT,
                        std::span<double> TIME_MAX_SPECT, double& PFA_MAX, double& PFA_PERIOD,
                        std::span<const double> ACC, std::int32_t NUM_ACCG_PTS_SPECT, double DT,
                        std::span<const double> PERIODS, std::int32_t NUM_PERIODS_SPECT,
                        std::span<const double> DAMP_RATIOS, std::int32_t NDAMP) {
  // The stop and the empty-record warning exactly as the scalar routine
  // makes them.
  if (NUM_PERIODS_SPECT <= 10 || NUM_ACCG_PTS_SPECT <= 0) {
    return SPECT_REFERENCE(leading_dimension, SV_SPECT, TIME_MAX_SPECT, PFA_MAX, PFA_PERIOD, ACC,
                           NUM_ACCG_PTS_SPECT, DT, PERIODS, NUM_PERIODS_SPECT, DAMP_RATIOS, NDAMP);
  }
  PFA_MAX = 0.0;
  PFA_PERIOD = 0.0;
  if (NDAMP <= 0) return SpectWarning::kNone;

  const PathKernel path = path_kernel(spect_path_in_use());
  SharedWorkspaces& pool = shared_workspaces();
  std::unique_lock<std::mutex> pool_lock(pool.mutex, std::defer_lock);

  // Oscillators in the scalar routine's order: damping ratio outer,
  // period inner.
  const std::int64_t total = static_cast<std::int64_t>(NDAMP) * NUM_PERIODS_SPECT;
  for (std::int64_t pass_start = 0; pass_start < total; pass_start += kOscillatorCapacity) {
    const auto count =
        static_cast<std::int32_t>(std::min<std::int64_t>(kOscillatorCapacity, total - pass_start));

    // The oscillators are laid out in the calling thread's own workspace,
    // and copied to a shared one if the call turns out to be shared.
    Workspace& own = own_workspace();
    double cost = 0.0;
    for (std::int32_t o = 0; o < count; ++o) {
      const std::int64_t flat = pass_start + o;
      const auto i = static_cast<std::int32_t>(flat / NUM_PERIODS_SPECT);
      const auto j = static_cast<std::int32_t>(flat % NUM_PERIODS_SPECT);
      Oscillator& oscillator = own.oscillators[o];
      oscillator.xi = DAMP_RATIOS[i];
      oscillator.schedule = oscillator_schedule(PERIODS[j], DT);
      oscillator.tail_end =
          static_cast<std::int64_t>(NUM_ACCG_PTS_SPECT) + oscillator.schedule.N_FREE;
      cost += static_cast<double>(oscillator.tail_end) * oscillator.schedule.N_SUB;
    }
    const int vectors_at_least = (count + path.lane_width - 1) / path.lane_width;
    int threads = std::min(threads_for(cost / path.lane_width), vectors_at_least);

    // A shared call takes a workspace no stopped worker is still inside,
    // with the threads that could be equipped; while another caller has
    // the shared workspaces, this one goes alone.
    Workspace* space = nullptr;
    if (threads > 1) {
      if (!pool_lock.owns_lock()) pool_lock.try_lock();
      // A thread count forced by a test always shares.
      const bool forced = forced_threads.load(std::memory_order_relaxed) > 0;
      if (pool_lock.owns_lock() &&
          (forced || pool.record.sharing_pays(std::chrono::steady_clock::now()))) {
        threads = equip_threads(pool, threads);
        if (threads > 1) space = free_workspace(pool, threads);
      }
    }
    if (space == nullptr) {
      threads = 1;
      space = &own;
    }
    Workspace& ws = *space;
    ws.shared = threads > 1;
    if (ws.shared) {
      ws.record_copy.assign(ACC.data(), ACC.data() + NUM_ACCG_PTS_SPECT);
      ws.record = Record{ws.record_copy.data(), NUM_ACCG_PTS_SPECT, DT};
    } else {
      ws.record = Record{ACC.data(), NUM_ACCG_PTS_SPECT, DT};
    }
    ws.kernel = path.kernel;
    ws.lane_width = path.lane_width;

    if (&ws != &own) std::copy_n(own.oscillators, count, ws.oscillators);

    plan_vectors(ws, count, path.lane_width);
    if (ws.shared) {
      SpectWorkers::instance().run(threads, share_call, &ws, ws.holders);
      _mm_setcsr(_mm_getcsr() | ws.raised.load(std::memory_order_relaxed));
    } else {
      share_call(&ws, 0);
    }

    // Each vector's results from the thread that finished it first.
    double call_cost = 0.0;
    double worker_cost = 0.0;
    for (std::int32_t v = 0; v < ws.vector_count; ++v) {
      const VectorJob& vector = ws.vectors[v];
      const std::int32_t winner = ws.state[v].winner.load(std::memory_order_relaxed);
      call_cost += ws.vector_cost[v];
      if (winner != 0) worker_cost += ws.vector_cost[v];
      const LanePeaks* peaks = ws.peaks[winner].get();
      for (std::int32_t lane = 0; lane < vector.lane_count; ++lane) {
        const std::int32_t at = vector.lane_base + lane;
        ws.oscillators[ws.lane_oscillator[at]].peaks = peaks[at];
      }
    }
    if (ws.shared) pool.record.add_call(call_cost, worker_cost, std::chrono::steady_clock::now());

    for (std::int32_t o = 0; o < count; ++o) {
      const std::int64_t flat = pass_start + o;
      const auto i = static_cast<std::int32_t>(flat / NUM_PERIODS_SPECT);
      const auto j = static_cast<std::int32_t>(flat % NUM_PERIODS_SPECT);
      const Oscillator& oscillator = ws.oscillators[o];
      const OscillatorSchedule& schedule = oscillator.schedule;
      const std::size_t element =
          static_cast<std::size_t>(j) * static_cast<std::size_t>(leading_dimension) +
          static_cast<std::size_t>(i);
      // Pseudo-velocity: circular frequency times peak relative displacement.
      SV_SPECT[element] = schedule.omega * oscillator.peaks.displacement;
      TIME_MAX_SPECT[element] = peak_time(oscillator.peaks.step, schedule.N_SUB, DT, schedule.h);
      // Peak floor acceleration over the first damping ratio, in period
      // order, the earliest period winning a tie.
      if (i == 0 && oscillator.peaks.acceleration > PFA_MAX) {
        PFA_MAX = oscillator.peaks.acceleration;
        PFA_PERIOD = schedule.period;
      }
    }
  }
  return SpectWarning::kNone;
}

}  // namespace synthoseis
