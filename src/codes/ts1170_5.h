// TS 1170.5 (New Zealand), the elastic site spectrum from the four site
// parameters GNS publishes per location and site class (I to VII): the
// peak ground acceleration PGA and the short-period plateau Sa,s (in g),
// the corner periods Tc and Td (in s). It rises straight from PGA at T = 0
// to Sa,s at 0.1 s, holds Sa,s up to Tc, falls as Sa,s Tc/T up to Td and
// as Sa,s (Tc/T) (Td/T)^0.5 beyond.
//
// The shape and its numbers were taken from secondary sources, not from
// the standard's text: their clauses are not confirmed.
#pragma once

#include "codes/code_spectrum.h"

namespace synthoseis::codes {

inline constexpr std::string_view kNzSpectrumClause =
    "TS 1170.5 elastic site spectrum (clause not confirmed against the standard's text)";
// The end of the straight rise from PGA to Sa,s [s].
inline constexpr StandardNumber kNzRiseEnd{0.1, kNzSpectrumClause};
// The power of Td/T in the branch beyond Td.
inline constexpr StandardNumber kNzLongPeriodPower{0.5, kNzSpectrumClause};
// The site parameters, and the spectrum made of them, are 5 % damped.
inline constexpr StandardNumber kNzDamping{0.05, "TS 1170.5 (not confirmed against the standard's text)"};

struct NzParameters {
  double PGA = 0, Sas = 0;  // g
  double Tc = 0, Td = 0;    // s
};

// Values in g.
CodeResult ts1170_5_spectrum(const NzParameters& parameters);

}  // namespace synthoseis::codes
