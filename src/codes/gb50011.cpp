/*
 * Builds the influence coefficient curve as four joined branches from alpha_max, a site class, a
 * design group and the damping ratio. gb50011_spectrum validates these, settles Tg, gets the three
 * damping terms from gb50011_damping_terms and turns them into branch coefficients. The terms
 * share one formula and differ only in the constants passed to damping_term. Alongside the
 * branches it lists the numbers used and their sources.
 */
#include "codes/gb50011.h"

#include <cmath>

namespace synthoseis::codes {

namespace {

// The test is for the presence of a floor, not its value, so the floor of 0 on eta1 does apply: at
// damping 0.40 eta1 would be 0.02 - 0.35/16.8 = -0.0008 and becomes 0. At the reference damping
// 0.05 the fraction vanishes and the base is returned.
double damping_term(const GbDampingTerm& term, double damping) {
  const double value = term.base + (term.reference - damping) / (term.c0 + term.c1 * damping);
  return term.floor && value < *term.floor ? *term.floor : value;
}

// Built from the table, so the refusal text follows any change to the site classes.
std::string site_list() {
  std::string list;
  for (const GbSiteRow& row : kGbSites) list += (list.empty() ? "" : ", ") + std::string(row.site);
  return list;
}

}  // namespace

GbDampingTerms gb50011_damping_terms(double damping) {
  return {damping_term(kGbGamma, damping), damping_term(kGbEta1, damping), damping_term(kGbEta2, damping)};
}

CodeResult gb50011_spectrum(const GbParameters& p) {
  if (!finite_positive(p.alpha_max)) {
    return refusal("alpha-max", "alpha_max must be above 0 g, not " + number_text(p.alpha_max));
  }
  const GbSiteRow* row = nullptr;
  for (const GbSiteRow& candidate : kGbSites) {
    if (candidate.site == p.site) row = &candidate;
  }
  if (row == nullptr) return refusal("site", "site class \"" + p.site + "\" is not one of " + site_list());
  if (p.group < 1 || p.group > 3) {
    return refusal("group", "the design earthquake group is 1, 2 or 3, not " + std::to_string(p.group));
  }
  if (!finite_positive(p.damping) || !(p.damping < 1)) {
    return refusal("damping", "the damping ratio is a fraction of critical above 0 and below 1, not " +
                                  number_text(p.damping));
  }
  const double rise_end = kGbRiseEnd.value, longest = kGbLongestPeriod.value, descent = kGbDescentEnd.value;
  // The argument of value_or is evaluated even when Tg is given, so the row and the group must
  // have been checked before this line.
  const double site_Tg = p.Tg.value_or(row->Tg[p.group - 1]);
  // The rare increase is added to a given Tg too. site_Tg is kept apart because the list of
  // numbers shows it and the increase separately.
  const double Tg = p.rare ? site_Tg + kGbRareTgIncrease.value : site_Tg;
  // The power descent must start after the rise and end before the curve does.
  if (!(std::isfinite(Tg) && Tg > rise_end && descent * Tg < longest)) {
    return refusal("tg", "Tg = " + number_text(Tg) + " s must lie above " + number_text(rise_end) + " s and below " +
                             number_text(longest / descent) + " s, so that 5 Tg stays below " + number_text(longest) +
                             " s");
  }
  const GbDampingTerms terms = gb50011_damping_terms(p.damping);
  const double a = p.alpha_max;
  const double plateau = terms.eta2 * a;
  const double end_of_descent = descent * Tg;
  // eta2 0.2^gamma: the power descent's value at 5 Tg, (Tg/5Tg)^gamma.
  const double at_descent_end = terms.eta2 * std::pow(1.0 / descent, terms.gamma);
  const std::string curve(kGbCurveClause);

  CodeSpectrum s;
  s.name = std::string("GB 50011 seismic influence coefficient curve, site class ") + std::string(row->site) +
           ", design group " + std::to_string(p.group) + (p.rare ? ", rare earthquakes" : "");
  s.damping = p.damping;
  s.zero_period = kGbZeroPeriodRatio.value * a;
  s.zero_period_symbol = "0.45*alpha_max";
  // Neighbouring branches agree at their shared period. For alpha_max = 0.16, Tg = 0.35 and
  // damping 0.05, the rise goes from 0.072 with slope 0.88 to 0.16 at 0.1 s. The power descent
  // reaches 0.16 * 0.2^0.9 = 0.0376 at 1.75 s, where the last line, 0.0432 - 0.0032 T, starts with
  // the same value and ends near 0.024 at 6 s.
  s.branches = {
      {Branch::Form::straight, 0, rise_end, s.zero_period, (terms.eta2 - kGbZeroPeriodRatio.value) * a / rise_end,
       curve + ": (0.45 + (eta2 - 0.45) T/0.1) alpha_max"},
      {Branch::Form::power, rise_end, Tg, plateau, 0, curve + ": eta2 alpha_max"},
      {Branch::Form::power, Tg, end_of_descent, plateau * std::pow(Tg, terms.gamma), -terms.gamma,
       curve + ": (Tg/T)^gamma eta2 alpha_max"},
      // (eta2 0.2^gamma - eta1 (T - 5Tg)) alpha_max as a + b T.
      {Branch::Form::straight, end_of_descent, longest, (at_descent_end + terms.eta1 * end_of_descent) * a,
       -terms.eta1 * a, curve + ": (eta2 0.2^gamma - eta1 (T - 5 Tg)) alpha_max"},
  };
  s.corner_periods = {rise_end, Tg, end_of_descent};
  s.longest_period = longest;
  s.longest_period_clause = curve;
  s.nothing_beyond_longest_period = true;
  s.numbers = {{"alpha_max", a, "g", "given"},
               {"xi", p.damping, "-", "given"},
               {"Tg", site_Tg, "s", p.Tg ? "given" : std::string(kGbTgClause)},
               {"gamma", terms.gamma, "-", std::string(kGbDampingClause)},
               {"eta1", terms.eta1, "-", std::string(kGbDampingClause)},
               {"eta2", terms.eta2, "-", std::string(kGbDampingClause)},
               {"alpha(0)/alpha_max", kGbZeroPeriodRatio.value, "-", curve},
               {"end of rise", rise_end, "s", curve},
               {"end of power descent/Tg", descent, "-", curve},
               {"end of curve", longest, "s", curve}};
  if (p.rare) s.numbers.push_back({"rare Tg increase", kGbRareTgIncrease.value, "s", std::string(kGbTgClause)});
  return {s, "", ""};
}

}  // namespace synthoseis::codes
