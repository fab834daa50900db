#include "spectrum/fast/spect_storage.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <new>

#include "base/helper_storage.h"
#include "base/sharing_record.h"

namespace synthoseis::spect_fast {

namespace {

// The workspaces of shared calls, how sharing has gone, and the workers'
// lanes. Never destroyed: a worker stopped inside a call may still hold a
// workspace while the process ends.
struct SharedWorkspaces {
  std::mutex mutex;
  std::vector<std::unique_ptr<Workspace>> spaces;
  SharingRecord record;
  // Threads the shared calls are equipped for: as many workspaces, lanes
  // for every worker among them, and the worker threads started.
  int equipped = 1;
  // Threads the shared calls may have: lowered for good at the first
  // memory or thread refused, so that later calls keep to the threads
  // already equipped instead of asking again.
  int limit = kMaxThreads;
  std::unique_ptr<LanePeaks[]> worker_lanes[kMaxThreads];
  std::atomic<LanePeaks*> worker_lane_pointers[kMaxThreads] = {};
};

SharedWorkspaces& shared_workspaces() {
  static auto* const workspaces = new SharedWorkspaces;
  return *workspaces;
}

// A new workspace of the shared calls. Throws std::bad_alloc when refused.
void add_workspace(SharedWorkspaces& pool) {
  ask_for_helper_storage(HelperStorage::kWorkspace, static_cast<int>(pool.spaces.size()));
  auto space = std::make_unique_for_overwrite<Workspace>();
  space->result_storage = std::make_unique_for_overwrite<LanePeaks[]>(kLaneCapacity);
  space->results = space->result_storage.get();
  space->record_copy.reserve(MAX_ACC_PTS);
  pool.spaces.push_back(std::move(space));
}

int equip_locked(SharedWorkspaces& pool, int threads) {
  threads = std::min(threads, pool.limit);
  if (threads <= pool.equipped) return threads;
  const HeldRoom room;
  try {
    if (!room) throw std::bad_alloc();
    if (pool.spaces.capacity() < static_cast<std::size_t>(kMaxThreads + 1)) {
      pool.spaces.reserve(kMaxThreads + 1);
    }
    for (int n = pool.equipped + 1; n <= threads; ++n) {
      while (pool.spaces.size() < static_cast<std::size_t>(n)) add_workspace(pool);
      // Thread n-1 of a call is worker n-2.
      const int worker = n - 2;
      if (!pool.worker_lanes[worker]) {
        ask_for_helper_storage(HelperStorage::kLaneResults, n - 1);
        pool.worker_lanes[worker] = std::make_unique_for_overwrite<LanePeaks[]>(kLaneCapacity);
        pool.worker_lane_pointers[worker].store(pool.worker_lanes[worker].get(),
                                                std::memory_order_release);
      }
      if (WorkerPool::instance().start(n) < n) {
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

}  // namespace

Workspace& own_workspace() {
  thread_local std::unique_ptr<Workspace> space = [] {
    auto own = std::make_unique_for_overwrite<Workspace>();
    own->result_storage = std::make_unique_for_overwrite<LanePeaks[]>(kLaneCapacity);
    own->results = own->result_storage.get();
    return own;
  }();
  return *space;
}

LanePeaks* helper_lanes() noexcept {
  const int worker = WorkerPool::worker_index();
  if (worker >= 0) {
    return worker < kMaxThreads
               ? shared_workspaces().worker_lane_pointers[worker].load(std::memory_order_acquire)
               : nullptr;
  }
  try {
    return own_workspace().results;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int equip_threads(int threads) {
  SharedWorkspaces& pool = shared_workspaces();
  const std::lock_guard<std::mutex> lock(pool.mutex);
  return equip_locked(pool, threads);
}

Workspace* take_shared_workspace(int& threads, bool forced) {
  SharedWorkspaces& pool = shared_workspaces();
  const std::lock_guard<std::mutex> lock(pool.mutex);
  if (!forced && !pool.record.sharing_pays(std::chrono::steady_clock::now())) return nullptr;
  threads = equip_locked(pool, threads);
  if (threads <= 1) return nullptr;
  for (const auto& space : pool.spaces) {
    if (!space->in_use && space->holders.load(std::memory_order_acquire) == 0) {
      space->in_use = true;
      return space.get();
    }
  }
  // Every workspace is in a call or held by a stopped worker.
  const HeldRoom room;
  if (!room) return nullptr;
  try {
    add_workspace(pool);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  pool.spaces.back()->in_use = true;
  return pool.spaces.back().get();
}

void give_back(Workspace& ws, double cost, double worker_cost) {
  SharedWorkspaces& pool = shared_workspaces();
  const std::lock_guard<std::mutex> lock(pool.mutex);
  pool.record.add_job(cost, worker_cost, std::chrono::steady_clock::now());
  ws.in_use = false;
}

int threads_equipped() {
  SharedWorkspaces& pool = shared_workspaces();
  const std::lock_guard<std::mutex> lock(pool.mutex);
  return pool.equipped;
}

void forget_refusals() {
  SharedWorkspaces& pool = shared_workspaces();
  const std::lock_guard<std::mutex> lock(pool.mutex);
  pool.limit = kMaxThreads;
}

}  // namespace synthoseis::spect_fast
