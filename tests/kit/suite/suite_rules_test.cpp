// The acceptance rules of a suite at their boundaries, on small spectra
// built by hand: a flat target of 10 and members (or sets of components)
// scaled from it; the texts of their verdicts; the least scale factor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "kit/suite/suite_rules.h"
#include "kit/suite/suite_run.h"

namespace {

using namespace synthoseis::kit;

// Periods 0.1 .. 2.0 s in 20 steps; the target is 10 everywhere, the PGA 3.
SuiteSpectra flat_suite(const std::vector<std::vector<double>>& member_ratios) {
  SuiteSpectra s;
  // Index p holds 0.1 x (p + 1) s, and the tests below address periods by index: index 5 is 0.6 s,
  // index 14 is 1.5 s.
  for (int p = 0; p < 20; ++p) s.periods.push_back(0.1 * (p + 1));
  s.target.assign(s.periods.size(), 10.0);
  s.target_pga = 3.0;
  s.stationary_seconds = 10.0;
  s.damping = 0.05;
  // The ratios become accelerations here. The length of a list isn't checked against the 20
  // periods, so a caller must give 20 values. With no list at all the result is still a usable
  // grid and target without members, which suite_of_sets builds on.
  for (std::size_t m = 0; m < member_ratios.size(); ++m) {
    std::vector<double> values;
    for (double ratio : member_ratios[m]) values.push_back(ratio * 10.0);
    s.members.push_back(values);
    s.member_names.push_back("member-" + std::to_string(m));
    // Each member's PGA equals the target's, and its D5-75 of 8 s is above the 6 s of the rule
    // "single". These criteria therefore pass unless a test changes the values.
    s.member_pga.push_back(3.0);
    s.member_d5_75.push_back(8.0);
  }
  return s;
}

// Gives ratios to the target, to be passed through flat_suite, which multiplies them by 10.
// times_target further down gives accelerations with the 10 already in them; mixing the two puts a
// spectrum off by a factor of ten.
std::vector<double> constant(double ratio) { return std::vector<double>(20, ratio); }

// The rule's numbers are copied into the settings, so a test can change them without touching the
// shared table. The name must be one that find_rule knows, since its result is dereferenced
// unchecked. The default band of 0.2 to 1.0 s holds index 1 to 9 of the grid.
RuleSettings rule(const char* name, double from = 0.2, double to = 1.0) {
  RuleSettings settings;
  settings.numbers = *find_rule(name);
  settings.band_from = from;
  settings.band_to = to;
  return settings;
}

// Finds the first verdict whose criterion begins with the given text, so a short beginning must
// not fit an earlier criterion too. The result refers into the vector passed in: a temporary
// vector is fine within one expression, but a reference that is kept needs a named vector.
const CriterionVerdict& verdict_for(const std::vector<CriterionVerdict>& verdicts, const std::string& start) {
  for (const auto& v : verdicts) {
    if (v.criterion.rfind(start, 0) == 0) return v;
  }
  // ADD_FAILURE marks the test as failed but doesn't leave the function, so something must still
  // be returned. The static object outlives the call, which a local one would not.
  static CriterionVerdict none;
  ADD_FAILURE() << "no criterion starting with " << start;
  return none;
}

// One suite of single motions with the one criterion looked at. Other criteria of the rule may
// fail without harm to the case, as the number of members does for two.
struct MeanCase {
  const char* what;
  std::vector<std::vector<double>> members;
  const char* criterion;
  bool passes;
};

TEST(SuiteRules, MeanRulesAtTheirBoundaries) {
  // The band 0.2 .. 1.0 s holds periods 2 .. 10 (index 1 .. 9).
  std::vector<double> low_inside = constant(1.0), low_outside = constant(1.0);
  // Index 5 is 0.6 s, inside the band, and index 14 is 1.5 s, outside it. The outside value is
  // much lower, so a band taken too wide would show at once.
  low_inside[5] = 0.8999;
  low_outside[14] = 0.5;
  std::vector<double> at_ratio = constant(1.0);
  // 0.9 x 10 is 9, the mean of three such members is 9 again, and 9 / 10 gives back 0.9: the limit
  // itself is met without a rounding error, and it passes.
  at_ratio[5] = 0.9;
  const MeanCase cases[] = {
      {"two members are too few", {constant(1), constant(1)}, "at least 3", false},
      {"three members are enough", {constant(1), constant(1), constant(1)}, "at least 3", true},
      {"mean 0.8999 inside the band fails", {low_inside, low_inside, low_inside}, "mean spectrum", false},
      {"mean exactly 0.9 inside the band passes", {at_ratio, at_ratio, at_ratio}, "mean spectrum", true},
      {"a low mean outside the band does not count", {low_outside, low_outside, low_outside}, "mean spectrum", true},
      {"one member low, the mean still at 0.9", {constant(1.0), constant(1.0), [] {
         // The third member is at 0.7 x target at 0.6 s; (10 + 10 + 7) / 3 = 9 is just 0.9 x
         // target. The mean is judged and not each member.
         std::vector<double> v = constant(1.0);
         v[5] = 0.7;
         return v;
       }()},
       "mean spectrum", true},
  };
  for (const MeanCase& c : cases) {
    SCOPED_TRACE(c.what);
    const SuiteSpectra spectra = flat_suite(c.members);
    const auto verdicts = evaluate_rule(rule("ec8"), spectra);
    EXPECT_EQ(verdict_for(verdicts, c.criterion).passed, c.passes);
  }
}

TEST(SuiteRules, WorstPeriodAndRatioOfTheBandAreReported) {
  std::vector<double> member = constant(1.2);
  // Two dips lie in the band: 0.95 at 0.4 s (index 3) and 0.91 at 0.8 s (index 7). The lower one
  // must be reported, and it is reported although the criterion passes, since 0.91 is above 0.9.
  member[3] = 0.95;
  member[7] = 0.91;
  const auto verdicts = evaluate_rule(rule("mean"), flat_suite({member}));
  const auto& band = verdict_for(verdicts, "mean spectrum");
  EXPECT_TRUE(band.passed);
  EXPECT_DOUBLE_EQ(band.worst_period, 0.8);
  EXPECT_DOUBLE_EQ(band.worst_ratio, 0.91);
  EXPECT_NE(band.worst.find("0.8 s"), std::string::npos) << band.worst;
}

TEST(SuiteRules, MeanZeroPeriodAccelerationAgainstTargetPga) {
  struct Case {
    double first, second, third;
    bool passes;
  } cases[] = {{3.0, 3.0, 3.0, true}, {2.9, 3.0, 3.1, true}, {2.9, 3.0, 3.0999, false}};
  // One member may lie under the target's PGA of 3 if the mean does not: 2.9, 3.0 and 3.1 have the
  // mean 3.0 and pass, while 2.9, 3.0 and 3.0999 add up to 8.9999, a mean of about 2.99997, and
  // fail.
  for (const Case& c : cases) {
    SuiteSpectra spectra = flat_suite({constant(1), constant(1), constant(1)});
    spectra.member_pga = {c.first, c.second, c.third};
    EXPECT_EQ(verdict_for(evaluate_rule(rule("ec8"), spectra), "mean zero-period").passed, c.passes)
        << c.first << " " << c.second << " " << c.third;
  }
}

TEST(SuiteRules, ShortStationaryPartFewMembersAndAnotherDampingWarnButDoNotFail) {
  SuiteSpectra spectra = flat_suite({constant(1), constant(1), constant(1)});
  // Each value misses its number: 9.99 s against 10 s, 2 % damping against 5 %, and three members
  // against the seven for mean responses. The three members still meet the rule's minimum of 3.
  spectra.stationary_seconds = 9.99;
  spectra.damping = 0.02;
  const auto verdicts = evaluate_rule(rule("ec8"), spectra);
  bool fails = false;
  // A verdict can be not passed and yet a warning. What counts as a failure is a verdict that
  // didn't pass and isn't marked warning_only, so both flags must be read together.
  for (const auto& v : verdicts) fails = fails || (!v.passed && !v.warning_only);
  EXPECT_FALSE(fails);
  const auto& stationary = verdict_for(verdicts, "stationary part");
  EXPECT_FALSE(stationary.passed);
  EXPECT_TRUE(stationary.warning_only);
  const auto& damping = verdict_for(verdicts, "spectra at 5 % damping");
  EXPECT_FALSE(damping.passed);
  EXPECT_TRUE(damping.warning_only);
  const auto& mean_response = verdict_for(verdicts, "7 or more");
  EXPECT_FALSE(mean_response.passed);
  EXPECT_TRUE(mean_response.warning_only);
}

// Describes the second of two members: a run of low periods, one peak and a duration. With
// low_count 0 there is no run, and a peak of 1.0 leaves the spectrum flat, so a case can vary one
// thing at a time.
struct SingleCase {
  const char* what;
  int first_low, low_count;  // a run of periods at 0.89 x target
  double peak;               // one period at this ratio
  double d5_75;
  const char* criterion;
  bool passes;
};

TEST(SuiteRules, SingleMotionRuleAtItsBoundaries) {
  const SingleCase cases[] = {
      {"9 adjacent periods below the lower bound pass", 2, 9, 1.0, 8.0, "each member below", true},
      {"10 adjacent periods below the lower bound fail", 2, 10, 1.0, 8.0, "each member below", false},
      {"a run at the end of the grid counts", 10, 10, 1.0, 8.0, "each member below", false},
      {"exactly 1.3 x target passes", 0, 0, 1.3, 8.0, "each member never above", true},
      {"1.3 exceeded fails", 0, 0, 1.3000001, 8.0, "each member never above", false},
      {"D5-75 at the limit passes", 0, 0, 1.0, 6.0, "each member's strong-motion", true},
      {"D5-75 just under the limit fails", 0, 0, 1.0, 5.995, "each member's strong-motion", false},
  };
  for (const SingleCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> member = constant(1.0);
    // With the lower bound at 0.9, a value of 0.89 is low. Starting at index 2, nine periods end
    // at index 10 and ten at index 11; the run from index 10 ends at 19, the last period, where no
    // higher value follows to close it.
    for (int p = c.first_low; p < c.first_low + c.low_count; ++p) member[static_cast<std::size_t>(p)] = 0.89;
    // Index 1 lies before each of the runs in the table, so the peak neither shortens nor splits
    // one.
    member[1] = c.peak;
    // The first member is flawless, so a failure shows that a single bad member is enough for this
    // rule, unlike the rules on the mean.
    SuiteSpectra spectra = flat_suite({constant(1.0), member});
    spectra.member_d5_75[1] = c.d5_75;
    EXPECT_EQ(verdict_for(evaluate_rule(rule("single"), spectra), c.criterion).passed, c.passes);
  }
}

TEST(SuiteRules, TwoRunsBelowTheLowerBoundAreCountedApart) {
  std::vector<double> member = constant(1.0);
  // Eighteen periods are low, but index 10 stays at 1.0 and parts them into 1 to 9 and 11 to 19.
  // The longest run is 9, which the rule still allows; a count of all low periods would fail it.
  for (int p : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19}) member[static_cast<std::size_t>(p)] = 0.5;
  EXPECT_EQ(longest_run_below(member, 0.9), 9);
  EXPECT_TRUE(verdict_for(evaluate_rule(rule("single"), flat_suite({member})), "each member below").passed);
}

