/*
 * Builds a four-branch acceleration spectrum from SDS, SD1 and TL, or refuses the parameters with
 * a reason. Checks come first, because the corner periods divide by SDS and the rise divides by
 * T0. The corners and the scaled plateau then fix the branches, which spectral_value later
 * searches in order.
 */
#include "codes/asce7_16.h"

#include <cmath>
#include <limits>

namespace synthoseis::codes {

namespace {

CodeResult refused(const char* parameter, std::string reason) {
  CodeResult result;
  result.parameter = parameter;
  result.reason = std::move(reason);
  return result;
}

// The finiteness test matters for infinity, which would pass the comparison with 0.
bool positive(double value) { return std::isfinite(value) && value > 0; }

}  // namespace

CodeResult asce7_16_spectrum(const Asce7Parameters& p) {
  if (!positive(p.SDS)) return refused("sds", "SDS must be above 0 g, not " + number_text(p.SDS));
  if (!positive(p.SD1)) return refused("sd1", "SD1 must be above 0 g, not " + number_text(p.SD1));
  if (!positive(p.TL)) return refused("tl", "TL must be above 0 s, not " + number_text(p.TL));
  const double TS = p.SD1 / p.SDS;
  // TL equal to TS passes: the 1/T branch is then empty and the last branch starts at the plateau
  // value.
  if (p.TL < TS) {
    return refused("tl", "TL = " + number_text(p.TL) + " s is below TS = SD1/SDS = " + number_text(TS) +
                             " s: the spectrum would fall before it leaves its plateau");
  }
  const double T0 = kAsceT0Factor.value * p.SD1 / p.SDS;
  // The MCER spectrum is the design spectrum of SMS = 1.5 SDS, SM1 = 1.5 SD1.
  const double factor = p.mce ? kAsceMceFactor.value : 1.0;
  // Only the ordinates are scaled; T0 and TS are ratios of SD1 to SDS, so the factor would cancel.
  const double SDS = factor * p.SDS, SD1 = factor * p.SD1;

  CodeSpectrum s;
  s.name = p.mce ? "ASCE/SEI 7-16 risk-targeted MCER response spectrum" : "ASCE/SEI 7-16 design response spectrum";
  s.damping = kAsceDamping.value;
  s.zero_period = kAsceZeroPeriodRatio.value * SDS;
  s.zero_period_symbol = p.mce ? "0.4*SMS" : "0.4*SDS";
  // Neighbours meet at each corner. With SDS = 1, SD1 = 0.6 and no MCER factor, T0 = 0.12 and TS =
  // 0.6: the rise has slope 0.6/0.12 = 5 and reaches 0.4 + 5*0.12 = 1, and 0.6/T is again 1 at TS.
  s.branches = {
      {Branch::Form::straight, 0, T0, s.zero_period, kAsceRiseRatio.value * SDS / T0, "ASCE/SEI 7-16 11.4.6(1)"},
      {Branch::Form::power, T0, TS, SDS, 0, "ASCE/SEI 7-16 11.4.6(2)"},
      {Branch::Form::power, TS, p.TL, SD1, -1, "ASCE/SEI 7-16 11.4.6(3)"},
      {Branch::Form::power, p.TL, std::numeric_limits<double>::infinity(), SD1 * p.TL, -2, "ASCE/SEI 7-16 11.4.6(4)"},
  };
  s.corner_periods = {T0, TS, p.TL};
  // The parameters are listed as given, before the MCER factor, which gets its own entry below.
  s.numbers = {{"SDS", p.SDS, "g", "given"},
               {"SD1", p.SD1, "g", "given"},
               {"TL", p.TL, "s", "given"},
               {"T0", T0, "s", std::string(kAsceT0Factor.clause) + ": T0 = 0.2 SD1/SDS"},
               {"TS", TS, "s", "ASCE/SEI 7-16 11.4.6: TS = SD1/SDS"},
               {"Sa(0)/SDS", kAsceZeroPeriodRatio.value, "-", std::string(kAsceZeroPeriodRatio.clause)},
               {"rise/SDS", kAsceRiseRatio.value, "-", std::string(kAsceRiseRatio.clause)},
               {"damping", kAsceDamping.value, "-", std::string(kAsceDamping.clause)}};
  if (p.mce) s.numbers.push_back({"MCER factor", kAsceMceFactor.value, "-", std::string(kAsceMceFactor.clause)});
  return {s, "", ""};
}

}  // namespace synthoseis::codes
