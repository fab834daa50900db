#include "kit/suite/suite_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/version.h"
#include "kit/files/export.h"
#include "kit/files/output_files.h"
#include "kit/files/spectra.h"
#include "kit/run/exit_status.h"
#include "kit/run/from_report.h"
#include "kit/run/input_files.h"
#include "kit/run/library_calls.h"
#include "kit/run/run_json.h"
#include "kit/run/sha256.h"
#include "kit/run/text_fields.h"
#include "kit/target/target_deck.h"

namespace synthoseis::kit {

namespace fs = std::filesystem;

namespace {

// Seconds of the envelope during which the motion is stationary: the
// whole record without an envelope, the plateau of the trapezoidal and
// compound shapes (none when their rise is defaulted), none for the
// exponential shape.
double stationary_seconds(const DeckValues& deck) {
  switch (deck.ENV_TYPE) {
    case 1: return deck.DURATION_SIGNAL;
    case 2:
    case 4: return deck.ENV_RISE_TIME > 0.0 ? deck.ENV_PLATEAU_TIME : 0.0;
    default: return 0.0;
  }
}

std::string rule_names() {
  std::string names;
  for (const RuleNumbers& rule : rule_table()) names += (names.empty() ? "" : ", ") + std::string(rule.name);
  return names;
}

// A criterion over a band of periods: the rule's mean spectrum or its
// sets' spectrum.
bool has_band(const RuleNumbers& n) { return n.mean_lower_ratio > 0 || n.set_lower_ratio > 0; }

std::string settings_reason(const CheckRequest& request, const DeckValues& deck, RuleSettings& rule) {
  const RuleNumbers* numbers = find_rule(request.rule);
  if (numbers == nullptr) return "unknown rule " + request.rule + " (" + rule_names() + ")";
  rule.numbers = *numbers;
  RuleNumbers& n = rule.numbers;
  const std::string& name = request.rule;
  const std::string misplaced = misplaced_option(request, n);
  if (!misplaced.empty()) return misplaced;
  if (request.per_decade) {
    if (!(*request.per_decade >= 1 && *request.per_decade <= 10000)) return "--per-decade must be 1 .. 10000";
    n.per_decade = static_cast<int>(*request.per_decade);
  }
  if (request.ratio) n.mean_lower_ratio = *request.ratio;
  if (request.min_members) n.min_members = *request.min_members;
  if (request.lower) n.single_lower = *request.lower;
  if (request.upper) n.single_upper = *request.upper;
  if (request.max_adjacent) n.single_max_adjacent_low = *request.max_adjacent;
  if (request.min_d5_75) n.min_d5_75_seconds = *request.min_d5_75;
  if (request.max_correlation) {
    if (!(*request.max_correlation > 0 && *request.max_correlation <= 1)) return "--max-correlation must lie in (0, 1]";
    n.max_correlation = *request.max_correlation;
  }
  if (request.pga_target && !(*request.pga_target > 0 && std::isfinite(*request.pga_target))) {
    return "--pga-target must be a positive number";
  }
  rule.matched = request.matched.value_or(true);
  if (n.band_from_t1 > 0) {
    if (!request.t1 || !(*request.t1 > 0)) return "the " + name + " rule needs the structure's period: --T1 SECONDS";
    rule.t1 = *request.t1;
    rule.band_from = n.band_from_t1 * rule.t1;
    rule.band_to = n.band_to_t1 * rule.t1;
  } else {
    rule.band_from = request.from.value_or(deck.T_TARGET_MIN);
    rule.band_to = request.to.value_or(deck.T_TARGET_MAX);
  }
  if (has_band(n)) {
    if (!(rule.band_from < rule.band_to)) return "the period band is empty";
    if (rule.band_from < deck.T_TARGET_MIN || rule.band_to > deck.T_TARGET_MAX) {
      return "the band " + formatted("%g", rule.band_from) + " .. " + formatted("%g", rule.band_to) +
             " s leaves the target's periods " + formatted("%g", deck.T_TARGET_MIN) + " .. " +
             formatted("%g", deck.T_TARGET_MAX) + " s";
    }
  }
  if (!(n.per_decade >= 1 && n.per_decade <= 10000)) return "--per-decade must be 1 .. 10000";
  return "";
}

// The check grid: per_decade periods per decade over the target's range,
// with the band's ends added so that the band is checked right to them.
std::vector<double> check_periods(const DeckValues& deck, const RuleSettings& rule) {
  const double decades = std::log10(deck.T_TARGET_MAX / deck.T_TARGET_MIN);
  const auto count = std::max<std::int32_t>(2, static_cast<std::int32_t>(std::ceil(rule.numbers.per_decade * decades - 1e-9)) + 1);
  std::vector<double> periods = log_spaced(deck.T_TARGET_MIN, deck.T_TARGET_MAX, count);
  if (has_band(rule.numbers)) {
    for (double end : {rule.band_from, rule.band_to}) {
      if (std::find(periods.begin(), periods.end(), end) == periods.end()) periods.push_back(end);
    }
    std::sort(periods.begin(), periods.end());
  }
  return periods;
}

// The zero-period value a component's motions are judged against, and
// where it comes from: the value given on the command line, the design
// code the deck records, else the deck's own PGA_TARGET.
void zero_period_reference(const std::optional<double>& given, const std::string& deck_text, const DeckValues& deck,
                           double& value, std::string& source) {
  if (given) {
    value = *given;
    source = "--pga-target";
    return;
  }
  if (const auto basis = recorded_basis(deck_text)) {
    value = basis->zero_period;
    source = basis->zero_period_symbol + " of the deck's design basis (" + basis->description + ")";
    return;
  }
  value = deck.PGA_TARGET;
  source = "the deck's PGA_TARGET";
}

// Pseudo-accelerations at every damping ratio, [damping][period].
std::vector<std::vector<double>> spectra_of(const std::vector<double>& acc, double dt, const std::vector<double>& periods,
                                            const std::vector<double>& damping, std::string& problem) {
  const SpectrumResult spectrum = response_spectrum(acc, dt, periods, damping);
  if (!spectrum.stop_message.empty()) problem = "the response spectrum stops: " + spectrum.stop_message;
  std::vector<std::vector<double>> out;
  for (const DampedSpectrum& row : spectrum.rows) {
    std::vector<double> psa(periods.size());
    for (std::size_t p = 0; p < periods.size(); ++p) psa[p] = pseudo_acceleration(row.sv[p], periods[p]);
    out.push_back(std::move(psa));
  }
  return out;
}

// The spectra the page draws for a suite: single motions, or each set's
// spectrum of the rule (RotD100, SRSS), or each horizontal component.
struct Drawn {
  std::vector<std::vector<double>> curves;
  std::vector<std::string> names;
  std::vector<double> mean;
  std::string words;  // what each curve is: "member", "set's RotD100"
};

Drawn drawn_spectra(const SuiteCheck& check) {
  Drawn drawn;
  const SuiteSpectra& s = check.primary;
  if (check.components == 1) {
    drawn.curves = s.members;
    drawn.names = s.member_names;
    drawn.mean = mean_spectrum(s);
    drawn.words = "member";
    return drawn;
  }
  const SetSpectrum which = check.rule.numbers.set_spectrum;
  if (which != SetSpectrum::none) {
    for (std::size_t m = 0; m < s.sets.size(); ++m) {
      drawn.curves.push_back(which == SetSpectrum::rotd100 ? s.sets[m].rotd100 : s.sets[m].srss);
      drawn.names.push_back(s.member_names[m]);
    }
    drawn.mean = mean_set_spectrum(s, which);
    drawn.words = which == SetSpectrum::rotd100 ? "set's RotD100" : "set's SRSS";
    return drawn;
  }
  drawn.mean.assign(s.periods.size(), 0.0);
  for (std::size_t m = 0; m < s.sets.size(); ++m) {
    for (std::size_t c = 0; c < std::min<std::size_t>(2, s.sets[m].components.size()); ++c) {
      drawn.curves.push_back(s.sets[m].components[c]);
      drawn.names.push_back(s.member_names[m] + " " + component_label(static_cast<int>(c)));
    }
  }
  for (const auto& curve : drawn.curves) {
    for (std::size_t p = 0; p < curve.size(); ++p) drawn.mean[p] += curve[p];
  }
  for (double& value : drawn.mean) value /= static_cast<double>(std::max<std::size_t>(1, drawn.curves.size()));
  drawn.words = "horizontal component";
  return drawn;
}

}  // namespace

std::string load_member_run(const SuiteFolder& folder, std::int64_t index, FinishedRun& run) {
  const fs::path place = folder.member_folder(index);
  if (is_run_folder(place)) return load_run_folder(place, run);
  // A member of a suite run before members kept their run: its report, read
  // back with its deck, at the report's printed digits.
  std::string deck, report, reason;
  if (!read_input_file(place / "member.deck", deck, reason)) return reason;
  if (!read_input_file(place / "report.txt", report, reason)) return reason;
  run = run_from_report("member.deck", std::move(deck), "report.txt", std::move(report), reason);
  return reason;
}

std::string suite_fingerprint(const fs::path& root) {
  const SuiteFolder folder(root);
  SuiteDescription suite;
  std::string text, reason;
  read_input_file(root / "suite.json", text, reason);
  if (!folder.load(suite).empty()) return sha256_hex(text);
  for (std::int64_t i = 0; i < suite.runs(); ++i) {
    std::string status;
    read_input_file(folder.member_folder(i) / "status.json", status, reason);
    text.append("\n").append(folder.member_name(i)).append("\n").append(status);
  }
  return sha256_hex(text);
}

std::string check_suite(const fs::path& root, const CheckRequest& request, SuiteCheck& check) {
  const SuiteFolder folder(root);
  SuiteDescription suite;
  std::string reason = folder.load(suite);
  if (!reason.empty()) return root.string() + ": " + reason;
  const PreparedDeck prepared = prepare_deck(suite.deck_text);
  if (prepared.status != PreparedDeck::Status::ready) return "the suite's deck does not run: " + prepared.message;
  const DeckValues& deck = prepared.deck;
  PreparedDeck vertical;
  if (suite.components == 3) {
    vertical = prepare_deck(suite.vertical_deck_text);
    if (vertical.status != PreparedDeck::Status::ready) return "the suite's vertical deck does not run: " + vertical.message;
  }
  check.request = request;
  reason = settings_reason(request, deck, check.rule);
  if (!reason.empty()) return reason;
  check.fingerprint = suite_fingerprint(root);
  check.former_members = folder.former_members(suite.members);

  std::string incomplete;
  for (std::int64_t i = 0; i < suite.runs(); ++i) {
    const auto status = folder.recorded_member(i);
    if (status && status->outcome == MemberStatus::Outcome::done) continue;
    incomplete += (incomplete.empty() ? "" : ", ") + folder.member_name(i) + " (" +
                  (status ? std::string(outcome_name(status->outcome)) + ": " + status->message
                         : fs::exists(folder.member_folder(i)) ? "incomplete" : "not run") +
                  ")";
  }
  if (!incomplete.empty()) return "members not complete: " + incomplete;

  check.components = suite.components;
  check.scale_factor = suite.scale_factor;
  check.unit = export_unit(deck).length;
  check.title = deck.TITLE;
  check.base_seed = suite.base_seed;
  check.damping.assign(deck.DAMP_RATIOS.begin(), deck.DAMP_RATIOS.begin() + deck.N_DAMP_RATIOS);
  check.periods = check_periods(deck, check.rule);
  const std::size_t np = check.periods.size(), nd = check.damping.size();
  auto target_psa = [&](const PreparedDeck& of) {
    const std::vector<double> sv = interpolate_log_log(of.target_periods, of.target_sv, check.periods, nullptr);
    std::vector<double> psa(np);
    for (std::size_t p = 0; p < np; ++p) psa[p] = pseudo_acceleration(sv[p], check.periods[p]);
    return psa;
  };
  check.target = target_psa(prepared);
  check.members.assign(nd, {});

  SuiteSpectra& primary = check.primary;
  primary.periods = check.periods;
  primary.target = check.target;
  primary.target_pga = deck.PGA_TARGET;
  primary.stationary_seconds = stationary_seconds(deck);
  primary.damping = check.damping[0];
  zero_period_reference(request.pga_target, suite.deck_text, deck, primary.zero_period_target, primary.zero_period_source);
  if (suite.components > 1) {
    for (int c = 0; c < suite.components; ++c) {
      ComponentTarget component;
      component.name = component_label(c);
      component.zero_period_target = primary.zero_period_target;
      component.zero_period_source = primary.zero_period_source;
      if (c == 2) {
        component.spectrum = target_psa(vertical);
        zero_period_reference(std::nullopt, suite.vertical_deck_text, vertical.deck, component.zero_period_target,
                              component.zero_period_source);
      }
      primary.components.push_back(component);
    }
  }

  for (std::int64_t set = 0; set < suite.members; ++set) {
    ComponentSet components;
    std::vector<std::vector<double>> motions;
    for (int c = 0; c < suite.components; ++c) {
      const std::int64_t index = set * suite.components + c;
      const std::string name = folder.member_name(index);
      FinishedRun run;
      reason = load_member_run(folder, index, run);
      if (!reason.empty()) return name + ": " + reason;
      if (suite.scale_factor != 1) run = scaled_run(run, suite.scale_factor);
      std::string problem;
      auto spectra = spectra_of(run.acceleration, run.time_step(), check.periods, check.damping, problem);
      if (!problem.empty()) return name + ": " + problem;
      RecordRow row;
      row.set = set_name(set);
      row.component = suite.components == 1 ? "" : component_label(c);
      row.seed_given = run.seed_given;
      row.seed_kept = run.seed_best;
      row.measures = run.measures;
      row.scale_factor = suite.scale_factor;
      row.files = "members/" + name;
      check.records.push_back(row);
      if (suite.components == 1) {
        for (std::size_t d = 0; d < nd; ++d) check.members[d].push_back(std::move(spectra[d]));
        check.member_names.push_back(name);
        primary.member_names.push_back(name);
        primary.member_pga.push_back(run.measures.pga);
        primary.member_d5_75.push_back(run.measures.d5_75);
      } else {
        components.components.push_back(std::move(spectra[0]));
        components.pga.push_back(run.measures.pga);
        components.d5_75.push_back(run.measures.d5_75);
        motions.push_back(run.acceleration);
      }
    }
    if (suite.components == 1) continue;
    const double dt = deck.DT_SIGNAL;
    const PairSpectraResult pair = pair_spectra_of(motions[0], motions[1], dt, check.periods, check.damping[0]);
    if (!pair.problem.empty()) return set_name(set) + ": " + pair.problem;
    components.rotd100 = pair.rotd100;
    components.rotd50 = pair.rotd50;
    components.srss = pair.srss;
    components.geometric_mean = pair.geometric_mean;
    const std::size_t nc = motions.size();
    components.correlation.assign(nc, std::vector<double>(nc, 1.0));
    components.correlation_strong.assign(nc, std::vector<double>(nc, 1.0));
    for (std::size_t a = 0; a < nc; ++a) {
      for (std::size_t b = a + 1; b < nc; ++b) {
        const CorrelationResult r = correlation_of(motions[a], motions[b], dt);
        components.correlation[a][b] = components.correlation[b][a] = r.whole;
        components.correlation_strong[a][b] = components.correlation_strong[b][a] = r.strong;
      }
    }
    check.member_names.push_back(set_name(set));
    primary.member_names.push_back(set_name(set));
    primary.sets.push_back(std::move(components));
  }
  if (suite.components == 1) primary.members = check.members[0];
  check.verdicts = evaluate_rule(check.rule, primary);
  check.passed = true;
  bool amplitude_failed = false;
  for (const CriterionVerdict& verdict : check.verdicts) {
    if (!verdict.passed && !verdict.warning_only) check.passed = false;
    if (!verdict.passed && verdict.amplitude) amplitude_failed = true;
  }
  if (amplitude_failed) check.scale = least_scale_factor(check.rule, primary);
  return "";
}

std::string check_csv(const SuiteCheck& check) {
  std::ostringstream csv;
  const std::string unit = unit_label(check.unit, "/s2");
  const SuiteSpectra& s = check.primary;
  csv << "period [s],target PSA " << unit;
  if (check.components == 1) {
    for (std::size_t d = 0; d < check.damping.size(); ++d) {
      const std::string damping = exact_text(check.damping[d]);
      csv << ",mean PSA " << damping << ' ' << unit << ",min PSA " << damping << ' ' << unit << ",max PSA "
          << damping << ' ' << unit;
      if (d == 0) csv << ",mean/target,min/target,max/target";
    }
  } else {
    for (int c = 0; c < check.components; ++c) {
      const std::string label = component_label(c);
      csv << ",mean PSA " << label << ' ' << unit << ",min PSA " << label << ' ' << unit << ",max PSA " << label << ' '
          << unit;
    }
    csv << ",mean RotD100 " << unit << ",mean RotD50 " << unit << ",mean SRSS " << unit << ",mean geometric mean "
        << unit;
  }
  csv << "\n";
  for (std::size_t p = 0; p < check.periods.size(); ++p) {
    csv << exact_text(check.periods[p]) << ',' << exact_text(check.target[p]);
    auto statistics = [&](const std::vector<const std::vector<double>*>& curves, bool ratios) {
      double sum = 0.0, low = 0.0, high = 0.0;
      for (std::size_t m = 0; m < curves.size(); ++m) {
        const double value = (*curves[m])[p];
        sum += value;
        low = m == 0 ? value : std::min(low, value);
        high = m == 0 ? value : std::max(high, value);
      }
      const double mean = sum / static_cast<double>(curves.size());
      csv << ',' << exact_text(mean) << ',' << exact_text(low) << ',' << exact_text(high);
      if (ratios) {
        csv << ',' << exact_text(mean / check.target[p]) << ',' << exact_text(low / check.target[p]) << ','
            << exact_text(high / check.target[p]);
      }
    };
    if (check.components == 1) {
      for (std::size_t d = 0; d < check.damping.size(); ++d) {
        std::vector<const std::vector<double>*> curves;
        for (const auto& member : check.members[d]) curves.push_back(&member);
        statistics(curves, d == 0);
      }
    } else {
      for (int c = 0; c < check.components; ++c) {
        std::vector<const std::vector<double>*> curves;
        for (const ComponentSet& set : s.sets) curves.push_back(&set.components[static_cast<std::size_t>(c)]);
        statistics(curves, false);
      }
      for (SetSpectrum which : {SetSpectrum::rotd100}) csv << ',' << exact_text(mean_set_spectrum(s, which)[p]);
      double rotd50 = 0, gm = 0;
      for (const ComponentSet& set : s.sets) {
        rotd50 += set.rotd50[p];
        gm += set.geometric_mean[p];
      }
      const auto count = static_cast<double>(s.sets.size());
      csv << ',' << exact_text(rotd50 / count) << ',' << exact_text(mean_set_spectrum(s, SetSpectrum::srss)[p]) << ','
          << exact_text(gm / count);
    }
    csv << "\n";
  }
  return csv.str();
}

std::string records_csv(const SuiteCheck& check) {
  std::ostringstream csv;
  csv << "set,component,seed given,seed kept";
  for (const Measure& measure : measure_table()) {
    if (measure.in_records) csv << ',' << measure.key << ' ' << unit_label(check.unit, measure.unit);
  }
  csv << ",scale factor,files\n";
  for (const RecordRow& row : check.records) {
    csv << row.set << ',' << row.component << ',' << row.seed_given << ',' << row.seed_kept;
    for (const Measure& measure : measure_table()) {
      if (measure.in_records) csv << ',' << exact_text(row.measures.*measure.value);
    }
    csv << ',' << exact_text(row.scale_factor) << ',' << row.files << "\n";
  }
  return csv.str();
}

std::string check_verdict_text(const SuiteCheck& check) {
  std::ostringstream text;
  const RuleNumbers& n = check.rule.numbers;
  text << "Rule " << n.name << ": " << n.source << "\n";
  if (check.rule.t1 > 0) text << "T1 = " << formatted("%g", check.rule.t1) << " s\n";
  if (has_band(n)) {
    text << "Period band " << formatted("%g", check.rule.band_from) << " .. " << formatted("%g", check.rule.band_to)
         << " s\n";
  }
  if (n.mean_zero_period_ratio > 0) {
    text << "Zero-period reference " << formatted("%.6g", check.primary.zero_period_target) << " "
         << unit_label(check.unit, "/s2") << ": " << check.primary.zero_period_source << "\n";
  }
  if (check.components == 1) {
    text << check.member_names.size() << " members";
  } else {
    text << check.member_names.size() << " sets of " << check.components << " components";
  }
  text << "; spectra at damping " << formatted("%g", check.damping[0]) << ", " << n.per_decade
       << " periods per decade from " << formatted("%g", check.periods.front()) << " to "
       << formatted("%g", check.periods.back()) << " s\n";
  if (check.scale_factor != 1) {
    text << "Every motion scaled by " << exact_text(check.scale_factor) << " (suite scale); the reports are unscaled\n";
  }
  if (!check.former_members.empty()) {
    std::string names;
    for (const std::string& name : check.former_members) names += (names.empty() ? "" : ", ") + name;
    text << names << (check.former_members.size() == 1 ? " is" : " are")
         << " no longer a member of the suite: not counted\n";
  }
  text << "\n";
  for (const CriterionVerdict& verdict : check.verdicts) {
    const char* mark = verdict.passed ? (verdict.warning_only ? "OK     " : "PASS   ")
                                      : (verdict.warning_only ? "WARNING" : "FAIL   ");
    text << mark << "  " << verdict.criterion;
    if (!verdict.clause.empty()) text << " [" << verdict.clause << "]";
    text << "\n         " << verdict.worst << "\n";
  }
  if (check.scale.needed) text << "\n" << check.scale.text << "\n";
  text << "\nVerdict: " << (check.passed ? "PASS" : "FAIL") << "\n";
  return text.str();
}

std::string check_json(const SuiteCheck& check) {
  nlohmann::json j;
  const RuleNumbers& n = check.rule.numbers;
  const Drawn drawn = drawn_spectra(check);
  j["title"] = check.title;
  j["made_by"] = "synthoseis-kit " + std::string(program_version());
  j["base_seed"] = check.base_seed;
  j["rule"] = std::string(n.name);
  j["source"] = std::string(n.source);
  j["request"] = request_json(check.request);
  j["fingerprint"] = check.fingerprint;
  j["components"] = check.components;
  j["scale_factor"] = check.scale_factor;
  j["t1"] = check.rule.t1;
  j["band"] = {check.rule.band_from, check.rule.band_to};
  j["has_band"] = has_band(n);
  // The bound drawn over the band, with its words for the legend.
  double band_ratio = n.mean_lower_ratio;
  if (n.set_lower_ratio > 0) band_ratio = check.rule.matched && n.set_lower_ratio_matched > 0 ? n.set_lower_ratio_matched : n.set_lower_ratio;
  if (check.components > 1 && n.set_spectrum == SetSpectrum::none && n.mean_lower_ratio == 0) band_ratio = 0;
  j["mean_lower_ratio"] = band_ratio;
  j["single_lower"] = n.single_lower;
  j["single_upper"] = n.single_upper;
  j["unit"] = check.unit;
  j["damping"] = check.damping[0];
  j["periods"] = check.periods;
  j["target"] = check.target;
  j["members"] = drawn.curves;
  j["member_names"] = drawn.names;
  j["mean"] = drawn.mean;
  j["drawn"] = drawn.words;
  j["set_names"] = check.member_names;
  j["first_seed"] = check.base_seed;
  j["last_seed"] = check.base_seed + static_cast<std::int64_t>(check.records.size()) - 1;
  j["passed"] = check.passed;
  j["former_members"] = check.former_members;
  for (const CriterionVerdict& verdict : check.verdicts) {
    j["verdicts"].push_back({{"criterion", verdict.criterion},
                             {"passed", verdict.passed},
                             {"warning_only", verdict.warning_only},
                             {"worst", verdict.worst},
                             {"clause", std::string(verdict.clause)}});
  }
  if (check.scale.needed) j["scale_advice"] = check.scale.text;
  for (const RecordRow& row : check.records) {
    nlohmann::json record = {{"set", row.set},
                             {"component", row.component},
                             {"seed_given", row.seed_given},
                             {"seed_kept", row.seed_kept},
                             {"scale_factor", row.scale_factor},
                             {"files", row.files}};
    for (const Measure& measure : measure_table()) {
      if (measure.in_records) record[std::string(measure.key)] = row.measures.*measure.value;
    }
    j["records"].push_back(std::move(record));
  }
  for (std::size_t m = 0; m < check.primary.sets.size(); ++m) {
    j["correlation"].push_back({{"set", check.member_names[m]},
                                {"whole", check.primary.sets[m].correlation},
                                {"strong", check.primary.sets[m].correlation_strong}});
  }
  // JSON has no NaN: an undefined correlation is written as null.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

int run_check(const fs::path& folder, const CheckRequest& request, std::ostream& out, std::ostream& err) {
  SuiteCheck check;
  const std::string reason = check_suite(folder, request, check);
  if (!reason.empty()) {
    err << "synthoseis-kit suite check: " << reason << "\n";
    return kExitUnusable;
  }
  const std::string verdict = check_verdict_text(check);
  const fs::path place = folder / "check";
  std::error_code error;
  fs::create_directories(place, error);
  const std::string stem = std::string(check.rule.numbers.name);
  const std::string json = check_json(check);
  const std::string failure = write_all_or_nothing({{place / (stem + ".csv"), check_csv(check)},
                                                    {place / (stem + ".txt"), verdict},
                                                    {place / (stem + ".json"), json},
                                                    {place / "records.csv", records_csv(check)},
                                                    {place / "last.json", json}});
  if (!failure.empty()) {
    err << "synthoseis-kit suite check: " << failure << "\n";
    return kExitWarnings;
  }
  out << verdict;
  return check.passed ? kExitDone : kExitWarnings;
}

int run_scale(const fs::path& root, double factor, std::ostream& out, std::ostream& err) {
  const std::string command = "synthoseis-kit suite scale: ";
  if (!(factor > 0 && std::isfinite(factor))) {
    err << command << "--factor must be a positive number\n";
    return kExitUnusable;
  }
  const SuiteFolder folder(root);
  SuiteDescription suite;
  std::string reason = folder.load(suite);
  if (!reason.empty()) {
    err << command << root.string() << ": " << reason << "\n";
    return kExitUnusable;
  }
  std::vector<OutputFile> files;
  for (std::int64_t i = 0; i < suite.runs(); ++i) {
    const auto status = folder.recorded_member(i);
    if (!status || status->outcome != MemberStatus::Outcome::done) {
      err << command << folder.member_name(i) << " is not complete: run the suite first\n";
      return kExitUnusable;
    }
    FinishedRun run;
    reason = load_member_run(folder, i, run);
    if (!reason.empty()) {
      err << command << folder.member_name(i) << ": " << reason << "\n";
      return kExitUnusable;
    }
    const FinishedRun scaled = scaled_run(run, factor);
    std::string stem = folder.member_name(i);
    std::replace(stem.begin(), stem.end(), '/', '-');
    std::vector<std::string> warnings;
    for (OutputFile& file : export_files(scaled, folder.member_folder(i) / "scaled", stem, kExportFormats, warnings)) {
      files.push_back(std::move(file));
    }
  }
  for (std::int64_t i = 0; i < suite.runs(); ++i) {
    std::error_code error;
    fs::create_directories(folder.member_folder(i) / "scaled", error);
    if (error) {
      err << command << "cannot create " << (folder.member_folder(i) / "scaled").string() << ": " << error.message() << "\n";
      return kExitWarnings;
    }
  }
  std::string failure = write_all_or_nothing(files);
  if (failure.empty()) failure = folder.record_scale_factor(suite, factor);
  if (!failure.empty()) {
    err << command << failure << "\n";
    return kExitWarnings;
  }
  out << "Suite " << root.string() << ": " << suite.runs() << " motions scaled by " << exact_text(factor)
      << " (members/*/scaled/); suite check now judges the scaled motions\n";
  return kExitDone;
}

}  // namespace synthoseis::kit
