// The acceptance rules of a suite at their boundaries, on small spectra
// built by hand: a flat target of 10 and members scaled from it.
#include <gtest/gtest.h>

#include <vector>

#include "kit/suite/suite_rules.h"
#include "kit/suite/suite_run.h"

namespace {

using namespace synthoseis::kit;

// Periods 0.1 .. 2.0 s in 20 steps; the target is 10 everywhere, the PGA 3.
SuiteSpectra flat_suite(const std::vector<std::vector<double>>& member_ratios) {
  SuiteSpectra s;
  for (int p = 0; p < 20; ++p) s.periods.push_back(0.1 * (p + 1));
  s.target.assign(s.periods.size(), 10.0);
  s.target_pga = 3.0;
  s.stationary_seconds = 10.0;
  s.damping = 0.05;
  for (std::size_t m = 0; m < member_ratios.size(); ++m) {
    std::vector<double> values;
    for (double ratio : member_ratios[m]) values.push_back(ratio * 10.0);
    s.members.push_back(values);
    s.member_names.push_back("member-" + std::to_string(m));
    s.member_pga.push_back(3.0);
    s.member_d5_75.push_back(8.0);
  }
  return s;
}

std::vector<double> constant(double ratio) { return std::vector<double>(20, ratio); }

RuleSettings rule(const char* name, double from = 0.2, double to = 1.0) {
  RuleSettings settings;
  settings.numbers = *find_rule(name);
  settings.band_from = from;
  settings.band_to = to;
  return settings;
}

const CriterionVerdict& verdict_for(const std::vector<CriterionVerdict>& verdicts, const std::string& start) {
  for (const auto& v : verdicts) {
    if (v.criterion.rfind(start, 0) == 0) return v;
  }
  static CriterionVerdict none;
  ADD_FAILURE() << "no criterion starting with " << start;
  return none;
}

struct MeanCase {
  const char* what;
  std::vector<std::vector<double>> members;
  const char* criterion;
  bool passes;
};

TEST(SuiteRules, MeanRulesAtTheirBoundaries) {
  // The band 0.2 .. 1.0 s holds periods 2 .. 10 (index 1 .. 9).
  std::vector<double> low_inside = constant(1.0), low_outside = constant(1.0);
  low_inside[5] = 0.8999;
  low_outside[14] = 0.5;
  std::vector<double> at_ratio = constant(1.0);
  at_ratio[5] = 0.9;
  const MeanCase cases[] = {
      {"two members are too few", {constant(1), constant(1)}, "at least 3", false},
      {"three members are enough", {constant(1), constant(1), constant(1)}, "at least 3", true},
      {"mean 0.8999 inside the band fails", {low_inside, low_inside, low_inside}, "mean spectrum", false},
      {"mean exactly 0.9 inside the band passes", {at_ratio, at_ratio, at_ratio}, "mean spectrum", true},
      {"a low mean outside the band does not count", {low_outside, low_outside, low_outside}, "mean spectrum", true},
      {"one member low, the mean still at 0.9", {constant(1.0), constant(1.0), [] {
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
  for (const Case& c : cases) {
    SuiteSpectra spectra = flat_suite({constant(1), constant(1), constant(1)});
    spectra.member_pga = {c.first, c.second, c.third};
    EXPECT_EQ(verdict_for(evaluate_rule(rule("ec8"), spectra), "mean zero-period").passed, c.passes)
        << c.first << " " << c.second << " " << c.third;
  }
}

TEST(SuiteRules, ShortStationaryPartFewMembersAndAnotherDampingWarnButDoNotFail) {
  SuiteSpectra spectra = flat_suite({constant(1), constant(1), constant(1)});
  spectra.stationary_seconds = 9.99;
  spectra.damping = 0.02;
  const auto verdicts = evaluate_rule(rule("ec8"), spectra);
  bool fails = false;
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
    for (int p = c.first_low; p < c.first_low + c.low_count; ++p) member[static_cast<std::size_t>(p)] = 0.89;
    member[1] = c.peak;
    SuiteSpectra spectra = flat_suite({constant(1.0), member});
    spectra.member_d5_75[1] = c.d5_75;
    EXPECT_EQ(verdict_for(evaluate_rule(rule("single"), spectra), c.criterion).passed, c.passes);
  }
}

TEST(SuiteRules, TwoRunsBelowTheLowerBoundAreCountedApart) {
  std::vector<double> member = constant(1.0);
  for (int p : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19}) member[static_cast<std::size_t>(p)] = 0.5;
  EXPECT_EQ(longest_run_below(member, 0.9), 9);
  EXPECT_TRUE(verdict_for(evaluate_rule(rule("single"), flat_suite({member})), "each member below").passed);
}

TEST(SuiteRules, StrongMotionDurationFromTheHusidSeries) {
  // 5 % first reached at sample 2, 75 % at sample 7 (a value just under it
  // at sample 6); dt 0.5 s.
  const std::vector<double> husid = {0.0, 0.01, 0.05, 0.2, 0.5, 0.7, 0.7499999, 0.75, 0.9, 1.0};
  EXPECT_DOUBLE_EQ(d5_75(husid, 0.5), 2.5);
  EXPECT_DOUBLE_EQ(d5_75(std::vector<double>{0.0, 0.04, 0.049}, 0.01), 0.0);
  EXPECT_DOUBLE_EQ(d5_75(std::vector<double>{}, 0.01), 0.0);
  EXPECT_DOUBLE_EQ(d5_75(std::vector<double>{0.0, 0.8, 1.0}, 0.01), 0.0);  // both at one sample
}

TEST(SuiteRules, SharedBestSeedsArePaired) {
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
  EXPECT_TRUE(shared_best_seeds({1, 2, 3, std::nullopt, std::nullopt}).empty());
}

}  // namespace
