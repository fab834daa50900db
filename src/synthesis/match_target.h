// What every motion of both phases is made to match: a record of
// N_PTS_SIGNAL samples at DT_SIGNAL scaled to PGA_TARGET (with T_RMS, the
// period of the content's RMS frequency, as the window of that scaling),
// whose pseudo-velocity spectrum is compared with SV_TARGET_SPECT at
// PERIODS_SPECT for the primary damping ratio DAMP_RATIOS(1).
#pragma once

#include <cstdint>
#include <span>

namespace synthoseis {

struct MatchTarget {
  std::int32_t N_PTS_SIGNAL = 0;
  double DT_SIGNAL = 0, PGA_TARGET = 0, T_RMS = 0;
  std::int32_t N_PERIODS_SPECT = 0;
  std::span<const double> PERIODS_SPECT, SV_TARGET_SPECT, DAMP_RATIOS;
};

}  // namespace synthoseis