TEST(SuiteRules, StrongMotionDurationFromTheHusidSeries) {
  // 5 % first reached at sample 2, 75 % at sample 7 (a value just under it
  // at sample 6); dt 0.5 s.
  const std::vector<double> husid = {0.0, 0.01, 0.05, 0.2, 0.5, 0.7, 0.7499999, 0.75, 0.9, 1.0};
  // (7 - 2) x 0.5 s = 2.5 s. The values at both ends equal their thresholds, 0.05 and 0.75, so
  // reaching a threshold counts and exceeding it isn't needed.
  EXPECT_DOUBLE_EQ(d5_75(husid, 0.5), 2.5);
  // The series ends at 0.049 and never reaches 5 %, so there is no start to count from. The
  // duration is 0 then, as it is for an empty series.
  EXPECT_DOUBLE_EQ(d5_75(std::vector<double>{0.0, 0.04, 0.049}, 0.01), 0.0);
  EXPECT_DOUBLE_EQ(d5_75(std::vector<double>{}, 0.01), 0.0);
  EXPECT_DOUBLE_EQ(d5_75(std::vector<double>{0.0, 0.8, 1.0}, 0.01), 0.0);  // both at one sample
}

// ------------------------------------------------ sets of two or three

// Pseudo-accelerations at `ratio` x the flat target of 10.
std::vector<double> times_target(double ratio) { return std::vector<double>(20, ratio * 10.0); }

// A pair of horizontals whose components, RotD100 and SRSS stand at the
// given ratios of the target everywhere, with coefficient rho.
ComponentSet flat_pair(double component, double rotd100, double srss, double rho = 0.1) {
  ComponentSet set;
  // The spectra are set independently of each other, so a test can lower one and see which of them
  // a rule judges. They need not fit together: components at 0.5 x target could not have a RotD100
  // of 1.2 x target in a real pair.
  set.components = {times_target(component), times_target(component)};
  set.pga = {3.0, 3.0};
  set.d5_75 = {8.0, 8.0};
  set.rotd100 = times_target(rotd100);
  set.rotd50 = times_target(component);
  set.srss = times_target(srss);
  set.geometric_mean = times_target(component);
  set.correlation = {{1.0, rho}, {rho, 1.0}};
  // The strong-motion coefficient is half the one of the whole motion, so a verdict that took the
  // wrong matrix would give another number.
  set.correlation_strong = {{1.0, rho / 2}, {rho / 2, 1.0}};
  return set;
}

