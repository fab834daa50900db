// Storage capacities of the run. Every array of the run is set aside once
// with these sizes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace synthoseis {

inline constexpr std::int32_t MAX_ACC_PTS = 100001;        // samples of one time history
inline constexpr std::int32_t MAX_SPECT_PTS = 501;         // periods of a response spectrum
inline constexpr std::int32_t MAX_FREQ_PTS = 30000;        // synthesis frequencies (arrays hold one more)
inline constexpr std::int32_t MAX_USER_TARG_PTS = 500;     // target points in the deck
inline constexpr std::int32_t MAX_DENSE_TARG_PTS = 500;    // points of the working target spectrum
inline constexpr std::int32_t MAX_DAMP_VALS = 5;           // damping ratios
inline constexpr std::int32_t MAX_WAVELET_PTS = 120001;    // samples of a corrective wavelet
inline constexpr std::int32_t N_TABLE_PTS = 200;           // rows of every spectrum table

// Elements of a response spectrum at every damping ratio, and of an array
// over the synthesis frequencies.
inline constexpr std::size_t kSpectrumCells =
    static_cast<std::size_t>(MAX_DAMP_VALS) * MAX_SPECT_PTS;
inline constexpr std::size_t kGridPoints = static_cast<std::size_t>(MAX_FREQ_PTS) + 1;

}  // namespace synthoseis
