// ASCE/SEI 7-16, the design response spectrum of 11.4.6 from the design
// spectral acceleration parameters SDS and SD1 (in g) and the long-period
// transition period TL, and the risk-targeted MCER spectrum, 1.5 times it.
#pragma once

#include "codes/code_spectrum.h"

namespace synthoseis::codes {

// T0 = 0.2 * SD1 / SDS; below T0, Sa = SDS * (0.4 + 0.6 * T / T0) (item 1 of
// 11.4.6; items 2 to 4 give SDS up to TS = SD1/SDS, SD1/T up to TL and
// SD1*TL/T^2 beyond).
inline constexpr StandardNumber kAsceT0Factor{0.2, "ASCE/SEI 7-16 11.4.6"};
inline constexpr StandardNumber kAsceZeroPeriodRatio{0.4, "ASCE/SEI 7-16 11.4.6(1)"};
inline constexpr StandardNumber kAsceRiseRatio{0.6, "ASCE/SEI 7-16 11.4.6(1)"};
// The MCER spectrum is the design spectrum times 1.5 (SMS = 1.5 * SDS and
// SM1 = 1.5 * SD1, the inverse of SDS = 2/3 * SMS of 11.4.5).
inline constexpr StandardNumber kAsceMceFactor{1.5, "ASCE/SEI 7-16 11.4.7; 11.4.5"};
// The mapped parameters, and the spectra built on them, are 5 % damped.
inline constexpr StandardNumber kAsceDamping{0.05, "ASCE/SEI 7-16 11.4.2"};

struct Asce7Parameters {
  double SDS = 0, SD1 = 0;  // g
  double TL = 0;            // s
  bool mce = false;         // the MCER spectrum instead of the design spectrum
};

// Values in g.
CodeResult asce7_16_spectrum(const Asce7Parameters& parameters);

}  // namespace synthoseis::codes