SuiteSpectra suite_of_sets(std::vector<ComponentSet> sets) {
  // Grid, target and the other settings come from flat_suite with no members. The motions stand in
  // sets, not in members, and that is how the rules tell the two kinds of suite apart here.
  SuiteSpectra s = flat_suite({});
  // Two components are named. A test whose sets hold a vertical must add the third name itself, in
  // the order of the sets' components.
  s.components = {{"H1"}, {"H2"}};
  for (std::size_t i = 0; i < sets.size(); ++i) s.member_names.push_back("set-" + std::to_string(i));
  s.sets = std::move(sets);
  return s;
}

// The sets are equal copies, so the mean over them has the same ratio as one set and a boundary
// can be given directly as that ratio.
SuiteSpectra pairs(std::size_t count, double component, double rotd100, double srss) {
  return suite_of_sets(std::vector<ComponentSet>(count, flat_pair(component, rotd100, srss)));
}

// Tells whether the suite as a whole is refused: warnings and notes don't count. The tests compare
// it with a single criterion's verdict to show that nothing else in the rule fails.
bool fails(const std::vector<CriterionVerdict>& verdicts) {
  for (const auto& v : verdicts) {
    if (!v.passed && !v.warning_only) return true;
  }
  return false;
}

// The numbers of the design codes, as the standards give them, with the
// clause each is taken from: a changed number or a lost clause shows here.
TEST(SuiteRules, TheCodesNumbersAndTheirClauses) {
  // Value and expectation are both double, so counts and ratios share one table. The comparison is
  // exact on purpose: the numbers are literals and not results of a calculation.
  struct Number {
    const char* rule;
    const char* what;
    double value, expected;
    std::string_view clause;
    const char* expected_clause;
  };
  const RuleNumbers& ec8 = *find_rule("ec8");
  const RuleNumbers& asce = *find_rule("asce7-16");
  const RuleNumbers& asce22 = *find_rule("asce7-22");
  const RuleNumbers& tbec = *find_rule("tbec-2018");
  const RuleNumbers& independence = *find_rule("independence");
  const RuleNumbers& single = *find_rule("single");
  const Number numbers[] = {
      {"ec8", "members", double(ec8.min_members), 3, ec8.min_members_clause, "EN 1998-1:2004 3.2.3.1.2(4)a"},
      {"ec8", "members for mean responses", double(ec8.members_for_mean_response), 7,
       ec8.members_for_mean_response_clause, "EN 1998-1:2004 4.3.3.4.3(3)"},
      {"ec8", "zero-period ratio", ec8.mean_zero_period_ratio, 1.0, ec8.zero_period_clause, "EN 1998-1:2004 3.2.3.1.2(4)b"},
      {"ec8", "mean ratio", ec8.mean_lower_ratio, 0.9, ec8.mean_lower_clause, "EN 1998-1:2004 3.2.3.1.2(4)c"},
      {"ec8", "band from", ec8.band_from_t1, 0.2, ec8.band_clause, "EN 1998-1:2004 3.2.3.1.2(4)c"},
      {"ec8", "band to", ec8.band_to_t1, 2.0, ec8.band_clause, "EN 1998-1:2004 3.2.3.1.2(4)c"},
      {"ec8", "stationary part", ec8.stationary_seconds, 10.0, ec8.stationary_clause, "EN 1998-1:2004 3.2.3.1.2(3)"},
      {"ec8", "damping", ec8.damping, 0.05, ec8.damping_clause, "EN 1998-1:2004 3.2.3.1.2(1)P"},
      {"asce7-16", "sets", double(asce.min_members), 11, asce.min_members_clause, "ASCE/SEI 7-16 16.2.2"},
      {"asce7-16", "scaled ratio", asce.set_lower_ratio, 0.9, asce.set_lower_clause, "ASCE/SEI 7-16 16.2.3.2"},
      {"asce7-16", "matched ratio", asce.set_lower_ratio_matched, 1.1, asce.set_lower_matched_clause,
       "ASCE/SEI 7-16 16.2.3.3"},
      {"asce7-22", "sets", double(asce22.min_members), 11, asce22.min_members_clause, "ASCE/SEI 7-22 16.2.2"},
      {"asce7-22", "scaled ratio", asce22.set_lower_ratio, 0.9, asce22.set_lower_clause, "ASCE/SEI 7-22 16.2.3.2"},
      {"asce7-22", "matched ratio", asce22.set_lower_ratio_matched, 1.1, asce22.set_lower_matched_clause,
       "ASCE/SEI 7-22 16.2.3.3"},
      {"asce7-22", "damping", asce22.damping, 0.05, asce22.damping_clause, "ASCE/SEI 7-22 chapter 16"},
      {"tbec-2018", "sets", double(tbec.min_members), 11, tbec.min_members_clause, "TBEC-2018 2.5"},
      {"tbec-2018", "SRSS ratio", tbec.set_lower_ratio, 1.3, tbec.set_lower_clause, "TBEC-2018 2.5"},
      {"tbec-2018", "single-component ratio", tbec.mean_lower_ratio, 1.0, tbec.mean_lower_clause, "TBEC-2018 2.5"},
      {"tbec-2018", "band from", tbec.band_from_t1, 0.2, tbec.band_clause, "TBEC-2018 2.5"},
      {"tbec-2018", "band to", tbec.band_to_t1, 1.5, tbec.band_clause, "TBEC-2018 2.5"},
      {"independence", "|correlation|", independence.max_correlation, 0.3, independence.correlation_clause, "ASCE 4-98"},
      {"single", "lower", single.single_lower, 0.9, single.single_clause, "US NRC SRP 3.7.1"},
      {"single", "upper", single.single_upper, 1.3, single.single_clause, "US NRC SRP 3.7.1"},
      {"single", "adjacent periods", double(single.single_max_adjacent_low), 9, single.single_clause, "US NRC SRP 3.7.1"},
      {"single", "D5-75", single.min_d5_75_seconds, 6.0, single.d5_75_clause, "US NRC SRP 3.7.1"},
      {"single", "periods per decade", double(single.per_decade), 100, single.per_decade_clause, "US NRC SRP 3.7.1"},
  };
  for (const Number& n : numbers) {
    SCOPED_TRACE(std::string(n.rule) + " " + n.what);
    EXPECT_EQ(n.value, n.expected);
    // The clause must begin with the expected text and may go on after it, as those of asce7-22 do
    // with their remark that they are not confirmed.
    EXPECT_EQ(n.clause.rfind(n.expected_clause, 0), 0u) << n.clause;
  }
  EXPECT_EQ(asce.set_spectrum, SetSpectrum::rotd100);
  EXPECT_EQ(asce22.set_spectrum, SetSpectrum::rotd100);
  EXPECT_EQ(tbec.set_spectrum, SetSpectrum::srss);
  // ASCE/SEI 7-22's clauses are not confirmed against its text, and say so.
  for (std::string_view clause : {asce22.min_members_clause, asce22.band_clause, asce22.set_lower_clause,
                                  asce22.set_lower_matched_clause, asce22.damping_clause, asce22.note_clause}) {
    EXPECT_NE(clause.find("not confirmed"), std::string_view::npos) << clause;
  }
  // The structure's period range only the engineer knows; the rules whose
  // code's numbers could not be confirmed take them all from the engineer.
  EXPECT_TRUE(asce.band_required);
  EXPECT_TRUE(asce22.band_required);
  EXPECT_EQ(tbec.period_option, "--Tp");
  EXPECT_EQ(ec8.period_option, "--T1");
  for (const char* name : {"nz-ts1170.5", "gb50011"}) {
    const RuleNumbers& given = *find_rule(name);
    EXPECT_TRUE(given.numbers_given) << name;
    // Zero stands for a number not yet given. The band is asked for all the same, since has_band
    // holds before any ratio is set.
    EXPECT_EQ(given.min_members, 0) << name;
    EXPECT_EQ(given.mean_lower_ratio, 0) << name;
    EXPECT_NE(given.note.find("could not be confirmed"), std::string_view::npos) << name;
    EXPECT_TRUE(has_band(given)) << name;
  }
}

