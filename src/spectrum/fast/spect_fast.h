// The fast response spectrum. SPECT_FAST has the signature and the
// results, bit for bit, of SPECT_REFERENCE; it is the program's SPECT unless
// the reference routine is selected. It runs on the widest instructions the
// processor has, on the threads spect_threads.h chooses; spect_fast_controls.h holds the
// controls the tests and benchmarks use to choose otherwise.
#pragma once

#include <cstdint>
#include <span>

#include "spectrum/response_spectrum.h"

namespace synthoseis {

SpectWarning SPECT_FAST(std::int32_t leading_dimension, std::span<double> SV_SPECT,
                        std::span<double> TIME_MAX_SPECT, double& PFA_MAX, double& PFA_PERIOD,
                        std::span<const double> ACC, std::int32_t NUM_ACCG_PTS_SPECT, double DT,
                        std::span<const double> PERIODS, std::int32_t NUM_PERIODS_SPECT,
                        std::span<const double> DAMP_RATIOS, std::int32_t NDAMP);

// Sets aside the calling thread's own storage of the fast spectrum now
// rather than at its first call, so that a run short of memory fails
// before its report begins.
void reserve_spect_storage();

// Oscillators advanced together in one vector on the instruction path in
// use.
int spect_lane_width();

// Equips up to `threads` threads, the caller included, to share the
// spectra of a run: their storage and the worker threads, as far as the
// system allows (see spect_storage.h). Returns how many are equipped.
int equip_spect_threads(int threads);

}  // namespace synthoseis
