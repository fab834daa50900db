/*
 * Turns four given site parameters into a spectrum of four branches, with no table lookup: PGA and
 * Sa,s set the levels, Tc and Td the corners. The checks run in the order of the periods, since
 * each corner is compared with the one before it. The damping is a constant, not an input.
 */
#include "codes/ts1170_5.h"

#include <cmath>
#include <limits>

namespace synthoseis::codes {

CodeResult ts1170_5_spectrum(const NzParameters& p) {
  if (!finite_positive(p.PGA)) return refusal("pga", "PGA must be above 0 g, not " + number_text(p.PGA));
  if (!finite_positive(p.Sas)) return refusal("sas", "Sa,s must be above 0 g, not " + number_text(p.Sas));
  const double rise_end = kNzRiseEnd.value;
  // Tc equal to the end of the rise is refused, so the plateau has a length; the negated form with
  // isfinite also catches NaN.
  if (!(std::isfinite(p.Tc) && p.Tc > rise_end)) {
    return refusal("tc", "Tc must be above " + number_text(rise_end) + " s, where the rise to Sa,s ends, not " +
                             number_text(p.Tc) + " s");
  }
  if (!(std::isfinite(p.Td) && p.Td > p.Tc)) {
    return refusal("td", "Td must be above Tc = " + number_text(p.Tc) + " s, not " + number_text(p.Td) + " s");
  }
  const std::string clause(kNzSpectrumClause);

  CodeSpectrum s;
  s.name = "TS 1170.5 elastic site spectrum";
  s.damping = kNzDamping.value;
  s.zero_period = p.PGA;
  s.zero_period_symbol = "PGA";
  // Sa,s (Tc/T) (Td/T)^0.5 is the power Sa,s Tc Td^0.5 T^-1.5.
  const double power = kNzLongPeriodPower.value;
  // For Sa,s = 1, Tc = 0.5 and Td = 2, the third branch falls to 0.5/2 = 0.25 at Td. The last has
  // the coefficient 0.5 * 2^0.5 = 0.707 and the exponent -1.5, which gives 0.25 there too. It runs
  // on without an upper end.
  s.branches = {
      {Branch::Form::straight, 0, rise_end, p.PGA, (p.Sas - p.PGA) / rise_end, clause + ": PGA + (Sa,s - PGA) T/0.1"},
      {Branch::Form::power, rise_end, p.Tc, p.Sas, 0, clause + ": Sa,s"},
      {Branch::Form::power, p.Tc, p.Td, p.Sas * p.Tc, -1, clause + ": Sa,s Tc/T"},
      {Branch::Form::power, p.Td, std::numeric_limits<double>::infinity(), p.Sas * p.Tc * std::pow(p.Td, power),
       -1 - power, clause + ": Sa,s (Tc/T) (Td/T)^0.5"},
  };
  s.corner_periods = {rise_end, p.Tc, p.Td};
  s.numbers = {{"PGA", p.PGA, "g", "given"},
               {"Sa,s", p.Sas, "g", "given"},
               {"Tc", p.Tc, "s", "given"},
               {"Td", p.Td, "s", "given"},
               {"end of rise", rise_end, "s", clause},
               {"power of Td/T", power, "-", clause},
               {"damping", kNzDamping.value, "-", std::string(kNzDamping.clause)}};
  return {s, "", ""};
}

}  // namespace synthoseis::codes