// Equal sets at flat ratios, with at most one period changed in the spectrum that the rule judges.
// Which spectrum that is depends on the test: RotD100 for the ASCE rules, SRSS for tbec-2018.
struct SetCase {
  const char* what;
  std::size_t sets;
  double component, rotd100, srss;  // ratios to the target, everywhere
  int low_period;                   // -1, or the one period at `low`
  double low;                       // the ratio of the judged spectrum there
  bool matched;
  const char* criterion;
  bool passes;
};

// ASCE/SEI 7-16 and 7-22 judge pairs alike: the same boundaries, each
// with its own clauses.
TEST(SuiteRules, Asce716And722AtTheirBoundaries) {
  // Band 0.2 .. 1.0 s: periods 2 .. 10 (index 1 .. 9).
  const SetCase cases[] = {
      {"10 sets are too few", 10, 1.0, 1.2, 1.4, -1, 0, true, "at least 11", false},
      {"11 sets are enough", 11, 1.0, 1.2, 1.4, -1, 0, true, "at least 11", true},
      {"matched: mean RotD100 1.0999 in the band fails", 11, 1.0, 1.2, 1.4, 5, 1.0999, true, "mean maximum-direction", false},
      {"matched: mean RotD100 exactly 1.1 passes", 11, 1.0, 1.2, 1.4, 5, 1.1, true, "mean maximum-direction", true},
      {"scaled: mean RotD100 0.8999 fails", 11, 1.0, 1.2, 1.4, 5, 0.8999, false, "mean maximum-direction", false},
      {"scaled: mean RotD100 exactly 0.9 passes", 11, 1.0, 1.2, 1.4, 5, 0.9, false, "mean maximum-direction", true},
      {"a low RotD100 outside the band does not count", 11, 1.0, 1.2, 1.4, 14, 0.5, true, "mean maximum-direction", true},
      {"the components alone are not judged", 11, 0.5, 1.2, 1.4, -1, 0, true, "mean maximum-direction", true},
  };
  for (const char* name : {"asce7-16", "asce7-22"}) {
    SCOPED_TRACE(name);
    const RuleNumbers& numbers = *find_rule(name);
    for (const SetCase& c : cases) {
      SCOPED_TRACE(c.what);
      SuiteSpectra spectra = pairs(c.sets, c.component, c.rotd100, c.srss);
      if (c.low_period >= 0) {
        // The same value goes into each set, so the mean at this period equals it. Index 5 is 0.6
        // s, in the band, and index 14 is 1.5 s, outside it.
        for (ComponentSet& set : spectra.sets) set.rotd100[static_cast<std::size_t>(c.low_period)] = c.low * 10.0;
      }
      RuleSettings settings = rule(name);
      settings.matched = c.matched;
      const auto verdicts = evaluate_rule(settings, spectra);
      EXPECT_EQ(verdict_for(verdicts, c.criterion).passed, c.passes);
      // With the criterion looked at passing, the whole rule must pass too. A case can't succeed
      // while some other criterion fails unseen.
      EXPECT_EQ(fails(verdicts), !c.passes);
      if (std::string(c.criterion) == "mean maximum-direction") {
        EXPECT_EQ(verdict_for(verdicts, c.criterion).clause,
                  c.matched ? numbers.set_lower_matched_clause : numbers.set_lower_clause);
        // find gives the place of the ratio's text, which must be just where the beginning ends.
        // This proves both the printed ratio, 1.1 or 0.9, and that nothing stands between it and
        // the spectrum's name.
        EXPECT_EQ(verdict_for(verdicts, c.criterion).criterion.find(c.matched ? ">= 1.1 x target" : ">= 0.9 x target"),
                  std::string("mean maximum-direction (RotD100) spectrum ").size());
      }
    }
    // A suite of single motions has no maximum-direction spectrum to judge.
    const auto singles = evaluate_rule(rule(name), flat_suite(std::vector<std::vector<double>>(11, constant(2.0))));
    const auto& missing = verdict_for(singles, "mean maximum-direction");
    // Eleven motions at twice the target are enough in number and amplitude, yet the criterion
    // fails: what can't be judged is a failure and isn't left out of the verdicts.
    EXPECT_FALSE(missing.passed);
    EXPECT_NE(missing.worst.find("one component per member"), std::string::npos) << missing.worst;
  }
  // 7-22's verdict names what differs from 7-16, as a note that never fails.
  const auto verdicts = evaluate_rule(rule("asce7-22"), pairs(11, 1.0, 1.2, 1.4));
  const auto& note = verdict_for(verdicts, "differences from asce7-16");
  EXPECT_TRUE(note.passed);
  EXPECT_TRUE(note.warning_only);
  EXPECT_NE(note.worst.find("multi-period spectrum"), std::string::npos) << note.worst;
  for (const auto& v : evaluate_rule(rule("asce7-16"), pairs(11, 1.0, 1.2, 1.4))) {
    // The older rule must not carry the note, since there is nothing for it to differ from.
    EXPECT_EQ(v.criterion.find("differences"), std::string::npos);
  }
}

