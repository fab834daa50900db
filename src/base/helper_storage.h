// Memory for the helper threads of a run: their own storage and the
// copies of the run's arrays they work in. A run sets aside everything it
// needs on one thread before it starts; helpers are given memory only
// while room stays free for the rest of the run, so that a run that
// completes on one thread completes on any number. When the system refuses
// a helper's memory, the run goes on with the helpers it could equip.
#pragma once

#include <cstddef>

namespace synthoseis {

// Address space kept free for the rest of the run while helpers are given
// memory: after its start a run needs little more than its report buffer,
// so this leaves a wide margin.
inline constexpr std::size_t kRoomForTheRun = std::size_t{8} << 20;

// What a helper allocation is for.
enum class HelperStorage {
  kRoomForTheRun,  // held while helpers are equipped, then given back
  kWorkspace,      // workspace number `index` of the shared response spectra
  kLaneResults,    // the lane results of thread `index` of a shared spectrum
  kMotionLane,     // the arrays of Phase 1's motion number `index` at once
  kTrialCopies,    // the trial motions of Phase 2's helper copies number `index`
};

// Asked before each helper allocation, for the tests; false refuses it as
// the system refuses memory. No hook: everything is asked of the system.
using HelperStorageHook = bool (*)(HelperStorage what, int index);
void set_helper_storage_hook(HelperStorageHook hook);

// Throws std::bad_alloc when the hook refuses the allocation.
void ask_for_helper_storage(HelperStorage what, int index);

// Room for the rest of the run, held unused while it lives (never touched,
// so it costs no memory); false when the system refuses it.
class HeldRoom {
 public:
  HeldRoom();
  ~HeldRoom();
  HeldRoom(const HeldRoom&) = delete;
  HeldRoom& operator=(const HeldRoom&) = delete;
  explicit operator bool() const { return block_ != nullptr; }

 private:
  void* block_ = nullptr;
};

}  // namespace synthoseis
