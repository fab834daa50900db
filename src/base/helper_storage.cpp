/*
 * Lets an optional hook refuse helper memory by exception, and reserves the run's spare room,
 * where refusal by hook or system leaves an empty object instead.
 */
#include "base/helper_storage.h"

#include <sys/mman.h>

#include <atomic>
#include <new>

namespace synthoseis {

namespace {

std::atomic<HelperStorageHook> storage_hook{nullptr};

}  // namespace

void set_helper_storage_hook(HelperStorageHook hook) {
  storage_hook.store(hook, std::memory_order_relaxed);
}

void ask_for_helper_storage(HelperStorage what, int index) {
  const HelperStorageHook hook = storage_hook.load(std::memory_order_relaxed);
  if (hook != nullptr && !hook(what, index)) throw std::bad_alloc();
}

HeldRoom::HeldRoom() {
  try {
    ask_for_helper_storage(HelperStorage::kRoomForTheRun, 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  void* block = ::mmap(nullptr, kRoomForTheRun, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap signals failure with MAP_FAILED, not null; stored unchecked, it would make a refused room
  // test true.
  if (block != MAP_FAILED) block_ = block;
}

HeldRoom::~HeldRoom() {
  if (block_ != nullptr) ::munmap(block_, kRoomForTheRun);
}

}  // namespace synthoseis