// The rules whose numbers are the engineer's: judged by the numbers given,
// at their boundaries, with the note that says whose they are.
TEST(SuiteRules, RulesOfTheEngineersNumbersAtTheirBoundaries) {
  for (const char* name : {"nz-ts1170.5", "gb50011"}) {
    SCOPED_TRACE(name);
    RuleSettings settings = rule(name);
    // The table's own numbers are zero for these rules, so the test gives both, as a user must.
    // The ratio 0.8 differs from the 0.9 of other rules, so a limit borrowed from one of them
    // would show at the boundary.
    settings.numbers.min_members = 7;
    settings.numbers.mean_lower_ratio = 0.8;
    std::vector<double> low = constant(1.0), at = constant(1.0);
    low[5] = 0.7999;
    at[5] = 0.8;
    // The first two cases differ in the number of members, the last two in the spectrum at 0.6 s.
    // Each time just one number is on the wrong side of its limit, so fails() can be compared with
    // the one criterion.
    struct Case {
      std::size_t members;
      std::vector<double> member;
      const char* criterion;
      bool passes;
    } cases[] = {{6, at, "at least 7 members", false},
                 {7, at, "at least 7 members", true},
                 {7, low, "mean spectrum >= 0.8 x target from 0.2 to 1 s", false},
                 {7, at, "mean spectrum >= 0.8 x target from 0.2 to 1 s", true}};
    for (const Case& c : cases) {
      const auto verdicts = evaluate_rule(settings, flat_suite(std::vector<std::vector<double>>(c.members, c.member)));
      EXPECT_EQ(verdict_for(verdicts, c.criterion).passed, c.passes) << c.criterion << ", " << c.members;
      EXPECT_EQ(fails(verdicts), !c.passes);
      const auto& note = verdict_for(verdicts, "the rule's numbers are the engineer's");
      // The note is there whether the rule passes or fails, and it can't change the outcome.
      EXPECT_TRUE(note.passed && note.warning_only);
    }
    // Pairs: each component on its own.
    SuiteSpectra sets = pairs(7, 0.85, 1.2, 1.4);
    // The second component has 7.9 / 10 = 0.79 at 0.4 s (index 3), under the 0.8 given, while 0.85
    // holds for H1 everywhere. The two verdicts must differ; a mean over both components, 0.82,
    // would hide the shortfall.
    for (ComponentSet& set : sets.sets) set.components[1][3] = 7.9;
    const auto verdicts = evaluate_rule(settings, sets);
    EXPECT_TRUE(verdict_for(verdicts, "H1: mean spectrum").passed);
    EXPECT_FALSE(verdict_for(verdicts, "H2: mean spectrum").passed);
  }
}

// A deck written for another code's spectrum is named, never failed.
TEST(SuiteRules, ADeckOfAnotherCodesSpectrumIsWarnedAbout) {
  // A warning needs a deck that names another code. The rule's own code gives none, and neither do
  // "table" and an empty name, which say nothing of another code's spectrum.
  struct Case {
    const char* deck_code;
    bool warned;
  } cases[] = {{"asce7-16", true}, {"ec8", true}, {"asce7-22", false}, {"table", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deck_code);
    SuiteSpectra spectra = pairs(11, 1.0, 1.2, 1.4);
    spectra.target_code = c.deck_code;
    const auto verdicts = evaluate_rule(rule("asce7-22"), spectra);
    EXPECT_FALSE(fails(verdicts));
    bool warned = false;
    for (const auto& v : verdicts) {
      // The criterion is searched by its whole text and not through verdict_for, which would add a
      // failure in the cases where its absence is the right result.
      if (v.criterion != "the target is the asce7-22 spectrum the rule is written for") continue;
      warned = true;
      EXPECT_FALSE(v.passed);
      EXPECT_TRUE(v.warning_only);
      EXPECT_EQ(v.worst, "the deck's design basis is " + std::string(c.deck_code) + "'s spectrum (synthoseis-kit target " +
                             c.deck_code + "), not asce7-22's");
    }
    EXPECT_EQ(warned, c.warned);
  }
}

TEST(SuiteRules, Tbec2018AtItsBoundaries) {
  const SetCase cases[] = {
      {"10 pairs are too few", 10, 1.0, 1.4, 1.4, -1, 0, true, "at least 11", false},
      {"11 pairs are enough", 11, 1.0, 1.4, 1.4, -1, 0, true, "at least 11", true},
      {"mean SRSS 1.2999 in the band fails", 11, 1.0, 1.4, 1.4, 5, 1.2999, true, "mean SRSS", false},
      {"mean SRSS exactly 1.3 passes", 11, 1.0, 1.4, 1.4, 5, 1.3, true, "mean SRSS", true},
      {"matched or not, the same 1.3", 11, 1.0, 1.4, 1.4, 5, 1.2999, false, "mean SRSS", false},
      {"pairs are not judged component by component", 11, 0.5, 1.4, 1.4, -1, 0, true, "mean SRSS", true},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.what);
    SuiteSpectra spectra = pairs(c.sets, c.component, c.rotd100, c.srss);
    if (c.low_period >= 0) {
      // The SRSS is lowered here, and RotD100 stays at 1.4. A rule that judged the wrong one of
      // the two would pass the case at 1.2999.
      for (ComponentSet& set : spectra.sets) set.srss[static_cast<std::size_t>(c.low_period)] = c.low * 10.0;
    }
    RuleSettings settings = rule("tbec-2018");
    // The rule has one ratio for pairs, so this setting must change nothing; the case at 1.2999
    // fails with it on and off.
    settings.matched = c.matched;
    const auto verdicts = evaluate_rule(settings, spectra);
    EXPECT_EQ(verdict_for(verdicts, c.criterion).passed, c.passes);
    EXPECT_EQ(fails(verdicts), !c.passes);
  }

  // Single components: the mean spectrum against 1.0 x target, no SRSS.
  struct SingleCase {
    // For the length of this test the name hides the SingleCase further up.
    std::size_t members;
    double low;
    bool passes;
  } singles[] = {{11, 0.9999, false}, {11, 1.0, true}, {10, 1.0, false}};
  for (const SingleCase& c : singles) {
    SCOPED_TRACE(std::to_string(c.members) + " members, " + std::to_string(c.low));
    std::vector<double> member = constant(1.2);
    member[5] = c.low;
    const auto verdicts = evaluate_rule(rule("tbec-2018"), flat_suite(std::vector<std::vector<double>>(c.members, member)));
    EXPECT_EQ(fails(verdicts), !c.passes);
    // Compared with the ratio and not with c.passes: ten members at 1.0 fail by their number,
    // while their mean spectrum passes.
    EXPECT_EQ(verdict_for(verdicts, "mean spectrum >= 1 x target").passed, c.low >= 1.0);
    for (const auto& v : verdicts) EXPECT_EQ(v.criterion.find("SRSS"), std::string::npos) << v.criterion;
  }
}

