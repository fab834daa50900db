// The fast response spectrum and its internal controls. SPECT_FAST has the
// signature and the results, bit for bit, of SPECT_REFERENCE; the program's
// SPECT is one or the other depending on the executable it is linked into.
// The controls below exist for the tests and benchmarks only: the program
// itself never calls them, and always runs on the widest instructions the
// processor has, on the threads spect_threads.h chooses.
#pragma once

#include <cstdint>
#include <span>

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
// (0: one per available processor).
void force_spect_threads(int threads);

// Threads the next sizeable call will use.
int spect_threads_in_use();

void SPECT_FAST(std::int32_t leading_dimension, std::span<double> SV_SPECT,
                std::span<double> TIME_MAX_SPECT, double& PFA_MAX, double& PFA_PERIOD,
                std::span<const double> ACC, std::int32_t NUM_ACCG_PTS_SPECT, double DT,
                std::span<const double> PERIODS, std::int32_t NUM_PERIODS_SPECT,
                std::span<const double> DAMP_RATIOS, std::int32_t NDAMP);

}  // namespace synthoseis
