// Acceptance rules for a suite of motions: the numbers of each design code
// in one table, and their evaluation on spectra already computed. No I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace synthoseis::kit {

// The numbers of one rule. A period factor multiplies T1; a missing value
// is a criterion the rule does not have.
struct RuleNumbers {
  std::string_view name;
  std::int64_t min_members;
  std::int64_t members_for_mean_response;  // members needed to use mean responses (0: no such note)
  double mean_lower_ratio;                 // mean spectrum >= ratio x target in the band
  double band_from_t1, band_to_t1;         // band as multiples of T1 (0: set by the user)
  double mean_zero_period_ratio;           // mean PGA >= ratio x target PGA (0: no criterion)
  double stationary_seconds;               // warning below this plateau length (0: none)
  double single_lower, single_upper;       // each member on its own (0: no criterion)
  std::int64_t single_max_adjacent_low;    // longest run of points allowed below the lower bound
  double min_d5_75_seconds;                // strong-motion duration of each member (0: none)
  int per_decade;                          // periods per decade of the check grid
  double damping;                          // damping ratio the rule's spectra are written for (0: any)
  std::string_view source;
};

// ec8, mean, single, in that order.
std::span<const RuleNumbers> rule_table();
const RuleNumbers* find_rule(std::string_view name);

// A rule with the user's values in place of the table's defaults.
struct RuleSettings {
  RuleNumbers numbers;
  double t1 = 0;                 // ec8
  double band_from = 0, band_to = 0;  // the band in seconds (ec8: from T1)
};

// What a check works on: the primary damping's pseudo-accelerations of
// every member and of the target on one ascending period grid, the
// members' peak ground accelerations and D5-75, the target PGA, and the
// stationary part of the envelope.
struct SuiteSpectra {
  std::vector<double> periods;
  std::vector<double> target;                     // per period
  std::vector<std::vector<double>> members;       // [member][period]
  std::vector<std::string> member_names;
  std::vector<double> member_pga;
  std::vector<double> member_d5_75;
  double target_pga = 0;
  double stationary_seconds = 0;
  double damping = 0;  // the primary damping ratio of the spectra
};

// The mean of the members at each period (summed in member order).
std::vector<double> mean_spectrum(const SuiteSpectra& spectra);

struct CriterionVerdict {
  std::string criterion;  // what was required, in words
  bool passed = true;
  bool warning_only = false;  // reported, but does not fail the suite
  std::string worst;          // the worst place, e.g. "at 0.412 s: ratio 0.9134"
  double worst_period = 0, worst_ratio = 0;
};

std::vector<CriterionVerdict> evaluate_rule(const RuleSettings& rule, const SuiteSpectra& spectra);

// Strong-motion duration from the normalised Husid series sampled every
// dt: the time from the first sample reaching 5 % to the first sample, from
// there on, reaching 75 %; 0 when either is never reached.
double d5_75(std::span<const double> husid_fraction, double dt);

// Longest run of adjacent values below the limit.
std::int64_t longest_run_below(std::span<const double> values, double limit);

}  // namespace synthoseis::kit