TEST(SuiteRules, ComponentIndependenceAtItsBoundaries) {
  // The limit is met at 0.3 itself and counts for the size of rho, so -0.3001 fails like 0.3001. A
  // NaN must fail as well. Since a comparison with NaN is false, a test written as "fails if above
  // the limit" would let it pass.
  struct Case {
    double rho;
    double limit;  // 0: the table's 0.3
    bool passes;
  } cases[] = {
      {0.2999, 0, true}, {0.3, 0, true}, {0.3001, 0, false}, {-0.3001, 0, false}, {-0.2999, 0, true},
      {std::numeric_limits<double>::quiet_NaN(), 0, false},
      // A project's tighter limit, as US NRC SRP 3.7.1 practice uses.
      {0.1599, 0.16, true}, {0.1601, 0.16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rho) + " against " + std::to_string(c.limit));
    // The sets around it have a coefficient of 0.05, and just the middle one has the case's value.
    // The mean over the sets would be far lower, so the verdict must come from the worst set.
    std::vector<ComponentSet> sets(3, flat_pair(1.0, 1.2, 1.4, 0.05));
    sets[1] = flat_pair(1.0, 1.2, 1.4, c.rho);
    RuleSettings settings = rule("independence");
    // The limit is changed in the settings' copy of the numbers; with 0 the table's limit stays.
    if (c.limit > 0) settings.numbers.max_correlation = c.limit;
    const auto verdicts = evaluate_rule(settings, suite_of_sets(sets));
    const auto& v = verdict_for(verdicts, "|correlation|");
    EXPECT_EQ(v.passed, c.passes);
    EXPECT_EQ(fails(verdicts), !c.passes);
    // The worst pair is named when the criterion passes, too. For the NaN it must be found
    // although no comparison puts a NaN above another value.
    EXPECT_NE(v.worst.find("set-1 H1-H2"), std::string::npos) << v.worst;
  }
  // The worst pair of a triple is named, with its strong-motion value.
  ComponentSet triple = flat_pair(1.0, 1.2, 1.4);
  triple.components.push_back(times_target(0.7));
  // The sizes are 0.1 for H1-H2, 0.2 for H1-V and 0.31 for H2-V, so H2-V is the worst and over
  // 0.3. Its strong-motion value of 0.25 is under the limit but is just printed: the whole motion
  // decides.
  triple.correlation = {{1, 0.1, -0.2}, {0.1, 1, 0.31}, {-0.2, 0.31, 1}};
  triple.correlation_strong = {{1, 0.12, -0.22}, {0.12, 1, 0.25}, {-0.22, 0.25, 1}};
  SuiteSpectra three = suite_of_sets({triple});
  three.components.push_back({"V"});
  const auto triple_verdicts = evaluate_rule(rule("independence"), three);
  const auto& v = verdict_for(triple_verdicts, "|correlation|");
  EXPECT_FALSE(v.passed);
  EXPECT_EQ(v.worst, "set-0 H2-V: |rho| 0.3100 > 0.3 (D5-95: 0.2500)");
  // Single motions have no components to compare.
  const auto single_verdicts = evaluate_rule(rule("independence"), flat_suite({constant(1)}));
  const auto& none = verdict_for(single_verdicts, "|correlation|");
  // With nothing to compare the criterion fails, so a suite of single motions isn't taken as proof
  // of independence.
  EXPECT_FALSE(none.passed);
  EXPECT_EQ(none.worst, "no set of two or more components");
}

TEST(SuiteRules, SetsUnderAOneComponentRuleAreJudgedComponentByComponent) {
  // Eurocode 8 on pairs: each horizontal's members against the target; the
  // second is low at one period of the band.
  std::vector<ComponentSet> sets(3, flat_pair(1.0, 1.2, 1.4));
  // 8.9 / 10 = 0.89 at 0.6 s, just under 0.9, in the second component of each set. H1 stays at
  // 1.0, so the verdicts of the two must part.
  for (ComponentSet& set : sets) set.components[1][5] = 8.9;
  SuiteSpectra spectra = suite_of_sets(sets);
  const auto verdicts = evaluate_rule(rule("ec8"), spectra);
  EXPECT_TRUE(verdict_for(verdicts, "at least 3 sets").passed);
  EXPECT_TRUE(verdict_for(verdicts, "H1: mean spectrum").passed);
  const auto& second = verdict_for(verdicts, "H2: mean spectrum");
  EXPECT_FALSE(second.passed);
  EXPECT_DOUBLE_EQ(second.worst_period, 0.6);
  EXPECT_TRUE(verdict_for(verdicts, "H1: mean zero-period").passed);
  // Three sets are enough for the rule but fewer than the seven for mean responses, which gives a
  // warning.
  EXPECT_EQ(verdict_for(verdicts, "7 or more sets").passed, false);
  EXPECT_TRUE(verdict_for(verdicts, "stationary part").passed);

  // A vertical with a target and zero-period value of its own.
  ComponentSet with_vertical = flat_pair(1.0, 1.2, 1.4);
  // The vertical is appended to the spectra, the PGA and the D5-75 alike: the three lists share
  // the index of the component, and 2 is the vertical in each.
  with_vertical.components.push_back(times_target(0.5));
  with_vertical.pga.push_back(1.6);
  with_vertical.d5_75.push_back(7.0);
  SuiteSpectra triples = suite_of_sets(std::vector<ComponentSet>(3, with_vertical));
  // Name, target spectrum, target PGA and the PGA's source. The target of 0.6 and the PGA of 1.5
  // replace the suite's own 1.0 and 3 for this component alone.
  triples.components.push_back({"V", times_target(0.6), 1.5, "the vertical deck's PGA_TARGET"});
  // Takes component 2 out of each set and gives a suite of single motions, one member per set,
  // with the component's own target in place of the common one.
  const SuiteSpectra vertical = component_suite(triples, 2);
  EXPECT_EQ(vertical.members.size(), 3u);
  EXPECT_EQ(vertical.target, times_target(0.6));
  EXPECT_EQ(vertical.member_pga, std::vector<double>(3, 1.6));
  const auto triple_verdicts = evaluate_rule(rule("ec8"), triples);
  // The members' 1.6 is above the vertical's 1.5 but far under the suite's 3, so passing shows
  // that the vertical's value was used.
  EXPECT_TRUE(verdict_for(triple_verdicts, "V: mean zero-period").passed);
  EXPECT_FALSE(verdict_for(triple_verdicts, "V: mean spectrum").passed);  // 0.5 / 0.6 of its own target
  EXPECT_NE(verdict_for(triple_verdicts, "V: mean zero-period").worst.find("from the vertical deck's PGA_TARGET"),
            std::string::npos);
}

// ------------------------------------------------ verdicts that explain

