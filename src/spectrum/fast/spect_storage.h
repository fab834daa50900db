// The storage of the fast response spectrum: each thread's own workspace
// and lanes, and the workspaces of the calls shared between threads, with
// the threads those calls are equipped for.
#pragma once

#include "spectrum/fast/spect_workspace.h"

namespace synthoseis::spect_fast {

// The calling thread's own workspace, set aside on its first call; its
// results are the thread's own lanes. Memory refused here ends the run, as
// any the run itself needs.
Workspace& own_workspace();

// Where the calling thread writes the lanes of the vectors it works on as
// a helper of a shared call: a worker's were set aside when it was
// equipped, any other thread's are those of its own workspace. nullptr
// when the thread has none (a worker started by something else, or no
// memory for them), and then it leaves the call to the others.
LanePeaks* helper_lanes() noexcept;

// Equips the shared calls for up to `threads` threads, one thread at a
// time: a workspace more, the thread's lanes, then its worker thread. The
// first refusal ends it, and the shared calls keep for good to the
// threads equipped before it. All the while, room for the rest of the run
// is held, so that the helpers never take memory the run itself will
// need. Returns the threads equipped, at most `threads`.
int equip_threads(int threads);

// A workspace no worker is inside, taken for a shared call of up to
// `threads` threads (lowered to those equipped), or nullptr: while sharing
// does not pay (unless `forced`), when no second thread can be equipped,
// or when a new workspace is needed and refused. The call then goes alone.
Workspace* take_shared_workspace(int& threads, bool forced);

// Hands the workspace back after its call, with how much of the call's
// work (vector sub-steps) the workers finished first.
void give_back(Workspace& ws, double cost, double worker_cost);

// Threads the shared calls are equipped for so far, the caller included.
int threads_equipped();

// Forgets the refusals seen so far, so that later calls may equip more
// threads again.
void forget_refusals();

}  // namespace synthoseis::spect_fast
