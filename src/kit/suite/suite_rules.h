// Acceptance rules for a suite of motions: the numbers of each design code
// in one table, each with its clause, and their evaluation on spectra
// already computed. No I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/run/finished_run.h"

namespace synthoseis::kit {

// The spectrum of a set of components a set criterion judges: the
// maximum-direction (RotD100) or the SRSS spectrum of its two horizontals.
enum class SetSpectrum { none, rotd100, srss };

// The numbers of one rule, each with the clause of its design code beside
// it ("" for a number that is the program's own default: the general
// rules, and the grid of a code that sets none). A period factor
// multiplies T1; a missing value is a criterion the rule does not have.
struct RuleNumbers {
  std::string_view name = {};
  std::int64_t min_members = 0;
  std::string_view min_members_clause = {};
  std::int64_t members_for_mean_response = 0;  // members needed to use mean responses (0: no such note)
  std::string_view members_for_mean_response_clause = {};
  double mean_lower_ratio = 0;                 // mean spectrum >= ratio x target in the band
  std::string_view mean_lower_clause = {};
  double band_from_t1 = 0, band_to_t1 = 0;     // band as multiples of T1 (0: set by the user)
  std::string_view band_clause = {};
  double mean_zero_period_ratio = 0;           // mean PGA >= ratio x target PGA (0: no criterion)
  std::string_view zero_period_clause = {};
  double stationary_seconds = 0;               // warning below this plateau length (0: none)
  std::string_view stationary_clause = {};
  double single_lower = 0, single_upper = 0;   // each member on its own (0: no criterion)
  std::int64_t single_max_adjacent_low = 0;    // longest run of points allowed below the lower bound
  std::string_view single_clause = {};
  double min_d5_75_seconds = 0;                // strong-motion duration of each member (0: none)
  std::string_view d5_75_clause = {};
  int per_decade = 0;                          // periods per decade of the check grid
  std::string_view per_decade_clause = {};
  double damping = 0;                          // damping ratio the rule's spectra are written for (0: any)
  std::string_view damping_clause = {};
  std::string_view source = {};

  // Sets of components (pairs, triples). The criteria above judge each
  // component of a set on its own when components_of_sets is true; the
  // set criterion judges the mean over the sets of one spectrum of their
  // two horizontals in the band.
  bool components_of_sets = true;
  SetSpectrum set_spectrum = SetSpectrum::none;
  double set_lower_ratio = 0;                  // amplitude-scaled motions (0: no set criterion)
  std::string_view set_lower_clause = {};
  double set_lower_ratio_matched = 0;          // spectrally matched motions (0: as scaled)
  std::string_view set_lower_matched_clause = {};
  double max_correlation = 0;                  // |correlation| of two components of a set (0: none)
  std::string_view correlation_clause = {};

  // The option naming the structure's period of a band from it ("--T1",
  // "--Tp"); "" for a rule without one.
  std::string_view period_option = {};
  // The band is the structure's period range, which only the engineer
  // knows: --period-range (or --from and --to) is required.
  bool band_required = false;
  // The record count, the mean spectrum's ratio and the band are the
  // engineer's (--min-members, --ratio, --period-range, all required):
  // the code's own numbers could not be confirmed, as the note says.
  bool numbers_given = false;
  // A note the verdict always carries (never a failure): its title and text.
  std::string_view note_title = {};
  std::string_view note = {};
  std::string_view note_clause = {};
  // The design code whose spectrum the rule is written for, as a
  // `target`-written deck records it: a deck recording another code's
  // spectrum gets a warning ("" for none).
  std::string_view target_code = {};
};

// Whether the rule has a criterion over a band of periods: its mean
// spectrum's or its sets' spectrum's.
bool has_band(const RuleNumbers& rule);

// ec8, asce7-16, asce7-22, tbec-2018, nz-ts1170.5, gb50011, independence,
// mean, single, in that order.
std::span<const RuleNumbers> rule_table();
const RuleNumbers* find_rule(std::string_view name);

// A rule with the user's values in place of the table's defaults.
struct RuleSettings {
  RuleNumbers numbers;
  double t1 = 0;                      // the structure's period: ec8's T1, tbec-2018's Tp
  double band_from = 0, band_to = 0;  // the band in seconds (ec8, tbec-2018: from T1)
  bool matched = true;                // asce7-16: spectrally matched motions (this program's), not scaled ones
};

// One component of the sets of a suite: its name and, when it has its
// own, its target (a vertical component, say). An empty spectrum or a zero
// reference means the suite's.
struct ComponentTarget {
  std::string name = {};              // "H1", "H2", "V"
  std::vector<double> spectrum = {};  // per period
  double zero_period_target = 0;
  std::string zero_period_source = {};
  std::string zero_period_symbol = {};  // "avg"; "" for ag*S
};

// One member of a suite of sets: the pseudo-accelerations of each of its
// components, of its two horizontals (components 0 and 1) together, and
// the correlation of every two of its components.
struct ComponentSet {
  std::vector<std::vector<double>> components;  // [component][period]
  std::vector<double> pga;                      // [component] zero-period values
  std::vector<double> d5_75;                    // [component]
  std::vector<double> rotd100, rotd50, srss, geometric_mean;  // [period]; empty: no pair
  std::vector<std::vector<double>> correlation;         // [i][j] over the whole record
  std::vector<std::vector<double>> correlation_strong;  // [i][j] over the strong-motion window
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