TEST(SuiteRules, RatiosPrintUntilTheyDifferFromTheLimit) {
  // Four decimals are the least. More are added while the printed value would look the same as the
  // limit: 0.999955 is 1.0000 with four, so it becomes 0.99996. A value equal to the limit keeps
  // four, since no number of decimals could part them.
  struct Case {
    double value, limit;
    const char* printed;
  } cases[] = {
      {0.94739, 0.9, "0.9474"},
      {0.8999, 0.9, "0.8999"},
      {0.89999999, 0.9, "0.89999999"},
      {std::nextafter(0.9, 0.0), 0.9, "0.8999999999999999"},
      {0.9, 0.9, "0.9000"},
      {1.00001, 1.0, "1.00001"},
      {0.999955, 1.0, "0.99996"},
  };
  for (const Case& c : cases) EXPECT_EQ(decimals_apart(c.value, c.limit, 4), c.printed) << c.value;

  std::vector<double> member = constant(1.2);
  member[5] = 0.89999999;
  const auto verdicts = evaluate_rule(rule("mean"), flat_suite({member}));
  const auto& band = verdict_for(verdicts, "mean spectrum");
  EXPECT_FALSE(band.passed);
  // The shortfall is relative to the limit: 0.00000001 / 0.9 is about 1.1e-8, or 1.1e-6 %. With
  // four decimals the line would read 0.9000 < 0.9.
  EXPECT_EQ(band.worst, "at 0.6 s: ratio 0.89999999 < 0.9, short by 1.1e-06 %");
}

TEST(SuiteRules, Eurocode8ZeroPeriodShortfallAgainstTheCallersAgSIsShownWithItsRealRatio) {
  // Seven members whose deck PGA is ag*S = 2.8204 m/s2; the corrective
  // wavelets left three of them a few parts in 1e5 under it.
  SuiteSpectra spectra = flat_suite(std::vector<std::vector<double>>(7, constant(1.2)));
  // The seven values add up to 19.74243, a mean of 2.820347; divided by 2.8204 this is about
  // 0.999981, short by 0.0019 %.
  spectra.member_pga = {2.8204, 2.82025, 2.8204, 2.82028, 2.8204, 2.8203, 2.8204};
  // Once given, this value takes the place of the target's PGA. Against the 3.0 of flat_suite the
  // same members would be short by 6 % and the text would say so.
  spectra.zero_period_target = 2.8204;
  spectra.zero_period_source = "--pga-target";
  const auto verdicts = evaluate_rule(rule("ec8"), spectra);
  const auto& short_one = verdict_for(verdicts, "mean zero-period");
  EXPECT_FALSE(short_one.passed);
  EXPECT_EQ(short_one.criterion, "mean zero-period acceleration >= 1 x ag*S");
  EXPECT_EQ(short_one.clause, "EN 1998-1:2004 3.2.3.1.2(4)b");
  EXPECT_EQ(short_one.worst, "mean PGA 2.82035 against ag*S 2.8204 from --pga-target: ratio 0.99998 < 1, short by 0.0019 %");
  // A rounding to four decimals would print a ratio of 1.0000 beside the word FAIL; this guards
  // against it.
  EXPECT_EQ(short_one.worst.find("1.0000"), std::string::npos);

  spectra.member_pga.assign(7, 2.8204);
  EXPECT_TRUE(verdict_for(evaluate_rule(rule("ec8"), spectra), "mean zero-period").passed);
}

// ------------------------------------------------------- the scale factor

struct ScaleCase {
  const char* what;
  const char* rule;
  SuiteSpectra spectra;
};

std::vector<ScaleCase> scale_cases() {
  std::vector<ScaleCase> cases;
  {
    SuiteSpectra s = flat_suite(std::vector<std::vector<double>>(7, constant(1.2)));
    // The spectra stand at 1.2 x target, so the zero-period value alone sets the factor.
    // TheScaleFactorOfTheEurocode8Example takes this case by its place, the first; a new case
    // belongs after it.
    s.member_pga = {2.8204, 2.82025, 2.8204, 2.82028, 2.8204, 2.8203, 2.8204};
    s.zero_period_target = 2.8204;
    cases.push_back({"ec8: the zero-period value a few parts in 1e5 short", "ec8", s});
  }
  {
    std::vector<double> member = constant(1.0);
    // 0.85 at 0.5 s needs 0.9 / 0.85, about 1.0588; the PGA already equals its target and needs no
    // factor.
    member[4] = 0.85;
    cases.push_back({"ec8: the mean spectrum short at one period", "ec8", flat_suite({member, member, member})});
  }
  {
    SuiteSpectra s = pairs(11, 1.0, 1.2, 1.4);
    // 1.037 x target at 0.7 s is under the 1.1 of matched motions but over the 0.9 of scaled ones.
    // The case fails because the settings judge motions as matched unless told otherwise; the
    // factor is 1.1 / 1.037, about 1.0608.
    for (ComponentSet& set : s.sets) set.rotd100[6] = 10.37;
    cases.push_back({"asce7-16: the mean maximum-direction spectrum short", "asce7-16", s});
    cases.push_back({"asce7-22: the mean maximum-direction spectrum short", "asce7-22", s});
  }
  // 1.21 against 1.3 needs a factor of about 1.0744.
  cases.push_back({"tbec-2018: the mean SRSS spectrum short everywhere", "tbec-2018", pairs(11, 1.0, 1.2, 1.21)});
  {
    std::vector<double> member = constant(1.0);
    // The ten low values rise from 0.853 at index 3 to 0.862 at index 12. Nine in a row are
    // allowed, so it is enough to lift the highest, at the end of the run, to 0.9: the factor is
    // 0.9 / 0.862, about 1.0441, and not the larger 0.9 / 0.853.
    for (int p = 3; p < 13; ++p) member[static_cast<std::size_t>(p)] = 0.85 + 0.001 * p;
    cases.push_back({"single: ten adjacent periods below 0.9", "single", flat_suite({constant(1.0), member})});
  }
  return cases;
}

TEST(SuiteRules, TheLeastScaleFactorMakesTheAmplitudeCriteriaPassAndNoLessDoes) {
  for (const ScaleCase& c : scale_cases()) {
    SCOPED_TRACE(c.what);
    const RuleSettings settings = rule(c.rule);
    // The suite must fail before scaling, or a factor that passes would prove nothing.
    ASSERT_TRUE(fails(evaluate_rule(settings, c.spectra)));
    const ScaleAdvice advice = least_scale_factor(settings, c.spectra);
    ASSERT_TRUE(advice.possible);
    EXPECT_TRUE(advice.needed);
    EXPECT_GT(advice.factor, 1.0);
    EXPECT_FALSE(fails(evaluate_rule(settings, scaled_suite(c.spectra, advice.factor))));
    EXPECT_FALSE(fails(evaluate_rule(settings, scaled_suite(c.spectra, advice.applied))));
    EXPECT_TRUE(fails(evaluate_rule(settings, scaled_suite(c.spectra, 0.9999 * advice.factor))));
    // The next double below the factor must already fail. So the factor is the least to the last
    // bit, as evaluate_rule itself judges it, and not just close to the quotient of limit and
    // ratio.
    EXPECT_TRUE(fails(evaluate_rule(settings, scaled_suite(c.spectra, std::nextafter(advice.factor, 0.0)))));
    // The factor to apply: not below the least, eight significant digits
    // at most, printed as it is, and a millionth less fails.
    EXPECT_GE(advice.applied, advice.factor * (1.0 + 1e-9));
    // Rounding up to eight significant digits may add about 1e-7 to a factor between 1 and 10, and
    // the bounds leave room for that and for a small margin above the least factor.
    EXPECT_LT(advice.applied, advice.factor * (1.0 + 1.1e-7));
    EXPECT_TRUE(fails(evaluate_rule(settings, scaled_suite(c.spectra, advice.applied * (1 - 1e-6)))));
    // The text must read back as the very same number, since a user copies it into the command
    // that scales the suite. A shorter text could round to a factor that fails.
    EXPECT_EQ(std::strtod(advice.applied_text.c_str(), nullptr), advice.applied);
    EXPECT_NE(advice.text.find("scale every motion by " + advice.applied_text), std::string::npos) << advice.text;
    EXPECT_FALSE(advice.setting.empty());
  }
}

