// GB 50011 (the Chinese code for seismic design of buildings), the seismic
// influence coefficient curve alpha(T), in g, from the maximum alpha_max
// the engineer gives, the characteristic period Tg of the site class and
// design earthquake group, and the damping ratio:
//   T <= 0.1 s      (0.45 + (eta2 - 0.45) T/0.1) alpha_max
//   0.1 s .. Tg     eta2 alpha_max
//   Tg .. 5 Tg      (Tg/T)^gamma eta2 alpha_max
//   5 Tg .. 6 s     (eta2 0.2^gamma - eta1 (T - 5 Tg)) alpha_max
// and nothing beyond 6 s. Rare earthquakes take Tg + 0.05 s.
//
// The formulas and numbers were taken from secondary sources, not from the
// code's text: their clauses are not confirmed, and Tg is an option with
// the table's value as its default. alpha_max is the engineer's: its table
// by intensity is not here.
#pragma once

#include <optional>
#include <string>

#include "codes/code_spectrum.h"

namespace synthoseis::codes {

inline constexpr std::string_view kGbCurveClause =
    "GB 50011 seismic influence coefficient curve (clause not confirmed against the standard's text)";
inline constexpr std::string_view kGbDampingClause =
    "GB 50011 damping adjustment of the curve (clause not confirmed against the standard's text)";
inline constexpr std::string_view kGbTgClause =
    "GB 50011 characteristic period by site class and design group (clause not confirmed against the standard's text)";

// The curve's numbers: the end of the rise [s], alpha(0)/alpha_max, the
// end of the power descent in multiples of Tg, and the end of the curve [s].
inline constexpr StandardNumber kGbRiseEnd{0.1, kGbCurveClause};
inline constexpr StandardNumber kGbZeroPeriodRatio{0.45, kGbCurveClause};
inline constexpr StandardNumber kGbDescentEnd{5.0, kGbCurveClause};
inline constexpr StandardNumber kGbLongestPeriod{6.0, kGbCurveClause};
// Rare earthquakes: the characteristic period lengthened by this much [s].
inline constexpr StandardNumber kGbRareTgIncrease{0.05, kGbTgClause};

// Each damping term has the form base + (reference - zeta)/(c0 + c1 zeta),
// zeta the damping ratio as a fraction of critical, and some a floor:
//   gamma = 0.9 + (0.05 - zeta)/(0.3 + 6 zeta), the descent's exponent
//   eta1 = 0.02 + (0.05 - zeta)/(4 + 32 zeta) >= 0, the slope of the straight descent
//   eta2 = 1 + (0.05 - zeta)/(0.08 + 1.6 zeta) >= 0.55, the damping factor
struct GbDampingTerm {
  const char* symbol;
  double base, reference, c0, c1;
  std::optional<double> floor;
  std::string_view clause;
};

inline constexpr GbDampingTerm kGbGamma{"gamma", 0.9, 0.05, 0.3, 6.0, std::nullopt, kGbDampingClause};
inline constexpr GbDampingTerm kGbEta1{"eta1", 0.02, 0.05, 4.0, 32.0, 0.0, kGbDampingClause};
inline constexpr GbDampingTerm kGbEta2{"eta2", 1.0, 0.05, 0.08, 1.6, 0.55, kGbDampingClause};

// The characteristic period Tg [s] of each site class, for design
// earthquake groups 1, 2 and 3.
struct GbSiteRow {
  std::string_view site;
  double Tg[3];
};

inline constexpr GbSiteRow kGbSites[] = {
    {"I0", {0.20, 0.25, 0.30}}, {"I1", {0.25, 0.30, 0.35}}, {"II", {0.35, 0.40, 0.45}},
    {"III", {0.45, 0.55, 0.65}}, {"IV", {0.65, 0.75, 0.90}},
};

struct GbDampingTerms {
  double gamma = 0, eta1 = 0, eta2 = 0;
};

// gamma, eta1 and eta2 for a damping ratio given as a fraction of critical,
// each floor applied.
GbDampingTerms gb50011_damping_terms(double damping);

struct GbParameters {
  double alpha_max = 0;  // g
  std::string site;      // I0, I1, II, III or IV
  int group = 1;         // design earthquake group 1, 2 or 3
  bool rare = false;     // rare earthquakes: Tg + 0.05 s
  double damping = 0.05;  // fraction of critical
  std::optional<double> Tg;  // s, in place of the table's value (rare still adds 0.05 s)
};

// Values in g.
CodeResult gb50011_spectrum(const GbParameters& parameters);

}  // namespace synthoseis::codes
