// Corrective wavelets: Hann-tapered sine bursts tuned to one period, their
// placement in a record and the parabolic choice of the next amplitude.
#pragma once

#include <cstdint>
#include <span>

namespace synthoseis {

// w(j) = amplitude * 0.5 (1 - cos(2 pi j DT / D)) sin(j DT 2 pi F), j = 0..M,
// M = nint(D / DT). Invalid (and nothing written) when DT <= 0, D <= 0 or
// M > 120000.
void GENERATE_WAVELET(double DT, double D, double F, std::span<double> WAVELET,
                      std::int32_t& NW, bool& valid, double amplitude = 1.0);

// Time of the sample of smallest |a| within +-W of the time TPEAK.
double LOCATE_WAVELET_TIME(std::span<const double> ACC, std::int32_t N, double DT, double TPEAK,
                           double W);

// Adds amplitude * w centred on the sample at `position` (moved to start at
// sample 1 when it would begin before the record; cut at the record's end).
void ADD_WAVELET(std::span<double> ACC, std::int32_t N, double DT, std::span<const double> WAVELET,
                 std::int32_t NW, double position, double amplitude);

// Vertex of the parabola through the trials at +1.25, -1.25 and 0,
// clamped to [-1.5, 1.5].
double PARABOLIC_STEP(double E_PLUS, double E_MINUS, double E_ZERO);

}  // namespace synthoseis