TEST(SuiteRules, TheScaleFactorOfTheEurocode8ExampleIsSetByTheZeroPeriodValue) {
  const ScaleCase c = scale_cases()[0];
  const ScaleAdvice advice = least_scale_factor(rule("ec8"), c.spectra);
  // 19.74243 is the sum of the seven PGA values, so the quotient is about 1.00001874. Rounded up
  // to eight significant digits this gives the 1.0000188 expected next.
  EXPECT_NEAR(advice.factor, 2.8204 / (19.74243 / 7.0), 1e-14);
  EXPECT_EQ(advice.applied_text, "1.0000188");
  EXPECT_EQ(advice.setting, "mean zero-period acceleration >= 1 x ag*S");
  EXPECT_FALSE(advice.breaks_upper);
}

TEST(SuiteRules, TheScaleFactorSaysWhetherItBreaksAnUpperBound) {
  // Ten adjacent periods at 0.85 need a factor of about 1.06; a member at
  // 1.25 somewhere else then goes above 1.3 x target.
  std::vector<double> low = constant(1.0);
  for (int p = 3; p < 13; ++p) low[static_cast<std::size_t>(p)] = 0.85;
  std::vector<double> high = low;
  // Index 16 is 1.7 s. The factor 0.9 / 0.85 takes the 1.25 there to about 1.3235, which is over
  // 1.3 by 1.8 %; unscaled, the member keeps the upper bound.
  high[16] = 1.25;
  struct Case {
    const char* what;
    std::vector<double> member;
    bool breaks;
    const char* says;
  } cases[] = {
      {"no member near the upper bound", low, false, "it keeps every upper bound of the rule"},
      {"a member at 1.25 x target", high, true,
       "breaks an upper bound: each member never above 1.3 x target: member-1: highest at 1.7 s: ratio 1.3235 > 1.3, over by 1.8 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The least factor comes from the lower bounds alone and is the same in both cases. A broken
    // upper bound is reported beside it and doesn't change it.
    const ScaleAdvice advice = least_scale_factor(rule("single"), flat_suite({constant(1.0), c.member}));
    EXPECT_NEAR(advice.factor, 0.9 / 0.85, 1e-12);
    EXPECT_EQ(advice.breaks_upper, c.breaks);
    EXPECT_NE(advice.text.find(c.says), std::string::npos) << advice.text;
  }
}

TEST(SuiteRules, TheScaleFactorWhenScalingChangesNothingOrCannotHelp) {
  // No amplitude criterion: nothing to scale to.
  const ScaleAdvice independence = least_scale_factor(rule("independence"), pairs(3, 1.0, 1.2, 1.4));
  EXPECT_FALSE(independence.has_amplitude_criteria);
  EXPECT_TRUE(independence.text.empty());
  // A member of zeros in the band: no factor lifts the mean of one member.
  const ScaleAdvice zeros = least_scale_factor(rule("mean"), flat_suite({constant(0.0)}));
  EXPECT_TRUE(zeros.has_amplitude_criteria);
  EXPECT_FALSE(zeros.possible);
  EXPECT_NE(zeros.text.find("no uniform factor meets the amplitude criteria: mean spectrum"), std::string::npos)
      << zeros.text;
  // A suite that passes: the least factor is below 1, and nothing is asked.
  const ScaleAdvice passing = least_scale_factor(rule("mean"), flat_suite({constant(1.2)}));
  EXPECT_TRUE(passing.possible);
  EXPECT_FALSE(passing.needed);
  // 0.9 / 1.2 = 0.75. The factor is worked out for a passing suite too and tells how far it could
  // be scaled down; the text gives it rounded up, as 0.75000001.
  EXPECT_NEAR(passing.factor, 0.75, 1e-15);
  EXPECT_EQ(passing.text.rfind("the amplitude criteria pass; the least factor that passes is 0.75000001 (rounded up", 0), 0u)
      << passing.text;
}

TEST(SuiteRules, SpectraOffTheGridAreNotJudged) {
  SuiteSpectra short_member = flat_suite({constant(1.0), constant(1.0), constant(1.0)});
  // One member loses its last period, which leaves 19 values of 20. In the other suite a component
  // of the fifth set is cut to 7.
  short_member.members[1].pop_back();
  SuiteSpectra short_component = pairs(11, 1.0, 1.2, 1.4);
  short_component.sets[4].components[1].resize(7);
  for (const SuiteSpectra& spectra : {short_member, short_component}) {
    const auto verdicts = evaluate_rule(rule("ec8"), spectra);
    // The one verdict takes the place of the rule's own criteria, since a comparison by index
    // would read past the end of the shorter spectrum.
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_FALSE(verdicts[0].passed);
    EXPECT_EQ(verdicts[0].worst, "a spectrum has another number of periods than the grid's 20");
  }
}

TEST(SuiteRules, SharedBestSeedsArePaired) {
  // The seed 101 stands at 0, 3 and 6, and 102 at 1 and 5. A repeat is paired with the first place
  // of its seed, so 101 gives 0-3 and 0-6 but not 3-6, and the pairs come in the order of the
  // later place.
  const std::vector<std::optional<std::int64_t>> seeds = {101, 102, std::nullopt, 101, 103, 102, 101};
  const auto shared = shared_best_seeds(seeds);
  ASSERT_EQ(shared.size(), 3u);
  EXPECT_EQ(shared[0].first, 0);
  EXPECT_EQ(shared[0].second, 3);
  EXPECT_EQ(shared[0].seed, 101);
  EXPECT_EQ(shared[1].first, 1);
  EXPECT_EQ(shared[1].second, 5);
  EXPECT_EQ(shared[2].first, 0);
  EXPECT_EQ(shared[2].second, 6);
  // Two members without a seed don't share one, so empty values must not be compared as equal.
  EXPECT_TRUE(shared_best_seeds({1, 2, 3, std::nullopt, std::nullopt}).empty());
}

}  // namespace
