/*
 * Checks the engineer's input and builds an elastic response spectrum from it as four pieces over
 * period. The path in ec8_spectrum runs from refusals of bad input, through the choice of each
 * soil or corner value (national if given, else from the table), to the zero-period value, the
 * plateau and the branches. Horizontal and vertical spectra differ in their table row,
 * amplification and equation labels, then share four_pieces. Numbers used along the way are
 * recorded with their clause, so that a result can be traced. Nothing here keeps state between
 * calls.
 */
#include "codes/en1998_1.h"

#include <cmath>

namespace synthoseis::codes {

namespace {

constexpr std::string_view kGiven = "given";

// The parameter is an input name such as "tc" or "soil-factor", not the C++ field name, and the
// reason is the text for the engineer. A successful result leaves both strings empty.
CodeResult refused(const char* parameter, std::string reason) {
  CodeResult result;
  result.parameter = parameter;
  result.reason = std::move(reason);
  return result;
}

// Infinity and NaN are refused along with zero and negative values, so the arithmetic after the
// checks works on finite numbers.
bool positive(double value) { return std::isfinite(value) && value > 0; }

// A national value when given, else the recommended one, with its clause.
CodeNumber chosen(const char* symbol, const std::optional<double>& national, double recommended,
                  std::string_view clause, const char* unit) {
  // The source text changes with the value, so a national number is never listed under the clause
  // of the recommended one.
  if (national) return {symbol, *national, unit, "National Annex (given)"};
  return {symbol, recommended, unit, std::string(clause)};
}

// The four pieces shared by the horizontal and vertical spectra, for the
// zero-period value a0 and the plateau: a straight rise to TB, the plateau
// to TC, then plateau*TC/T to TD and plateau*TC*TD/T^2.
std::vector<Branch> four_pieces(double a0, double plateau, double TB, double TC, double TD,
                                const char* const (&equations)[4]) {
  // Each coefficient is set so that neighbouring pieces meet. With a0 = 0.432, plateau = 1.08, TB
  // = 0.15, TC = 0.5 and TD = 2, the rise has slope 4.32 and reaches 1.08 at TB; the third piece
  // is 0.54/T, again 1.08 at TC; the last is 1.08/T^2, and both give 0.27 at TD. TB must be above
  // 0, as the slope divides by it.
  return {
      {Branch::Form::straight, 0, TB, a0, (plateau - a0) / TB, equations[0]},
      {Branch::Form::power, TB, TC, plateau, 0, equations[1]},
      {Branch::Form::power, TC, TD, plateau * TC, -1, equations[2]},
      {Branch::Form::power, TD, kEc8LongestPeriod.value, plateau * TC * TD, -2, equations[3]},
  };
}

constexpr const char* kHorizontalEquations[4] = {"EN 1998-1:2004 (3.2)", "EN 1998-1:2004 (3.3)",
                                                 "EN 1998-1:2004 (3.4)", "EN 1998-1:2004 (3.5)"};
constexpr const char* kVerticalEquations[4] = {"EN 1998-1:2004 (3.8)", "EN 1998-1:2004 (3.9)",
                                               "EN 1998-1:2004 (3.10)", "EN 1998-1:2004 (3.11)"};

}  // namespace

// The damping comes in as a fraction and is turned into percent for the formula: 0.05 gives
// sqrt(10/10) = 1, and 0.20 gives sqrt(10/25) = 0.632. At 0.30 the root is 0.535, so the bound
// 0.55 is returned. The range is not checked here; ec8_spectrum does that before it calls.
double ec8_damping_correction(double damping) {
  const double xi_percent = 100.0 * damping;
  const double eta = std::sqrt(kEc8EtaNumerator.value / (kEc8EtaReferenceDamping.value + xi_percent));
  return eta < kEc8EtaLowerBound.value ? kEc8EtaLowerBound.value : eta;
}

CodeResult ec8_spectrum(const Ec8Parameters& p) {
  const bool vertical = p.direction == Ec8Direction::vertical;
  // This has to come first: the type picks the ground table and later indexes the vertical rows.
  if (p.type != 1 && p.type != 2) return refused("type", "the spectrum type is 1 or 2, not " + std::to_string(p.type));
  const Ec8GroundRow* row = nullptr;
  // Both tables have the same length, which lets the conditional yield the array itself; with
  // different lengths it would decay to a pointer and the loop would not compile. The ground is
  // looked up for the vertical spectrum too, so an unknown letter is refused there even though the
  // row is not used.
  for (const Ec8GroundRow& candidate : p.type == 1 ? kEc8Type1Grounds : kEc8Type2Grounds) {
    if (candidate.ground == p.ground) row = &candidate;
  }
  if (row == nullptr) {
    return refused("ground", std::string("ground type ") + p.ground +
                                 " is not one of A, B, C, D, E (EN 1998-1:2004 Table 3.1)");
  }
  if (!positive(p.agR)) return refused("ag", "the design ground acceleration must be above 0, not " + number_text(p.agR));
  if (!positive(p.importance)) {
    return refused("importance", "the importance factor must be above 0, not " + number_text(p.importance));
  }
  if (!positive(p.damping) || !(p.damping < 1)) {
    return refused("damping", "the damping ratio is a fraction of critical above 0 and below 1, not " +
                                  number_text(p.damping));
  }
  // Only values that were given are tested. All five are tested in either direction, so a bad soil
  // factor is refused for a vertical spectrum that would not use it.
  for (const auto& [name, value] : {std::pair{"soil-factor", p.S}, std::pair{"tb", p.TB}, std::pair{"tc", p.TC},
                                    std::pair{"td", p.TD}, std::pair{"avg-ratio", p.avg_ratio}}) {
    if (value && !positive(*value)) return refused(name, "must be above 0, not " + number_text(*value));
  }

  // Indexing by type relies on the rows standing in the order 1, 2.
  const Ec8VerticalRow& vertical_row = kEc8VerticalRows[p.type - 1];
  const double ag = p.importance * p.agR;
  const double eta = ec8_damping_correction(p.damping);
  CodeSpectrum s;
  s.damping = p.damping;
  s.numbers = {{"agR", p.agR, "", std::string(kGiven)},
               {"gamma_I", p.importance, "-", std::string(kGiven)},
               {"ag", ag, "", "EN 1998-1:2004 3.2.1(3): ag = gamma_I * agR"},
               {"xi", p.damping, "-", std::string(kGiven)},
               {"eta", eta, "-", std::string(kEc8EtaLowerBound.clause)}};
  CodeNumber TB, TC, TD;
  if (vertical) {
    const CodeNumber ratio = chosen("avg/ag", p.avg_ratio, vertical_row.avg_ratio, vertical_row.clause, "-");
    TB = chosen("TB", p.TB, vertical_row.TB, vertical_row.clause, "s");
    TC = chosen("TC", p.TC, vertical_row.TC, vertical_row.clause, "s");
    TD = chosen("TD", p.TD, vertical_row.TD, vertical_row.clause, "s");
    s.numbers.push_back({"beta0", kEc8VerticalAmplification.value, "-", std::string(kEc8VerticalAmplification.clause)});
    s.numbers.push_back(ratio);
    s.name = "EN 1998-1:2004 vertical elastic spectrum, Type " + std::to_string(p.type);
    // The soil factor plays no part here: with ag = 0.36 and the Type 1 ratio 0.90 the spectrum
    // starts at 0.324 on any ground.
    s.zero_period = ratio.value * ag;
    s.zero_period_symbol = "avg";
  } else {
    const CodeNumber S = chosen("S", p.S, row->S, row->clause, "-");
    TB = chosen("TB", p.TB, row->TB, row->clause, "s");
    TC = chosen("TC", p.TC, row->TC, row->clause, "s");
    TD = chosen("TD", p.TD, row->TD, row->clause, "s");
    s.numbers.push_back({"beta0", kEc8HorizontalAmplification.value, "-", std::string(kEc8HorizontalAmplification.clause)});
    s.numbers.push_back(S);
    s.name = "EN 1998-1:2004 horizontal elastic spectrum, Type " + std::to_string(p.type) + ", ground type " + p.ground;
    s.zero_period = ag * S.value;
    s.zero_period_symbol = "ag*S";
  }
  // Strict inequalities keep every branch longer than zero. The recommended values pass by
  // themselves, so a failure comes from a national value, and the last one given in the order TB,
  // TC, TD is named. For example, TC = 2.5 alone against the table's TD = 2.0 is reported as "tc".
  if (!(TB.value < TC.value && TC.value < TD.value && TD.value < kEc8LongestPeriod.value)) {
    return refused(p.TD ? "td" : p.TC ? "tc" : "tb",
                   "the corner periods must rise, TB " + number_text(TB.value) + " < TC " + number_text(TC.value) +
                       " < TD " + number_text(TD.value) + " < " + number_text(kEc8LongestPeriod.value) + " s");
  }
  s.numbers.push_back(TB);
  s.numbers.push_back(TC);
  s.numbers.push_back(TD);
  const StandardNumber amplification = vertical ? kEc8VerticalAmplification : kEc8HorizontalAmplification;
  // Damping scales the plateau but not the zero-period value, so eta changes the slope of the rise
  // as well.
  const double plateau = s.zero_period * eta * amplification.value;
  s.branches = four_pieces(s.zero_period, plateau, TB.value, TC.value, TD.value,
                           vertical ? kVerticalEquations : kHorizontalEquations);
  s.corner_periods = {TB.value, TC.value, TD.value};
  s.longest_period = kEc8LongestPeriod.value;
  s.longest_period_clause = kEc8LongestPeriod.clause;
  s.min_stationary_duration = kEc8MinStationaryDuration.value;
  s.min_stationary_duration_clause = kEc8MinStationaryDuration.clause;
  return {s, "", ""};
}

// The match is exact, so "ii" finds nothing. The pointer refers to a row of the constant table, so
// it stays valid and must not be freed. ec8_spectrum does not call this; its importance input is
// the number itself.
const Ec8ImportanceClass* ec8_importance_class(std::string_view name) {
  for (const Ec8ImportanceClass& row : kEc8ImportanceClasses) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace synthoseis::codes
