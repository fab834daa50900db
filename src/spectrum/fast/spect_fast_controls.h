// Controls of the fast response spectrum for the tests and benchmarks only:
// the program itself never calls them. They choose the instruction path and
// the number of threads of the following SPECT_FAST calls.
#pragma once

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

// Forces the number of threads that share one call, the caller included
// (0: the count spect_threads.h chooses).
void force_spect_threads(int threads);

// Threads the next sizeable call will use.
int spect_threads_in_use();

}  // namespace synthoseis
