// Controls of the fast response spectrum for the tests and benchmarks only:
// the program itself never calls them. They choose the instruction path and
// the number of threads of the following SPECT_FAST calls.
#pragma once

#include "base/helper_storage.h"

namespace synthoseis {

enum class SpectPath { kAutomatic, kSse2, kAvx2, kAvx512 };

// Whether the processor (and the operating system) can run the path.
bool spect_path_available(SpectPath path);

// The path the next call will take.
SpectPath spect_path_in_use();

// Forces the instruction path of the following calls (kAutomatic: the
// widest available). Returns false and changes nothing when the processor
// lacks that path.
bool force_spect_path(SpectPath path);

// Forces the number of threads that share one call, the caller included,
// whether or not sharing has been paying (0: the count spect_threads.h
// chooses, each call alone while sharing does not pay).
void force_spect_threads(int threads);

// Called by each thread of a call shared between threads, once per call,
// right after it has taken its first vector: its number (0: the calling
// thread) and a probe that tells whether every vector of the call is
// finished. A hook that waits stands for a thread the scheduler has
// stopped; the other threads must finish the call without it.
using SpectShareHook = void (*)(int thread, bool (*call_finished)(const void* call),
                                const void* call);
void set_spect_share_hook(SpectShareHook hook);

// What the threads of a shared call are given memory for, the first time
// a call is shared between that many: kRoomForTheRun (held while the
// threads are equipped, then given back), kWorkspace (workspace number
// `index` of the shared calls) and kLaneResults (the lanes of thread
// `index`).
using SpectStorage = HelperStorage;

// Asked before each such allocation; false refuses it as the system
// refuses memory. Setting a hook (or none) also forgets the refusals seen
// so far, so that the following calls may equip more threads again.
using SpectStorageHook = HelperStorageHook;
void set_spect_storage_hook(SpectStorageHook hook);

// Threads the shared calls are equipped for so far, the caller included.
int spect_threads_equipped();

}  // namespace synthoseis
