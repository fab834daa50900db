#include "kit/suite/suite_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "kit/exit_status.h"
#include "kit/export.h"
#include "kit/input_files.h"
#include "kit/library_calls.h"
#include "kit/output_files.h"
#include "kit/run_json.h"
#include "kit/spectra.h"
#include "kit/suite/suite_folder.h"
#include "kit/text_fields.h"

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

std::string settings_reason(const CheckRequest& request, const DeckValues& deck, RuleSettings& rule) {
  const RuleNumbers* numbers = find_rule(request.rule);
  if (numbers == nullptr) return "unknown rule " + request.rule + " (ec8, mean or single)";
  rule.numbers = *numbers;
  RuleNumbers& n = rule.numbers;
  const std::string& name = request.rule;
  auto only_for = [&](bool given, const char* option, const char* rules) -> std::string {
    return given ? std::string(option) + " applies to the " + rules + " rule only" : "";
  };
  std::string misplaced;
  if (name != "ec8") misplaced += only_for(request.t1.has_value(), "--T1", "ec8");
  if (name != "mean") {
    misplaced += only_for(request.ratio.has_value(), "--ratio", "mean");
    misplaced += only_for(request.from.has_value() || request.to.has_value(), "--from/--to", "mean");
    misplaced += only_for(request.min_members.has_value(), "--min-members", "mean");
  }
  if (name != "single") {
    misplaced += only_for(request.lower.has_value() || request.upper.has_value(), "--lower/--upper", "single");
    misplaced += only_for(request.max_adjacent.has_value(), "--max-adjacent", "single");
    misplaced += only_for(request.min_d5_75.has_value(), "--min-d5-75", "single");
  }
  if (!misplaced.empty()) return misplaced;
  if (request.per_decade) n.per_decade = *request.per_decade;
  if (request.ratio) n.mean_lower_ratio = *request.ratio;
  if (request.min_members) n.min_members = *request.min_members;
  if (request.lower) n.single_lower = *request.lower;
  if (request.upper) n.single_upper = *request.upper;
  if (request.max_adjacent) n.single_max_adjacent_low = *request.max_adjacent;
  if (request.min_d5_75) n.min_d5_75_seconds = *request.min_d5_75;
  if (n.band_from_t1 > 0) {
    if (!request.t1 || !(*request.t1 > 0)) return "the " + name + " rule needs the structure's period: --T1 SECONDS";
    rule.t1 = *request.t1;
    rule.band_from = n.band_from_t1 * rule.t1;
    rule.band_to = n.band_to_t1 * rule.t1;
  } else {
    rule.band_from = request.from.value_or(deck.T_TARGET_MIN);
    rule.band_to = request.to.value_or(deck.T_TARGET_MAX);
  }
  if (n.mean_lower_ratio > 0) {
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
  if (rule.numbers.mean_lower_ratio > 0) {
    for (double end : {rule.band_from, rule.band_to}) {
      if (std::find(periods.begin(), periods.end(), end) == periods.end()) periods.push_back(end);
    }
    std::sort(periods.begin(), periods.end());
  }
  return periods;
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

std::string CheckRequest::arguments() const {
  std::ostringstream text;
  text << "--rule " << rule;
  auto real = [&text](const char* option, const std::optional<double>& value) {
    if (value) text << ' ' << option << ' ' << exact_text(*value);
  };
  real("--T1", t1);
  real("--ratio", ratio);
  real("--from", from);
  real("--to", to);
  real("--lower", lower);
  real("--upper", upper);
  real("--min-d5-75", min_d5_75);
  if (min_members) text << " --min-members " << *min_members;
  if (max_adjacent) text << " --max-adjacent " << *max_adjacent;
  if (per_decade) text << " --per-decade " << *per_decade;
  return text.str();
}

std::string check_suite(const fs::path& root, const CheckRequest& request, SuiteCheck& check) {
  const SuiteFolder folder(root);
  SuiteDescription suite;
  std::string reason = folder.load(suite);
  if (!reason.empty()) return root.string() + ": " + reason;
  const PreparedDeck prepared = prepare_deck(suite.deck_text);
  if (prepared.status != PreparedDeck::Status::ready) return "the suite's deck does not run: " + prepared.message;
  const DeckValues& deck = prepared.deck;
  reason = settings_reason(request, deck, check.rule);
  if (!reason.empty()) return reason;

  std::string incomplete;
  std::vector<MemberStatus> statuses;
  for (std::int64_t i = 0; i < suite.members; ++i) {
    const auto status = folder.recorded_member(i);
    if (status && status->outcome == MemberStatus::Outcome::done) continue;
    incomplete += (incomplete.empty() ? "" : ", ") + folder.member_name(i) + " (" +
                  (status ? std::string(outcome_name(status->outcome)) + ": " + status->message
                         : fs::exists(folder.member_folder(i)) ? "incomplete" : "not run") +
                  ")";
  }
  if (!incomplete.empty()) return "members not complete: " + incomplete;

  check.unit = export_unit(deck).length;
  check.title = deck.TITLE;
  check.base_seed = suite.base_seed;
  check.damping.assign(deck.DAMP_RATIOS.begin(), deck.DAMP_RATIOS.begin() + deck.N_DAMP_RATIOS);
  check.periods = check_periods(deck, check.rule);
  std::string warnings;
  const std::vector<double> target_sv =
      interpolate_log_log(prepared.target_periods, prepared.target_sv, check.periods, &warnings);
  const std::size_t np = check.periods.size(), nd = check.damping.size();
  check.target.resize(np);
  for (std::size_t p = 0; p < np; ++p) check.target[p] = pseudo_acceleration(target_sv[p], check.periods[p]);
  check.members.assign(nd, {});

  SuiteSpectra& primary = check.primary;
  primary.periods = check.periods;
  primary.target = check.target;
  primary.target_pga = deck.PGA_TARGET;
  primary.stationary_seconds = stationary_seconds(deck);
  primary.damping = check.damping[0];
  for (std::int64_t i = 0; i < suite.members; ++i) {
    const std::string name = folder.member_name(i);
    FinishedRun run;
    reason = load_member_run(folder, i, run);
    if (!reason.empty()) return name + ": " + reason;
    const SpectrumResult spectrum = response_spectrum(run.acceleration, deck.DT_SIGNAL, check.periods, check.damping);
    if (!spectrum.stop_message.empty()) return name + ": the response spectrum stops: " + spectrum.stop_message;
    for (std::size_t d = 0; d < nd; ++d) {
      std::vector<double> sa(np);
      for (std::size_t p = 0; p < np; ++p) sa[p] = pseudo_acceleration(spectrum.sv[p * nd + d], check.periods[p]);
      check.members[d].push_back(std::move(sa));
    }
    check.member_names.push_back(name);
    primary.member_names.push_back(name);
    primary.member_pga.push_back(run.measures.pga);
    primary.member_d5_75.push_back(run.measures.d5_75);
  }
  primary.members = check.members[0];
  check.verdicts = evaluate_rule(check.rule, primary);
  check.passed = true;
  for (const CriterionVerdict& verdict : check.verdicts) {
    if (!verdict.passed && !verdict.warning_only) check.passed = false;
  }
  return "";
}

std::string check_csv(const SuiteCheck& check) {
  std::ostringstream csv;
  const std::string unit = "[" + check.unit + "/s2]";
  csv << "period [s],target PSA " << unit;
  for (std::size_t d = 0; d < check.damping.size(); ++d) {
    const std::string damping = exact_text(check.damping[d]);
    csv << ",mean PSA " << damping << ' ' << unit << ",min PSA " << damping << ' ' << unit << ",max PSA "
        << damping << ' ' << unit;
    if (d == 0) csv << ",mean/target,min/target,max/target";
  }
  csv << "\n";
  for (std::size_t p = 0; p < check.periods.size(); ++p) {
    csv << exact_text(check.periods[p]) << ',' << exact_text(check.target[p]);
    for (std::size_t d = 0; d < check.damping.size(); ++d) {
      double sum = 0.0, low = 0.0, high = 0.0;
      const auto& members = check.members[d];
      for (std::size_t m = 0; m < members.size(); ++m) {
        const double value = members[m][p];
        sum += value;
        low = m == 0 ? value : std::min(low, value);
        high = m == 0 ? value : std::max(high, value);
      }
      const double mean = sum / static_cast<double>(members.size());
      csv << ',' << exact_text(mean) << ',' << exact_text(low) << ',' << exact_text(high);
      if (d == 0) {
        csv << ',' << exact_text(mean / check.target[p]) << ',' << exact_text(low / check.target[p]) << ','
            << exact_text(high / check.target[p]);
      }
    }
    csv << "\n";
  }
  return csv.str();
}

std::string check_verdict_text(const SuiteCheck& check) {
  std::ostringstream text;
  const RuleNumbers& n = check.rule.numbers;
  text << "Rule " << n.name << ": " << n.source << "\n";
  if (check.rule.t1 > 0) text << "T1 = " << formatted("%g", check.rule.t1) << " s\n";
  text << check.member_names.size() << " members; spectra at damping " << formatted("%g", check.damping[0])
       << ", " << n.per_decade << " periods per decade from " << formatted("%g", check.periods.front()) << " to "
       << formatted("%g", check.periods.back()) << " s\n\n";
  for (const CriterionVerdict& verdict : check.verdicts) {
    const char* mark = verdict.passed ? (verdict.warning_only ? "OK     " : "PASS   ")
                                      : (verdict.warning_only ? "WARNING" : "FAIL   ");
    char line[512];
    std::snprintf(line, sizeof line, "%s  %-66s  %s\n", mark, verdict.criterion.c_str(), verdict.worst.c_str());
    text << line;
  }
  text << "\nVerdict: " << (check.passed ? "PASS" : "FAIL") << "\n";
  return text.str();
}

std::string check_json(const SuiteCheck& check) {
  nlohmann::json j;
  const RuleNumbers& n = check.rule.numbers;
  j["title"] = check.title;
  j["base_seed"] = check.base_seed;
  j["rule"] = std::string(n.name);
  j["source"] = std::string(n.source);
  j["t1"] = check.rule.t1;
  j["band"] = {check.rule.band_from, check.rule.band_to};
  j["mean_lower_ratio"] = n.mean_lower_ratio;
  j["single_lower"] = n.single_lower;
  j["single_upper"] = n.single_upper;
  j["unit"] = check.unit;
  j["damping"] = check.damping[0];
  j["periods"] = check.periods;
  j["target"] = check.target;
  j["members"] = check.members[0];
  j["member_names"] = check.member_names;
  j["mean"] = mean_spectrum(check.primary);
  j["passed"] = check.passed;
  for (const CriterionVerdict& verdict : check.verdicts) {
    j["verdicts"].push_back({{"criterion", verdict.criterion},
                             {"passed", verdict.passed},
                             {"warning_only", verdict.warning_only},
                             {"worst", verdict.worst}});
  }
  return j.dump() + "\n";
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
  const std::string failure = write_all_or_nothing({{place / (stem + ".csv"), check_csv(check)},
                                                    {place / (stem + ".txt"), verdict},
                                                    {place / (stem + ".json"), check_json(check)},
                                                    {place / "last.json", check_json(check)}});
  if (!failure.empty()) {
    err << "synthoseis-kit suite check: " << failure << "\n";
    return kExitWarnings;
  }
  out << verdict;
  return check.passed ? kExitDone : kExitWarnings;
}

}  // namespace synthoseis::kit
