/*
 * Judges a suite's response spectra against the criteria of a rule and finds the least uniform
 * factor with which its amplitude criteria pass. The limits sit in one constant table;
 * evaluate_rule turns a rule's limits and the spectra into a list of verdicts, and an optional
 * criterion whose number is zero is left out. Single motions are judged directly, while sets are
 * split into one suite per component, judged by their pair spectra, or both, as the rule's numbers
 * ask. least_scale_factor runs evaluate_rule repeatedly on scaled copies, steered by the amplitude
 * and upper_bound flags of the verdicts. Nothing is kept between calls.
 */
#include "kit/suite/suite_rules.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "kit/run/text_fields.h"
#include "kit/target/code_numbers.h"

namespace synthoseis::kit {

namespace {

// Every number of every rule, with its clause (EN 1998-1's least
// stationary duration from codes/, where the code spectra take it too).
// The rules and their sources are explained in docs/suites.md.
constexpr RuleNumbers kRules[] = {
    {.name = "ec8",
     .min_members = 3,                .min_members_clause = "EN 1998-1:2004 3.2.3.1.2(4)a",
     .members_for_mean_response = 7,  .members_for_mean_response_clause = "EN 1998-1:2004 4.3.3.4.3(3)",
     .mean_lower_ratio = 0.9,         .mean_lower_clause = "EN 1998-1:2004 3.2.3.1.2(4)c",
     .band_from_t1 = 0.2,
     .band_to_t1 = 2.0,               .band_clause = "EN 1998-1:2004 3.2.3.1.2(4)c",
     .mean_zero_period_ratio = 1.0,   .zero_period_clause = "EN 1998-1:2004 3.2.3.1.2(4)b",
     .stationary_seconds = kEc8LeastStationaryDuration.value,
     .stationary_clause = kEc8LeastStationaryDuration.clause,
     .per_decade = 100,
     .damping = 0.05,                 .damping_clause = "EN 1998-1:2004 3.2.3.1.2(1)P",
     .source = "EN 1998-1:2004, 3.2.3.1.2: artificial accelerograms",
     .period_option = "--T1",
     .target_code = "ec8"},
    {.name = "asce7-16",
     .min_members = 11,               .min_members_clause = "ASCE/SEI 7-16 16.2.2",
     .band_clause = "ASCE/SEI 7-16 16.2.3.1",
     .per_decade = 100,
     .damping = 0.05,                 .damping_clause = "ASCE/SEI 7-16 chapter 16: the 5 %-damped target spectrum",
     .source = "ASCE/SEI 7-16, chapter 16: pairs of horizontal components, maximum-direction spectra",
     .components_of_sets = false,
     .set_spectrum = SetSpectrum::rotd100,
     .set_lower_ratio = 0.9,          .set_lower_clause = "ASCE/SEI 7-16 16.2.3.2",
     .set_lower_ratio_matched = 1.1,  .set_lower_matched_clause = "ASCE/SEI 7-16 16.2.3.3",
     .band_required = true,
     .target_code = "asce7-16"},
    // The numbers of 7-16's chapter 16 as secondary sources give them for
    // 7-22; not confirmed against the standard's text.
    {.name = "asce7-22",
     .min_members = 11,               .min_members_clause = "ASCE/SEI 7-22 16.2.2, not confirmed",
     .band_clause = "ASCE/SEI 7-22 16.2.3.1, not confirmed",
     .per_decade = 100,
     .damping = 0.05,                 .damping_clause = "ASCE/SEI 7-22 chapter 16: the 5 %-damped target spectrum, not confirmed",
     .source = "ASCE/SEI 7-22, chapter 16: pairs of horizontal components, maximum-direction spectra "
               "(clauses not confirmed against the standard's text)",
     .components_of_sets = false,
     .set_spectrum = SetSpectrum::rotd100,
     .set_lower_ratio = 0.9,          .set_lower_clause = "ASCE/SEI 7-22 16.2.3.2, not confirmed",
     .set_lower_ratio_matched = 1.1,  .set_lower_matched_clause = "ASCE/SEI 7-22 16.2.3.3, not confirmed",
     .band_required = true,
     .note_title = "differences from asce7-16",
     .note = "the target is the 7-22 multi-period spectrum (target asce7-22), not the two-period spectrum of "
             "7-16 11.4.6; the criteria are those of asce7-16: 11 sets, the mean of their maximum-direction "
             "spectra >= 1.1 x target (matched) or 0.9 x target (scaled) over the period range",
     .note_clause = "ASCE/SEI 7-22 chapter 16, not confirmed",
     .target_code = "asce7-22"},
    {.name = "tbec-2018",
     .min_members = 11,               .min_members_clause = "TBEC-2018 2.5",
     .mean_lower_ratio = 1.0,         .mean_lower_clause = "TBEC-2018 2.5: one component",
     .band_from_t1 = 0.2,
     .band_to_t1 = 1.5,               .band_clause = "TBEC-2018 2.5",
     .per_decade = 100,
     .damping = 0.05,                 .damping_clause = "TBEC-2018 2.5: the 5 %-damped design spectrum",
     .source = "TBEC-2018 (Turkish Building Earthquake Code), 2.5: records for time-history analysis",
     .components_of_sets = false,
     .set_spectrum = SetSpectrum::srss,
     .set_lower_ratio = 1.3,          .set_lower_clause = "TBEC-2018 2.5: pairs, SRSS",
     .period_option = "--Tp",
     .target_code = "tbec-2018"},
    // Codes whose record count and band for time-history analysis could not
    // be confirmed: the engineer gives them.
    {.name = "nz-ts1170.5",
     .min_members_clause = "the engineer's --min-members",
     .mean_lower_clause = "the engineer's --ratio",
     .band_clause = "the engineer's --period-range",
     .per_decade = 100,
     .damping = 0.05,                 .damping_clause = "TS 1170.5: the 5 %-damped site spectrum, not confirmed",
     .source = "TS 1170.5: time-history analysis, with the engineer's record count, ratio and period band",
     .numbers_given = true,
     .note_title = "the rule's numbers are the engineer's",
     .note = "TS 1170.5's record count, ratio and period band for time-history analysis could not be confirmed "
             "against the standard's text: --min-members, --ratio and --period-range give them",
     .target_code = "nz-ts1170.5"},
    {.name = "gb50011",
     .min_members_clause = "the engineer's --min-members",
     .mean_lower_clause = "the engineer's --ratio",
     .band_clause = "the engineer's --period-range",
     .per_decade = 100,
     .source = "GB 50011: time-history analysis, with the engineer's record count, ratio and period band",
     .numbers_given = true,
     .note_title = "the rule's numbers are the engineer's",
     .note = "GB 50011's record count and the agreement of the records' mean spectrum with the curve for "
             "time-history analysis could not be confirmed against the code's text: --min-members, --ratio and "
             "--period-range give them",
     .target_code = "gb50011"},
    {.name = "independence",
     .min_members = 1,
     .per_decade = 100,
     .source = "ASCE 4-98: statistically independent components",
     .components_of_sets = false,
     .max_correlation = 0.3,          .correlation_clause = "ASCE 4-98"},
    {.name = "mean",
     .min_members = 1,
     .mean_lower_ratio = 0.9,
     .per_decade = 100,
     .source = "the general form: mean spectrum against a ratio of the target over a period band"},
    {.name = "single",
     .min_members = 1,
     .single_lower = 0.9,
     .single_upper = 1.3,
     .single_max_adjacent_low = 9,    .single_clause = "US NRC SRP 3.7.1 (NUREG-0800): a single synthetic time history",
     .min_d5_75_seconds = 6.0,        .d5_75_clause = "US NRC SRP 3.7.1 (NUREG-0800): a single synthetic time history",
     .per_decade = 100,               .per_decade_clause = "US NRC SRP 3.7.1 (NUREG-0800): a single synthetic time history",
     .damping = 0.05,                 .damping_clause = "US NRC SRP 3.7.1 (NUREG-0800): a single synthetic time history",
     .source = "US NRC Standard Review Plan 3.7.1: a single synthetic time history"},
};

// A ratio to its limit and, for a failure, by how much it misses:
// "ratio 0.99996 < 1, short by 0.0042 %".
std::string ratio_against(double ratio, double limit, bool passed, bool upper) {
  // The text takes extra decimals until it differs from the limit's, so a failing ratio cannot be
  // printed as if it met the limit.
  std::string text = "ratio " + decimals_apart(ratio, limit, 4);
  if (!passed) {
    if (std::isnan(ratio)) return text + " (not a number)";
    // The miss is relative to the limit, not a difference of ratios: 0.85 against a lower limit of
    // 0.9 is 1 - 0.85 / 0.9, printed as "short by 5.6 %".
    const double miss = upper ? (ratio / limit - 1.0) * 100.0 : (1.0 - ratio / limit) * 100.0;
    text += (upper ? " > " : " < ") + formatted("%g", limit) + (upper ? ", over by " : ", short by ") +
            formatted("%.2g", miss) + " %";
  }
  return text;
}

std::string at_period(double period, double ratio, double limit, bool passed, bool upper) {
  return "at " + formatted("%.4g", period) + " s: " + ratio_against(ratio, limit, passed, upper);
}

// Adds a plain "s" for any count but one ("1 set", "0 sets", "11 sets"), so the unit must be a
// word with a regular plural.
std::string count_of(std::int64_t count, const char* unit) {
  return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

// The value with at least `digits` significant digits, more until it no
// longer reads as `other`.
std::string significant_apart(double value, double other, int digits) {
  // With 6 digits, 0.3500001 against 0.35 would read "0.35" twice, so the loop goes on to 7 and
  // returns "0.3500001". It stops at 17, where two different doubles always print differently;
  // equal values return at once with the digits asked for.
  for (int d = digits; d <= 17; ++d) {
    char a[64], b[64];
    std::snprintf(a, sizeof a, "%.*g", d, value);
    std::snprintf(b, sizeof b, "%.*g", d, other);
    if (value == other || std::string(a) != b || d == 17) return a;
  }
  return formatted("%.17g", value);
}

// The name of member (or set) m; a member the caller left unnamed gets
// its number.
std::string member_name(const SuiteSpectra& spectra, std::size_t m) {
  return m < spectra.member_names.size() ? spectra.member_names[m] : "member " + std::to_string(m + 1);
}

// A note, never a failure: the envelope's stationary part against the
// rule's least duration.
CriterionVerdict stationary_note(const RuleNumbers& n, double seconds) {
  // The verdict can have passed false and still be no failure, because warning_only is set;
  // whoever sums up the verdicts has to look at both.
  CriterionVerdict v;
  v.criterion = "stationary part of the envelope >= " + formatted("%g", n.stationary_seconds) + " s";
  v.limit = n.stationary_seconds;
  v.clause = n.stationary_clause;
  v.passed = seconds >= n.stationary_seconds;
  v.warning_only = true;
  v.worst = formatted("%.4g", seconds) + " s";
  return v;
}

// The single-motion criteria, today's suite of one motion per member, or
// one component of sets ("H1: " before each criterion).
// A mean spectrum against v.limit x target at every grid period in the
// rule's band: fails where it falls short (or is not a number), and names
// the period of its least ratio.
void judge_band(const RuleSettings& rule, const SuiteSpectra& spectra, const std::vector<double>& mean,
                CriterionVerdict& v) {
  // Tells whether a grid period has fallen in the band yet, so the first ratio is taken whatever
  // worst_ratio holds at the start.
  bool any = false;
  for (std::size_t p = 0; p < spectra.periods.size(); ++p) {
    const double period = spectra.periods[p];
    // Both ends of the band belong to it: a grid period equal to band_from or band_to is judged.
    if (period < rule.band_from || period > rule.band_to) continue;
    const double ratio = mean[p] / spectra.target[p];
    // Written as a negated >= so that a mean that is not a number fails; a plain < would let it
    // pass. The product is compared rather than the ratio, which serves only the text.
    if (!(mean[p] >= v.limit * spectra.target[p])) v.passed = false;
    // A ratio that is not a number replaces the worst so far and then stays, since no later ratio
    // compares as smaller than it. The verdict therefore names a period where the mean is
    // undefined rather than hiding it.
    if (!any || ratio < v.worst_ratio || std::isnan(ratio)) {
      v.worst_ratio = ratio;
      v.worst_period = period;
    }
    any = true;
  }
  // A band that holds no grid period fails, as there is nothing that shows the criterion to be
  // met.
  if (!any) v.passed = false;
  v.worst = any ? at_period(v.worst_period, v.worst_ratio, v.limit, v.passed, false)
                : "no period of the grid in the band";
}

// Judges one motion per member, so it serves a plain suite and, through component_suite, each
// component of sets. The prefix tells the components' verdicts apart. With sets, with_stationary
// is false because evaluate_rule adds the envelope's note once for the whole suite instead of once
// per component.
void component_criteria(const RuleSettings& rule, const SuiteSpectra& spectra, const std::string& prefix,
                        bool with_stationary, std::vector<CriterionVerdict>& verdicts) {
  const RuleNumbers& n = rule.numbers;
  const auto count = static_cast<std::int64_t>(spectra.members.size());
  // An empty suite gets no verdict here, which also keeps the mean from dividing by zero; the
  // count of members is judged in evaluate_rule.
  if (n.mean_zero_period_ratio > 0 && count > 0) {
    double sum = 0.0;
    // The sum runs over member_pga but is divided by the number of members, so the two lists must
    // have one entry each per member.
    for (double pga : spectra.member_pga) sum += pga;
    const double mean = sum / static_cast<double>(count);
    const bool given = spectra.zero_period_target > 0;
    // A zero-period target given on its own comes before the target's PGA, and the wording of the
    // criterion and of its worst case follows the same choice.
    const double reference = given ? spectra.zero_period_target : spectra.target_pga;
    CriterionVerdict v;
    const std::string symbol = spectra.zero_period_symbol.empty() ? "ag*S" : spectra.zero_period_symbol;
    v.criterion = prefix + "mean zero-period acceleration >= " + formatted("%g", n.mean_zero_period_ratio) +
                  (given ? " x " + symbol : " x target PGA");
    v.limit = n.mean_zero_period_ratio;
    v.clause = n.zero_period_clause;
    // This flag puts the criterion into the search for a scale factor. It belongs only on criteria
    // that a larger factor can turn from failing to passing and never the other way.
    v.amplitude = true;
    v.passed = mean >= n.mean_zero_period_ratio * reference;
    v.worst_period = 0.0;
    // A mean of 0.34 against a reference of 0.35 gives 0.9714, which the text reports as short by
    // 2.9 % of a limit of 1.
    v.worst_ratio = mean / reference;
    const std::string source = spectra.zero_period_source.empty() ? "" : " from " + spectra.zero_period_source;
    v.worst = "mean PGA " + significant_apart(mean, reference, 6) + " against " + (given ? symbol + " " : "") +
              significant_apart(reference, mean, 6) + source + ": " +
              ratio_against(v.worst_ratio, v.limit, v.passed, false);
    verdicts.push_back(v);
  }
  if (n.mean_lower_ratio > 0 && count > 0) {
    const std::vector<double> mean = mean_spectrum(spectra);
    CriterionVerdict v;
    v.criterion = prefix + "mean spectrum >= " + formatted("%g", n.mean_lower_ratio) + " x target from " +
                  formatted("%.4g", rule.band_from) + " to " + formatted("%.4g", rule.band_to) + " s";
    v.limit = n.mean_lower_ratio;
    v.clause = n.mean_lower_clause;
    v.amplitude = true;
    // The limit has to be in the verdict before this call, because judge_band reads v.limit as the
    // ratio it judges by.
    judge_band(rule, spectra, mean, v);
    verdicts.push_back(v);
  }
  if (with_stationary && n.stationary_seconds > 0) verdicts.push_back(stationary_note(n, spectra.stationary_seconds));
  if (n.single_lower > 0) {
    CriterionVerdict v;
    v.criterion = prefix + "each member below " + formatted("%g", n.single_lower) + " x target at no more than " +
                  std::to_string(n.single_max_adjacent_low) + " adjacent periods";
    v.limit = n.single_lower;
    v.clause = n.single_clause;
    v.amplitude = true;
    // Starts below any real run, so the first member is recorded even when none of its periods is
    // low and the verdict still has a member to name.
    std::int64_t longest = -1;
    for (std::size_t m = 0; m < spectra.members.size(); ++m) {
      std::int64_t run = 0, member_longest = 0;
      double lowest = 0, lowest_period = 0;
      for (std::size_t p = 0; p < spectra.periods.size(); ++p) {
        const double value = spectra.members[m][p], target = spectra.target[p];
        // Counts neighbouring grid periods strictly below the limit; one that reaches it starts
        // the count again. With a limit of 0.9, the ratios 0.95, 0.88, 0.85, 0.92, 0.89 give runs
        // of 0, 1, 2, 0, 1 and a longest of 2. The count depends on the grid's density, which is
        // why the rule fixes the periods per decade too.
        run = value < n.single_lower * target ? run + 1 : 0;
        if (run > member_longest) member_longest = run;
        if (p == 0 || value / target < lowest) {
          lowest = value / target;
          lowest_period = spectra.periods[p];
        }
      }
      // The limit itself is allowed: with 9 in the table, a run of 9 passes and a run of 10 fails.
      const bool member_passed = member_longest <= n.single_max_adjacent_low;
      if (!member_passed) v.passed = false;
      // The worst member is the one with the longest run, and the lowest ratio only settles a tie.
      // The member named need not be the one with the lowest ratio of the suite.
      if (member_longest > longest || (member_longest == longest && lowest < v.worst_ratio)) {
        longest = member_longest;
        v.worst_ratio = lowest;
        v.worst_period = lowest_period;
        v.worst = member_name(spectra, m) + ": " + std::to_string(member_longest) +
                  " adjacent periods below, lowest at " + formatted("%.4g", lowest_period) + " s: ratio " +
                  decimals_apart(lowest, n.single_lower, 4);
      }
    }
    verdicts.push_back(v);
  }
  if (n.single_upper > 0) {
    CriterionVerdict v;
    v.criterion = prefix + "each member never above " + formatted("%g", n.single_upper) + " x target";
    v.limit = n.single_upper;
    v.clause = n.single_clause;
    // Marked as an upper bound and not as an amplitude criterion, because a larger factor makes it
    // harder to meet. Were it in the search, the factors that pass would no longer be all those
    // above a least one, and the bisection would not hold.
    v.upper_bound = true;
    bool any = false;
    std::size_t worst_member = 0;
    for (std::size_t m = 0; m < spectra.members.size(); ++m) {
      for (std::size_t p = 0; p < spectra.periods.size(); ++p) {
        const double value = spectra.members[m][p], target = spectra.target[p];
        if (value > n.single_upper * target) v.passed = false;
        // The highest ratio is tracked across all members and periods together, so the verdict
        // names one member and one period even when several exceed the limit.
        if (!any || value / target > v.worst_ratio) {
          v.worst_ratio = value / target;
          v.worst_period = spectra.periods[p];
          worst_member = m;
        }
        any = true;
      }
    }
    if (any) {
      v.worst = member_name(spectra, worst_member) + ": highest " +
                at_period(v.worst_period, v.worst_ratio, v.limit, v.passed, true);
    }
    verdicts.push_back(v);
  }
  // Uniform scaling leaves the duration as it is, so this criterion is not flagged as an amplitude
  // one.
  if (n.min_d5_75_seconds > 0) {
    CriterionVerdict v;
    v.criterion = prefix + "each member's strong-motion duration D5-75 >= " + formatted("%g", n.min_d5_75_seconds) + " s";
    v.limit = n.min_d5_75_seconds;
    v.clause = n.d5_75_clause;
    for (std::size_t m = 0; m < spectra.member_d5_75.size(); ++m) {
      const double duration = spectra.member_d5_75[m];
      // The negated comparison makes a duration that is not a number fail.
      if (!(duration >= n.min_d5_75_seconds)) v.passed = false;
      if (m == 0 || duration < v.worst_ratio) {
        // For this criterion worst_ratio and limit hold seconds, not ratios to a target.
        v.worst_ratio = duration;
        v.worst = member_name(spectra, m) + ": D5-75 " + decimals_apart(duration, n.min_d5_75_seconds, 4) + " s";
      }
    }
    verdicts.push_back(v);
  }
}

const char* set_spectrum_words(SetSpectrum which) {
  return which == SetSpectrum::rotd100 ? "maximum-direction (RotD100)" : "SRSS";
}

// Gives a reference into the set, which must outlive its use. Any choice other than rotd100 gets
// the SRSS spectrum, none included, so callers have to rule out none first, as mean_set_spectrum
// does.
const std::vector<double>& pair_spectrum_of(const ComponentSet& set, SetSpectrum which) {
  return which == SetSpectrum::rotd100 ? set.rotd100 : set.srss;
}

// The mean over the sets of their pair spectrum against ratio x target in
// the band.
CriterionVerdict set_criterion(const RuleSettings& rule, const SuiteSpectra& spectra) {
  const RuleNumbers& n = rule.numbers;
  // The stricter ratio for matched motions counts only where the rule has one. With asce7-16,
  // matched motions are held to 1.1 and scaled ones to 0.9; tbec-2018 has no matched ratio, so its
  // 1.3 holds for both.
  const bool matched = rule.matched && n.set_lower_ratio_matched > 0;
  CriterionVerdict v;
  v.limit = matched ? n.set_lower_ratio_matched : n.set_lower_ratio;
  v.clause = matched ? n.set_lower_matched_clause : n.set_lower_clause;
  v.amplitude = true;
  v.criterion = std::string("mean ") + set_spectrum_words(n.set_spectrum) + " spectrum >= " + formatted("%g", v.limit) +
                " x target from " + formatted("%.4g", rule.band_from) + " to " + formatted("%.4g", rule.band_to) +
                " s" + (n.set_lower_ratio_matched > 0 ? (matched ? ", matched motions" : ", scaled motions") : "");
  // A suite of single motions reaches this point under a rule that has no single-component form;
  // it gets a failed verdict with the reason instead of a mean over nothing.
  if (spectra.sets.empty()) {
    v.passed = false;
    v.worst = "the rule judges pairs of horizontal components: the suite has one component per member";
    return v;
  }
  for (std::size_t s = 0; s < spectra.sets.size(); ++s) {
    // Checked set by set so that the message can name the one without a pair spectrum;
    // mean_set_spectrum would only answer with zeros. It also covers a pair spectrum of the wrong
    // length, which evaluate_rule's check of the grid does not look at.
    if (pair_spectrum_of(spectra.sets[s], n.set_spectrum).size() != spectra.periods.size()) {
      v.passed = false;
      v.worst = member_name(spectra, s) + " has no pair of horizontal components";
      return v;
    }
  }
  const std::vector<double> mean = mean_set_spectrum(spectra, n.set_spectrum);
  judge_band(rule, spectra, mean, v);
  return v;
}

// |correlation| of every two components of every set against the limit,
// the whole record's coefficient judged, the strong motion's beside it.
CriterionVerdict correlation_criterion(const RuleNumbers& n, const SuiteSpectra& spectra) {
  CriterionVerdict v;
  v.limit = n.max_correlation;
  v.clause = n.correlation_clause;
  v.criterion = "|correlation| of every two components of a set <= " + formatted("%g", n.max_correlation);
  auto name = [&spectra](std::size_t c) {
    return c < spectra.components.size() ? spectra.components[c].name : "component " + std::to_string(c + 1);
  };
  // An undefined coefficient (a component without variation) is the worst.
  auto badness = [](double magnitude) {
    return std::isnan(magnitude) ? std::numeric_limits<double>::infinity() : magnitude;
  };
  bool any = false;
  for (std::size_t s = 0; s < spectra.sets.size(); ++s) {
    const ComponentSet& set = spectra.sets[s];
    for (std::size_t i = 0; i < set.correlation.size(); ++i) {
      // Only j above i is visited: each pair is judged once, and a component's correlation with
      // itself is left out.
      for (std::size_t j = i + 1; j < set.correlation[i].size(); ++j) {
        // The sign does not matter to the limit: -0.35 against 0.3 fails just as 0.35 does.
        const double magnitude = std::fabs(set.correlation[i][j]);
        const bool within = magnitude <= n.max_correlation;
        if (!within) v.passed = false;
        // The first pair is always taken; after it only a strictly worse one replaces it, so among
        // equals the earliest is named. An undefined coefficient counts as infinite and is not
        // displaced.
        if (any && !(badness(magnitude) > badness(v.worst_ratio))) continue;
        any = true;
        v.worst_ratio = magnitude;
        std::string strong;
        if (i < set.correlation_strong.size() && j < set.correlation_strong[i].size()) {
          // The strong motion's coefficient is printed with its sign and has no part in the
          // verdict; it is left out where the set has none for this pair.
          strong = " (D5-95: " + formatted("%.4f", set.correlation_strong[i][j]) + ")";
        }
        v.worst = member_name(spectra, s) + " " + name(i) + "-" + name(j) + ": |rho| " +
                  (std::isnan(magnitude) ? std::string("undefined (a component without variation)")
                                         : decimals_apart(magnitude, n.max_correlation, 4) +
                                               (within ? "" : " > " + formatted("%g", n.max_correlation))) +
                  strong;
      }
    }
  }
  // A suite of single motions, or of sets with one component each, fails here: without a pair
  // nothing shows independence.
  if (!any) {
    v.passed = false;
    v.worst = "no set of two or more components";
  }
  return v;
}

// True also when no verdict is an amplitude criterion, so least_scale_factor first checks that
// there is one.
bool amplitude_criteria_pass(const std::vector<CriterionVerdict>& verdicts) {
  for (const CriterionVerdict& v : verdicts) {
    if (v.amplitude && !v.passed) return false;
  }
  return true;
}

// The value rounded up to `digits` significant digits, as a double that
// prints as those digits and is not below the value.
double round_up_significant(double value, int digits) {
  // Printing rounds to nearest, so the result may lie below the value and then needs one more
  // unit. With 3 digits, 1.234 prints as 1.23e+00, which is too small; the mantissa 123 becomes
  // 124 and "124e-2" reads back as 1.24.
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
  double rounded = std::strtod(text, nullptr);
  if (rounded >= value) return rounded;
  // One unit more in the last digit: the mantissa as a whole number.
  const char* e = std::strchr(text, 'e');
  const int exponent = std::atoi(e + 1);
  std::string mantissa;
  for (const char* c = text; c < e; ++c) {
    if (*c != '.') mantissa += *c;
  }
  // Working on the mantissa as a whole number lets the carry take care of itself: 9.994 to 3
  // digits goes from 999 to 1000, and "1000e-2" is 10. Adding a small double instead could give a
  // value that does not print as the wanted digits.
  const long long next = std::atoll(mantissa.c_str()) + 1;
  std::snprintf(text, sizeof text, "%llde%d", next, exponent - (digits - 1));
  return std::strtod(text, nullptr);
}

}  // namespace

// Rules with numbers_given have no ratio in the table, since the engineer supplies it, so that
// flag has to count as having a band.
bool has_band(const RuleNumbers& rule) {
  return rule.mean_lower_ratio > 0 || rule.set_lower_ratio > 0 || rule.numbers_given;
}

std::span<const RuleNumbers> rule_table() { return kRules; }

// The name must match exactly, case included; an unknown one gives a null pointer. The pointer
// leads into the constant table and stays valid for the whole run.
const RuleNumbers* find_rule(std::string_view name) {
  for (const RuleNumbers& rule : kRules) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

// Against 0.9, the value 0.89996 would read 0.9000 at 4 decimals, so it is returned as 0.89996.
// Equal values keep the decimals asked for, and the loop ends at 17 even if the texts still agree.
std::string decimals_apart(double value, double other, int decimals) {
  for (int d = decimals; d <= 17; ++d) {
    // Fixed notation writes out every digit before the point, up to 309 for the largest double, so
    // these buffers are much larger than those for significant digits.
    char a[400], b[400];
    std::snprintf(a, sizeof a, "%.*f", d, value);
    std::snprintf(b, sizeof b, "%.*f", d, other);
    if (value == other || std::string(a) != b || d == 17) return a;
  }
  return formatted("%.17f", value);
}

// An empty suite gives zeros on the whole grid. Each member must have a value for every period;
// evaluate_rule checks that before its criteria call this.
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

std::vector<double> mean_set_spectrum(const SuiteSpectra& spectra, SetSpectrum which) {
  std::vector<double> mean(spectra.periods.size(), 0.0);
  if (spectra.sets.empty() || which == SetSpectrum::none) return mean;
  for (const ComponentSet& set : spectra.sets) {
    // One set without a fitting pair spectrum turns the whole mean into zeros, rather than a mean
    // over the remaining sets that would pass for the suite's.
    if (pair_spectrum_of(set, which).size() != mean.size()) return std::vector<double>(mean.size(), 0.0);
  }
  for (std::size_t p = 0; p < mean.size(); ++p) {
    double sum = 0.0;
    for (const ComponentSet& set : spectra.sets) sum += pair_spectrum_of(set, which)[p];
    mean[p] = sum / static_cast<double>(spectra.sets.size());
  }
  return mean;
}

// Turns component number `component` of every set into a suite of single motions, so that
// component_criteria can judge it unchanged. The result has no sets, and its member names are
// those of the sets.
SuiteSpectra component_suite(const SuiteSpectra& spectra, std::size_t component) {
  SuiteSpectra one;
  one.periods = spectra.periods;
  one.target = spectra.target;
  one.target_pga = spectra.target_pga;
  one.stationary_seconds = spectra.stationary_seconds;
  one.damping = spectra.damping;
  one.zero_period_target = spectra.zero_period_target;
  one.zero_period_source = spectra.zero_period_source;
  one.zero_period_symbol = spectra.zero_period_symbol;
  if (component < spectra.components.size()) {
    const ComponentTarget& own = spectra.components[component];
    // A component's own spectrum replaces the common target only if it fits the grid; an empty one
    // leaves the common target in place.
    if (own.spectrum.size() == spectra.periods.size()) one.target = own.spectrum;
    // Value, source and symbol are replaced together, so the text does not quote one target's
    // number with another's origin.
    if (own.zero_period_target > 0) {
      one.zero_period_target = own.zero_period_target;
      one.zero_period_source = own.zero_period_source;
      one.zero_period_symbol = own.zero_period_symbol;
    }
  }
  for (std::size_t s = 0; s < spectra.sets.size(); ++s) {
    const ComponentSet& set = spectra.sets[s];
    // Sets may differ in their number of components. One that lacks this component is skipped, and
    // the mean is taken over the sets that have it.
    if (component >= set.components.size()) continue;
    one.members.push_back(set.components[component]);
    one.member_names.push_back(member_name(spectra, s));
    // A missing value becomes 0 so that the lists stay in step with members, entry for entry.
    one.member_pga.push_back(component < set.pga.size() ? set.pga[component] : 0.0);
    one.member_d5_75.push_back(component < set.d5_75.size() ? set.d5_75[component] : 0.0);
  }
  return one;
}

// Gives the verdicts in a fixed order: count, notes on the deck and damping, spectra, correlation,
// the rule's own note. The order matters beyond display, as least_scale_factor names the first
// amplitude criterion that fails.
std::vector<CriterionVerdict> evaluate_rule(const RuleSettings& rule, const SuiteSpectra& spectra) {
  const RuleNumbers& n = rule.numbers;
  std::vector<CriterionVerdict> verdicts;
  // Once there are sets, they alone are counted and judged; spectra.members then only takes part
  // in the check of the grid.
  const bool sets = !spectra.sets.empty();
  const char* unit = sets ? "set" : "member";
  const auto count = static_cast<std::int64_t>(sets ? spectra.sets.size() : spectra.members.size());

  // Every spectrum on the grid of the periods, or nothing is judged.
  const std::size_t np = spectra.periods.size();
  // The criteria index the target and every member by the grid's periods without checking again,
  // so a spectrum of another length has to end the evaluation here. A component's own target may
  // be empty, since the common one then stands in.
  bool on_grid = spectra.target.size() == np;
  for (const auto& member : spectra.members) on_grid = on_grid && member.size() == np;
  for (const ComponentSet& set : spectra.sets) {
    for (const auto& component : set.components) on_grid = on_grid && component.size() == np;
  }
  for (const ComponentTarget& component : spectra.components) {
    on_grid = on_grid && (component.spectrum.empty() || component.spectrum.size() == np);
  }
  if (!on_grid) {
    CriterionVerdict v;
    v.criterion = "spectra on the check's period grid";
    v.passed = false;
    v.worst = "a spectrum has another number of periods than the grid's " + std::to_string(np);
    return {v};
  }

  {
    CriterionVerdict v;
    v.criterion = "at least " + count_of(n.min_members, unit);
    v.limit = static_cast<double>(n.min_members);
    v.clause = n.min_members_clause;
    v.passed = count >= n.min_members;
    v.worst = count_of(count, unit);
    verdicts.push_back(v);
  }
  // A deck written for another code's spectrum: a user's table may hold
  // any code's, and a deck without a design basis says nothing.
  if (!n.target_code.empty() && !spectra.target_code.empty() && spectra.target_code != "table" &&
      spectra.target_code != n.target_code) {
    CriterionVerdict v;
    v.criterion = "the target is the " + std::string(n.target_code) + " spectrum the rule is written for";
    v.passed = false;
    v.warning_only = true;
    v.worst = "the deck's design basis is " + spectra.target_code + "'s spectrum (synthoseis-kit target " +
              spectra.target_code + "), not " + std::string(n.target_code) + "'s";
    verdicts.push_back(v);
  }
  if (n.damping > 0) {
    CriterionVerdict v;
    v.criterion = "spectra at " + formatted("%g", n.damping * 100) + " % damping, as the rule is written";
    v.limit = n.damping;
    v.clause = n.damping_clause;
    // The tolerance absorbs the rounding of a damping that was computed or converted, while a real
    // difference such as 0.02 against 0.05 is reported.
    v.passed = std::fabs(spectra.damping - n.damping) < 1e-12;
    v.warning_only = true;
    v.worst = "primary damping " + formatted("%g", spectra.damping * 100) + " %";
    verdicts.push_back(v);
  }
  if (n.members_for_mean_response > 0) {
    CriterionVerdict v;
    v.criterion = std::to_string(n.members_for_mean_response) + " or more " + unit + "s to use mean responses";
    v.limit = static_cast<double>(n.members_for_mean_response);
    v.clause = n.members_for_mean_response_clause;
    v.passed = count >= n.members_for_mean_response;
    v.warning_only = true;
    v.worst = count_of(count, unit);
    verdicts.push_back(v);
  }
  if (!sets) {
    component_criteria(rule, spectra, "", true, verdicts);
  } else {
    if (n.components_of_sets) {
      std::size_t components = 0;
      // Goes by the set with the most components, so a component that only some sets have is
      // judged as well.
      for (const ComponentSet& set : spectra.sets) components = std::max(components, set.components.size());
      for (std::size_t c = 0; c < components; ++c) {
        const std::string name =
            c < spectra.components.size() ? spectra.components[c].name : "component " + std::to_string(c + 1);
        component_criteria(rule, component_suite(spectra, c), name + ": ", false, verdicts);
      }
    }
    if (n.stationary_seconds > 0) verdicts.push_back(stationary_note(n, spectra.stationary_seconds));
  }
  // The set criterion; a rule that also has a single-component form (TBEC's
  // 1.0 x target) judges a suite of single motions by that form alone.
  if (n.set_lower_ratio > 0 && (sets || n.mean_lower_ratio <= 0)) verdicts.push_back(set_criterion(rule, spectra));
  if (n.max_correlation > 0) verdicts.push_back(correlation_criterion(n, spectra));
  if (!n.note.empty()) {
    CriterionVerdict v;
    v.criterion = std::string(n.note_title);
    v.clause = n.note_clause;
    v.warning_only = true;
    v.worst = std::string(n.note);
    verdicts.push_back(v);
  }
  return verdicts;
}

// Scales a copy of the motions' accelerations and spectra. The targets stay, as they are what the
// motions are held against; correlations and durations stay because a uniform factor does not
// change them.
SuiteSpectra scaled_suite(const SuiteSpectra& spectra, double factor) {
  SuiteSpectra scaled = spectra;
  auto scale = [factor](std::vector<double>& values) {
    for (double& value : values) value = factor * value;
  };
  for (auto& member : scaled.members) scale(member);
  scale(scaled.member_pga);
  for (ComponentSet& set : scaled.sets) {
    for (auto& component : set.components) scale(component);
    scale(set.pga);
    scale(set.rotd100);
    scale(set.rotd50);
    scale(set.srss);
    scale(set.geometric_mean);
  }
  return scaled;
}

// The factor searched for is relative to the spectra passed in, whereas the applied one is
// relative to the motions as written. judged_factor links the two and must not be zero, because
// the last check divides by it.
ScaleAdvice least_scale_factor(const RuleSettings& rule, const SuiteSpectra& spectra, double judged_factor) {
  ScaleAdvice advice;
  const std::vector<CriterionVerdict> unscaled = evaluate_rule(rule, spectra);
  for (const CriterionVerdict& v : unscaled) advice.has_amplitude_criteria = advice.has_amplitude_criteria || v.amplitude;
  if (!advice.has_amplitude_criteria) return advice;
  advice.needed = !amplitude_criteria_pass(unscaled);
  auto passes = [&](double factor) { return amplitude_criteria_pass(evaluate_rule(rule, scaled_suite(spectra, factor))); };

  // Every spectrum grows with the factor, rounding included (a product
  // and a sum of rounded products never decrease when a factor grows), so
  // the factors that pass are all those from the least one up: bracket it
  // by doubling and halving, then halve the gap between neighbouring
  // doubles (positive doubles are ordered as their bit patterns).
  constexpr double kHuge = 1e300, kTiny = 1e-300;
  // Both branches end with low failing and high passing, which the bisection relies on. If the
  // least factor is 1.3, then 1 fails and 2 passes; if it is 0.3, then 0.5 still passes and 0.25
  // fails.
  double high = 1.0, low = 1.0;
  if (advice.needed) {
    while (!passes(high)) {
      low = high;
      high *= 2.0;
      if (high > kHuge) {
        // Evaluated at low, the last factor that was tried and failed, to name a criterion that no
        // factor could meet.
        for (const CriterionVerdict& v : evaluate_rule(rule, scaled_suite(spectra, low))) {
          if (v.amplitude && !v.passed) {
            advice.setting = v.criterion;
            break;
          }
        }
        advice.text = "no uniform factor meets the amplitude criteria: " + advice.setting +
                      " (a spectrum of zeros or not a number)";
        return advice;
      }
    }
  } else {
    do {
      high = low;
      low *= 0.5;
      // Criteria that still pass at this size do not limit the factor at all, so the answer is the
      // word "any" and no number is worked out.
      if (low < kTiny) {
        advice.possible = true;
        advice.applied_text = "any";
        advice.judged_factor = judged_factor;
        advice.text = "the amplitude criteria pass with any positive factor";
        return advice;
      }
    } while (passes(low));
  }
  auto low_bits = std::bit_cast<std::uint64_t>(low), high_bits = std::bit_cast<std::uint64_t>(high);
  while (high_bits - low_bits > 1) {
    // The middle is formed from the gap, so the sum cannot overflow. low and high lie a factor of
    // 2 apart, which for normal doubles is 2^52 steps, so about 52 evaluations leave two
    // neighbours.
    const std::uint64_t middle = low_bits + (high_bits - low_bits) / 2;
    if (passes(std::bit_cast<double>(middle))) {
      high_bits = middle;
    } else {
      low_bits = middle;
    }
  }
  advice.possible = true;
  advice.factor = std::bit_cast<double>(high_bits);
  // low is now the largest double that fails, so the criterion failing there is the one that sets
  // the factor.
  for (const CriterionVerdict& v : evaluate_rule(rule, scaled_suite(spectra, std::bit_cast<double>(low_bits)))) {
    if (v.amplitude && !v.passed) {
      advice.setting = v.criterion;
      break;
    }
  }
  // The factor as `suite scale --factor` takes it: of the motions as the
  // program wrote them (the spectra judged here may be of motions already
  // scaled by judged_factor), raised by a relative 1e-9 for spectra
  // recomputed from the scaled motions, and rounded up at the last of the
  // digits printed, so that the printed factor passes when it is typed
  // back, and one a millionth smaller does not.
  advice.judged_factor = judged_factor;
  advice.applied = round_up_significant(judged_factor * advice.factor * (1.0 + 1e-9), kScaleFactorDigits);
  // Eight significant digits hold the applied factor in full only as long as kScaleFactorDigits is
  // not above eight; the two have to be changed together.
  advice.applied_text = formatted("%.8g", advice.applied);
  // Divided by judged_factor to get back to the spectra at hand: if they already carry a factor of
  // 2 and the applied one is 2.2, they are scaled by 1.1. The upper bounds are tested with the
  // rounded factor, the one a user would type.
  for (const CriterionVerdict& v : evaluate_rule(rule, scaled_suite(spectra, advice.applied / judged_factor))) {
    if (v.upper_bound && !v.passed) {
      advice.breaks_upper = true;
      advice.upper = v.criterion + ": " + v.worst;
      break;
    }
  }
  const std::string least = "the least factor that passes, rounded up at its last digit; set by: " + advice.setting;
  const std::string replaces =
      judged_factor != 1 ? "; it replaces the factor " + formatted("%.8g", judged_factor) + " set now" : std::string();
  if (advice.needed) {
    advice.text = "scale every motion by " + advice.applied_text + " to pass the amplitude criteria (" + least +
                  replaces + ")";
  } else {
    // Cuts the opening words off `least`, which this sentence has already said. The word "rounded"
    // must stay in that text, as substr throws when find does not meet it.
    advice.text = "the amplitude criteria pass; the least factor that passes is " + advice.applied_text + " (" +
                  least.substr(least.find("rounded")) + ")";
  }
  if (advice.breaks_upper) {
    advice.text += "; scaled by " + advice.applied_text + " the suite breaks an upper bound: " + advice.upper;
  } else if (advice.needed) {
    // The remark is added only if the rule has an upper bound at all; otherwise it would claim a
    // check that was not made.
    for (const CriterionVerdict& v : unscaled) {
      if (v.upper_bound) {
        advice.text += "; it keeps every upper bound of the rule";
        break;
      }
    }
  }
  return advice;
}

// Counts as the single-motion criterion does, but against one fixed limit, so values measured
// against a target have to come in as ratios. A value equal to the limit ends the run, and an
// empty span gives 0.
std::int64_t longest_run_below(std::span<const double> values, double limit) {
  std::int64_t longest = 0, run = 0;
  for (double value : values) {
    run = value < limit ? run + 1 : 0;
    if (run > longest) longest = run;
  }
  return longest;
}

}  // namespace synthoseis::kit