  // The zero-period criterion's reference, ag*S for a Eurocode 8 site, and
  // where the caller took it from (e.g. "--pga-target", "the deck's code
  // parameters"); the verdict names it. 0: target_pga, the deck's PGA.
  double zero_period_target = 0;
  std::string zero_period_source;
  std::string zero_period_symbol;  // what the reference is called ("avg"); "" for ag*S
  // The design code the deck records (its `target` design basis); "" for
  // a deck without one.
  std::string target_code;

  // A suite of sets of components: one entry of `sets` per member (named
  // by member_names), in place of members, member_pga and member_d5_75;
  // `components` names the components of every set.
  std::vector<ComponentTarget> components;
  std::vector<ComponentSet> sets;
};

// The mean of the members at each period (summed in member order).
std::vector<double> mean_spectrum(const SuiteSpectra& spectra);

// The mean over the sets of one of their pair spectra at each period
// (summed in set order); all zeros when a set has no pair.
std::vector<double> mean_set_spectrum(const SuiteSpectra& spectra, SetSpectrum which);

// The suite of one component of the sets, as a suite of single motions
// judged against that component's target.
SuiteSpectra component_suite(const SuiteSpectra& spectra, std::size_t component);

struct CriterionVerdict {
  std::string criterion;  // what was required, in words
  bool passed = true;
  bool warning_only = false;  // reported, but does not fail the suite
  std::string worst;          // the worst place, e.g. "at 0.412 s: ratio 0.9134"
  double worst_period = 0, worst_ratio = 0;
  double limit = 0;           // the ratio (or value) required, e.g. 0.9
  std::string_view clause;    // the design code's clause, "" for a setting of the program's
  bool amplitude = false;     // a lower bound on the motions' amplitude: scaling up meets it
  bool upper_bound = false;   // an upper bound on the amplitude: scaling up can break it
};

std::vector<CriterionVerdict> evaluate_rule(const RuleSettings& rule, const SuiteSpectra& spectra);

// Every spectrum and zero-period value of the suite multiplied by the
// factor (targets, durations and correlations stay): the suite of the
// motions scaled uniformly, each spectrum being linear in the motion.
SuiteSpectra scaled_suite(const SuiteSpectra& spectra, double factor);

// The least uniform factor of the motions with which every amplitude
// criterion of the rule passes (mean spectra, zero-period value, each
// member's runs below a lower bound), and what it does to the rule's upper
// bounds. The spectra are of motions already multiplied by judged_factor
// (1: as the program wrote them). `factor` is the least in the rule's own
// arithmetic, relative to the spectra given: the rule evaluated on
// scaled_suite(spectra, factor) passes its amplitude criteria, and on any
// smaller factor it does not. `applied` is the factor to give `suite
// scale`, of the motions as the program wrote them: judged_factor x
// factor, raised by a relative 1e-9 (for spectra recomputed from the
// scaled motions, which differ in their last bits) and rounded up at
// kScaleFactorDigits significant digits, `applied_text` as printed; so the
// printed factor passes when typed back, and one smaller by a relative
// 1e-6 does not. The upper bounds are judged with `applied`.
inline constexpr int kScaleFactorDigits = 8;
struct ScaleAdvice {
  bool has_amplitude_criteria = false;  // false: nothing scaling can change
  bool possible = false;                // false: no factor meets them (a spectrum of zeros)
  bool needed = false;                  // the amplitude criteria fail unscaled
  double factor = 0;
  double judged_factor = 1;
  double applied = 0;
  std::string applied_text;
  std::string setting;                  // the criterion that sets the factor
  bool breaks_upper = false;
  std::string upper;                    // the upper bound broken and where
  std::string text;                     // one line for the verdict
};

ScaleAdvice least_scale_factor(const RuleSettings& rule, const SuiteSpectra& spectra, double judged_factor = 1.0);

// Longest run of adjacent values below the limit.
std::int64_t longest_run_below(std::span<const double> values, double limit);

// The value printed with at least `decimals` decimals, and more, up to
// 17, until it no longer reads as `other` (when the two differ): a ratio
// just under its limit never prints as the limit.
std::string decimals_apart(double value, double other, int decimals);

}  // namespace synthoseis::kit
