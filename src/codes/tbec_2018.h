// TBEC-2018 (the Turkish Building Earthquake Code), the horizontal elastic
// design spectrum from the short-period and 1 s design spectral
// acceleration coefficients SDS and SD1 (in g) of the AFAD hazard map:
// the four branches of ASCE/SEI 7-16 11.4.6 with corner periods
// TA = 0.2 SD1/SDS, TB = SD1/SDS and a fixed long-period transition
// TL = 6 s. The code's vertical spectrum is not here: its formula could not
// be checked against the code's text.
//
// The numbers below were taken from secondary sources, not from the code's
// text; their clause is not confirmed, and TL is an option with the value
// given as its default.
#pragma once

#include <optional>

#include "codes/code_spectrum.h"

namespace synthoseis::codes {

inline constexpr std::string_view kTbecSpectrumClause =
    "TBEC-2018 horizontal elastic design spectrum (clause not confirmed against the standard's text)";
// Below TA = 0.2 SD1/SDS the spectrum rises straight from 0.4 SDS to SDS;
// SDS up to TB = SD1/SDS, SD1/T up to TL, SD1*TL/T^2 beyond.
inline constexpr StandardNumber kTbecTaFactor{0.2, kTbecSpectrumClause};
inline constexpr StandardNumber kTbecZeroPeriodRatio{0.4, kTbecSpectrumClause};
inline constexpr StandardNumber kTbecRiseRatio{0.6, kTbecSpectrumClause};
// The long-period transition period [s], the same everywhere.
inline constexpr StandardNumber kTbecTl{6.0, kTbecSpectrumClause};
// The design spectrum is 5 % damped, the damping the project's tbec-2018
// suite rule reads of TBEC-2018 2.5.
inline constexpr StandardNumber kTbecDamping{0.05, "TBEC-2018 2.5 (not confirmed against the standard's text)"};

struct TbecParameters {
  double SDS = 0, SD1 = 0;  // g
  std::optional<double> TL;  // s, in place of kTbecTl
};

// Values in g.
CodeResult tbec_2018_spectrum(const TbecParameters& parameters);

}  // namespace synthoseis::codes
