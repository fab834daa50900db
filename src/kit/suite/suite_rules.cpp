#include "kit/suite/suite_rules.h"

#include <cmath>
#include <cstdio>

#include "kit/text_fields.h"

namespace synthoseis::kit {

namespace {

// Every number of every rule. The sources are named in docs/suites.md.
constexpr RuleNumbers kRules[] = {
    // name    members  mean-resp  mean   from  to   ZPA  stationary  lower upper adjacent D5-75 per-decade damping
    {"ec8",    3,       7,         0.9,   0.2,  2.0, 1.0, 10.0,       0.0,  0.0,  0,       0.0,  100,       0.05,
     "EN 1998-1:2004, 3.2.3.1.2: artificial accelerograms"},
    {"mean",   1,       0,         0.9,   0.0,  0.0, 0.0, 0.0,        0.0,  0.0,  0,       0.0,  100,       0.0,
     "the general form: mean spectrum against a ratio of the target over a period band"},
    {"single", 1,       0,         0.0,   0.0,  0.0, 0.0, 0.0,        0.9,  1.3,  9,       6.0,  100,       0.05,
     "US NRC Standard Review Plan 3.7.1: a single synthetic time history"},
};

std::string at_period(double period, double ratio) {
  return "at " + formatted("%.4g", period) + " s: ratio " + formatted("%.4f", ratio);
}

}  // namespace

std::span<const RuleNumbers> rule_table() { return kRules; }

const RuleNumbers* find_rule(std::string_view name) {
  for (const RuleNumbers& rule : kRules) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

std::vector<double> mean_spectrum(const SuiteSpectra& spectra) {
  std::vector<double> mean(spectra.periods.size(), 0.0);
  if (spectra.members.empty()) return mean;
  for (std::size_t p = 0; p < mean.size(); ++p) {
    double sum = 0.0;
    for (const auto& member : spectra.members) sum += member[p];
    mean[p] = sum / static_cast<double>(spectra.members.size());
  }
  return mean;
}

double d5_75(std::span<const double> husid_fraction, double dt) {
  std::size_t i = 0;
  while (i < husid_fraction.size() && !(husid_fraction[i] >= 0.05)) ++i;
  if (i == husid_fraction.size()) return 0.0;
  const std::size_t i5 = i;
  while (i < husid_fraction.size() && !(husid_fraction[i] >= 0.75)) ++i;
  if (i == husid_fraction.size()) return 0.0;
  return static_cast<double>(i) * dt - static_cast<double>(i5) * dt;
}

std::int64_t longest_run_below(std::span<const double> values, double limit) {
  std::int64_t longest = 0, run = 0;
  for (double value : values) {
    run = value < limit ? run + 1 : 0;
    if (run > longest) longest = run;
  }
  return longest;
}

std::vector<CriterionVerdict> evaluate_rule(const RuleSettings& rule, const SuiteSpectra& spectra) {
  const RuleNumbers& n = rule.numbers;
  std::vector<CriterionVerdict> verdicts;
  const auto count = static_cast<std::int64_t>(spectra.members.size());

  {
    CriterionVerdict v;
    v.criterion = "at least " + std::to_string(n.min_members) + " member" + (n.min_members == 1 ? "" : "s");
    v.passed = count >= n.min_members;
    v.worst = std::to_string(count) + " member" + (count == 1 ? "" : "s");
    verdicts.push_back(v);
  }
  if (n.damping > 0) {
    CriterionVerdict v;
    v.criterion = "spectra at " + formatted("%g", n.damping * 100) + " % damping, as the rule is written";
    v.passed = std::fabs(spectra.damping - n.damping) < 1e-12;
    v.warning_only = true;
    v.worst = "primary damping " + formatted("%g", spectra.damping * 100) + " %";
    verdicts.push_back(v);
  }
  if (n.members_for_mean_response > 0) {
    CriterionVerdict v;
    v.criterion = std::to_string(n.members_for_mean_response) + " or more members to use mean responses";
    v.passed = count >= n.members_for_mean_response;
    v.warning_only = true;
    v.worst = std::to_string(count) + " member" + (count == 1 ? "" : "s");
    verdicts.push_back(v);
  }
  if (n.mean_zero_period_ratio > 0 && count > 0) {
    double sum = 0.0;
    for (double pga : spectra.member_pga) sum += pga;
    const double mean = sum / static_cast<double>(count);
    CriterionVerdict v;
    v.criterion = "mean zero-period acceleration >= " + formatted("%g", n.mean_zero_period_ratio) + " x target PGA";
    v.passed = mean >= n.mean_zero_period_ratio * spectra.target_pga;
    v.worst_period = 0.0;
    v.worst_ratio = mean / spectra.target_pga;
    v.worst = "mean PGA " + formatted("%.6g", mean) + " against " + formatted("%.6g", spectra.target_pga) +
              ": ratio " + formatted("%.4f", v.worst_ratio);
    verdicts.push_back(v);
  }
  if (n.mean_lower_ratio > 0 && count > 0) {
    const std::vector<double> mean = mean_spectrum(spectra);
    CriterionVerdict v;
    v.criterion = "mean spectrum >= " + formatted("%g", n.mean_lower_ratio) + " x target from " +
                  formatted("%.4g", rule.band_from) + " to " + formatted("%.4g", rule.band_to) + " s";
    bool any = false;
    for (std::size_t p = 0; p < spectra.periods.size(); ++p) {
      const double period = spectra.periods[p];
      if (period < rule.band_from || period > rule.band_to) continue;
      const double ratio = mean[p] / spectra.target[p];
      if (!(mean[p] >= n.mean_lower_ratio * spectra.target[p])) v.passed = false;
      if (!any || ratio < v.worst_ratio) {
        v.worst_ratio = ratio;
        v.worst_period = period;
      }
      any = true;
    }
    if (!any) v.passed = false;
    v.worst = any ? at_period(v.worst_period, v.worst_ratio) : "no period of the grid in the band";
    verdicts.push_back(v);
  }
  if (n.stationary_seconds > 0) {
    CriterionVerdict v;
    v.criterion = "stationary part of the envelope >= " + formatted("%g", n.stationary_seconds) + " s";
    v.passed = spectra.stationary_seconds >= n.stationary_seconds;
    v.warning_only = true;
    v.worst = formatted("%.4g", spectra.stationary_seconds) + " s";
    verdicts.push_back(v);
  }
  if (n.single_lower > 0) {
    CriterionVerdict v;
    v.criterion = "each member below " + formatted("%g", n.single_lower) + " x target at no more than " +
                  std::to_string(n.single_max_adjacent_low) + " adjacent periods";
    std::int64_t longest = -1;
    for (std::size_t m = 0; m < spectra.members.size(); ++m) {
      std::int64_t run = 0, member_longest = 0;
      double lowest = 0, lowest_period = 0;
      for (std::size_t p = 0; p < spectra.periods.size(); ++p) {
        const double value = spectra.members[m][p], target = spectra.target[p];
        run = value < n.single_lower * target ? run + 1 : 0;
        if (run > member_longest) member_longest = run;
        if (p == 0 || value / target < lowest) {
          lowest = value / target;
          lowest_period = spectra.periods[p];
        }
      }
      if (member_longest > n.single_max_adjacent_low) v.passed = false;
      if (member_longest > longest || (member_longest == longest && lowest < v.worst_ratio)) {
        longest = member_longest;
        v.worst_ratio = lowest;
        v.worst_period = lowest_period;
        v.worst = spectra.member_names[m] + ": " + std::to_string(member_longest) + " adjacent periods below, lowest " +
                  at_period(lowest_period, lowest);
      }
    }
    verdicts.push_back(v);
  }
  if (n.single_upper > 0) {
    CriterionVerdict v;
    v.criterion = "each member never above " + formatted("%g", n.single_upper) + " x target";
    bool any = false;
    for (std::size_t m = 0; m < spectra.members.size(); ++m) {
      for (std::size_t p = 0; p < spectra.periods.size(); ++p) {
        const double value = spectra.members[m][p], target = spectra.target[p];
        if (value > n.single_upper * target) v.passed = false;
        if (!any || value / target > v.worst_ratio) {
          v.worst_ratio = value / target;
          v.worst_period = spectra.periods[p];
          v.worst = spectra.member_names[m] + ": highest " + at_period(v.worst_period, v.worst_ratio);
        }
        any = true;
      }
    }
    verdicts.push_back(v);
  }
  if (n.min_d5_75_seconds > 0) {
    CriterionVerdict v;
    v.criterion = "each member's strong-motion duration D5-75 >= " + formatted("%g", n.min_d5_75_seconds) + " s";
    for (std::size_t m = 0; m < spectra.member_d5_75.size(); ++m) {
      const double duration = spectra.member_d5_75[m];
      if (!(duration >= n.min_d5_75_seconds)) v.passed = false;
      if (m == 0 || duration < v.worst_ratio) {
        v.worst_ratio = duration;
        v.worst = spectra.member_names[m] + ": D5-75 " + formatted("%.4f", duration) + " s";
      }
    }
    verdicts.push_back(v);
  }
  return verdicts;
}

}  // namespace synthoseis::kit
