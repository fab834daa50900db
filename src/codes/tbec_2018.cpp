/*
 * Turns SDS and SD1 into a four-branch design spectrum with a fixed damping. The two coefficients
 * and TL are checked first, because the corner periods TA and TB come from dividing SD1 by SDS.
 * The branches and the list of numbers are then filled from those values.
 */
#include "codes/tbec_2018.h"

#include <limits>

namespace synthoseis::codes {

CodeResult tbec_2018_spectrum(const TbecParameters& p) {
  if (!finite_positive(p.SDS)) return refusal("sds", "SDS must be above 0 g, not " + number_text(p.SDS));
  if (!finite_positive(p.SD1)) return refusal("sd1", "SD1 must be above 0 g, not " + number_text(p.SD1));
  const double TL = p.TL.value_or(kTbecTl.value);
  if (!finite_positive(TL)) return refusal("tl", "TL must be above 0 s, not " + number_text(TL));
  const double TA = kTbecTaFactor.value * p.SD1 / p.SDS;
  const double TB = p.SD1 / p.SDS;
  // TL equal to TB is accepted and leaves the SD1/T branch with no length. The default TL can be
  // refused as well, when SD1 is more than six times SDS.
  if (TL < TB) {
    return refusal("tl", "TL = " + number_text(TL) + " s is below TB = SD1/SDS = " + number_text(TB) +
                             " s: the spectrum would fall before it leaves its plateau");
  }
  const std::string clause(kTbecSpectrumClause);

  CodeSpectrum s;
  s.name = "TBEC-2018 horizontal elastic design spectrum";
  s.damping = kTbecDamping.value;
  s.zero_period = kTbecZeroPeriodRatio.value * p.SDS;
  s.zero_period_symbol = "0.4*SDS";
  // The start and rise ratios must add up to 1 for the rise to meet the plateau. For SDS = 1 and
  // SD1 = 0.4, TA is 0.08 s and the slope 7.5, so 0.4 + 7.5 * 0.08 = 1. The last branch has no
  // upper end.
  s.branches = {
      {Branch::Form::straight, 0, TA, s.zero_period, kTbecRiseRatio.value * p.SDS / TA, clause + ": (0.4 + 0.6 T/TA) SDS"},
      {Branch::Form::power, TA, TB, p.SDS, 0, clause + ": SDS"},
      {Branch::Form::power, TB, TL, p.SD1, -1, clause + ": SD1/T"},
      {Branch::Form::power, TL, std::numeric_limits<double>::infinity(), p.SD1 * TL, -2, clause + ": SD1 TL/T^2"},
  };
  s.corner_periods = {TA, TB, TL};
  s.numbers = {{"SDS", p.SDS, "g", "given"},
               {"SD1", p.SD1, "g", "given"},
               {"TL", TL, "s", p.TL ? "given" : clause},
               {"TA", TA, "s", clause + ": TA = 0.2 SD1/SDS"},
               {"TB", TB, "s", clause + ": TB = SD1/SDS"},
               {"Sa(0)/SDS", kTbecZeroPeriodRatio.value, "-", clause},
               {"rise/SDS", kTbecRiseRatio.value, "-", clause},
               {"damping", kTbecDamping.value, "-", std::string(kTbecDamping.clause)}};
  return {s, "", ""};
}

}  // namespace synthoseis::codes
