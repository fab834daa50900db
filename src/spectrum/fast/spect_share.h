// One call of the fast response spectrum shared between threads: each
// thread takes vectors from the call's queue, the first to finish a vector
// has its results stand, and a thread that the scheduler has stopped has
// its vectors taken over by the others, so that no thread waits for it.
#pragma once

#include "spectrum/fast/spect_fast_controls.h"
#include "spectrum/fast/spect_workspace.h"

namespace synthoseis::spect_fast {

// One thread's part in the call in `workspace` (a share of the worker
// pool): vectors from the queue until it is empty, then the rest of the
// call. Thread 0, the caller, stays until every vector is finished; a
// helper leaves as soon as it sees every thread still at work advance.
void share_call(void* workspace, int thread);

// The hook each thread of a shared call calls after taking its first
// vector (for the tests).
void set_share_hook(SpectShareHook hook);

}  // namespace synthoseis::spect_fast
