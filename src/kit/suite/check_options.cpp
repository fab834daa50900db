#include "kit/suite/check_options.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "kit/run/text_fields.h"

namespace synthoseis::kit {

namespace {

using Kind = CheckOption::Kind;
using R = CheckRequest;

bool band_from_t1(const RuleNumbers& n) { return n.band_from_t1 > 0; }
// A band of periods the user sets: the mean rule's and asce7-16's.
bool band_given(const RuleNumbers& n) { return has_band(n) && n.band_from_t1 == 0; }
bool mean_rule(const RuleNumbers& n) { return n.name == "mean"; }
bool single_rule(const RuleNumbers& n) { return n.name == "single"; }
bool zero_period(const RuleNumbers& n) { return n.mean_zero_period_ratio > 0; }
bool matched_or_scaled(const RuleNumbers& n) { return n.set_lower_ratio_matched > 0; }

constexpr CheckOption kOptions[] = {
    {"--T1", Kind::real, &R::t1, nullptr, nullptr, "t1", "ec8: the structure's fundamental period [s]", band_from_t1,
     "--T1", "ec8 and tbec-2018"},
    {"--ratio", Kind::real, &R::ratio, nullptr, nullptr, "ratio",
     "mean: the mean spectrum's least ratio to the target (0.9)", mean_rule, "--ratio", "mean"},
    {"--from", Kind::real, &R::from, nullptr, nullptr, "from",
     "mean: start of the period band [s] (the target's shortest period)", band_given, "--from/--to", "mean and asce7-16"},
    {"--to", Kind::real, &R::to, nullptr, nullptr, "to", "mean: end of the period band [s] (the target's longest period)",
     band_given, "--from/--to", "mean and asce7-16"},
    {"--lower", Kind::real, &R::lower, nullptr, nullptr, "lower", "single: lower bound as a ratio of the target (0.9)",
     single_rule, "--lower/--upper", "single"},
    {"--upper", Kind::real, &R::upper, nullptr, nullptr, "upper", "single: upper bound as a ratio of the target (1.3)",
     single_rule, "--lower/--upper", "single"},
    {"--min-d5-75", Kind::real, &R::min_d5_75, nullptr, nullptr, "min_d5_75",
     "single: least strong-motion duration D5-75 [s] (6)", single_rule, "--min-d5-75", "single"},
    {"--pga-target", Kind::real, &R::pga_target, nullptr, nullptr, "pga_target",
     "ec8: ag*S the mean zero-period value must reach (default: the deck's design basis, else its PGA)", zero_period,
     "--pga-target", "ec8"},
    {"--max-correlation", Kind::real, &R::max_correlation, nullptr, nullptr, "max_correlation",
     "sets: the most |correlation| of two components (independence: 0.3, ASCE 4-98)"},
    {"--min-members", Kind::whole, nullptr, &R::min_members, nullptr, "min_members", "mean: least number of members (1)",
     mean_rule, "--min-members", "mean"},
    {"--max-adjacent", Kind::whole, nullptr, &R::max_adjacent, nullptr, "max_adjacent",
     "single: most adjacent periods allowed below the lower bound (9)", single_rule, "--max-adjacent", "single"},
    {"--per-decade", Kind::whole, nullptr, &R::per_decade, nullptr, "per_decade",
     "periods per decade of the check grid (100)", nullptr, {}, {}, 1, 10000},
    {"--matched", Kind::set_true, nullptr, nullptr, &R::matched, "matched",
     "asce7-16: the motions are spectrally matched (the default)", matched_or_scaled, "--matched/--scaled", "asce7-16"},
    {"--scaled", Kind::set_false, nullptr, nullptr, &R::matched, "matched",
     "asce7-16: the motions are amplitude-scaled records", matched_or_scaled, "--matched/--scaled", "asce7-16"},
    {"--period-range", Kind::period_pair, nullptr, nullptr, nullptr, "",
     "asce7-16, mean: the period band TLOW THIGH [s]", band_given, "--from/--to", "mean and asce7-16"},
};

}  // namespace

std::span<const CheckOption> check_options() { return kOptions; }

bool gives(const CheckRequest& request, const CheckOption& option) {
  switch (option.kind) {
    case Kind::real: return (request.*option.real).has_value();
    case Kind::whole: return (request.*option.whole).has_value();
    case Kind::set_true: return request.*option.flag == true;
    case Kind::set_false: return request.*option.flag == false;
    // The band's pair is recorded as --from and --to.
    case Kind::period_pair: break;
  }
  return false;
}

std::string misplaced_option(const CheckRequest& request, const RuleNumbers& rule) {
  for (const CheckOption& option : kOptions) {
    if (option.serves == nullptr || option.serves(rule) || !gives(request, option)) continue;
    const bool several = option.rules.find(' ') != std::string_view::npos;
    return std::string(option.shown_as) + " applies to the " + std::string(option.rules) + " rule" +
           (several ? "s" : "") + " only";
  }
  return "";
}

std::string CheckRequest::arguments() const {
  std::ostringstream text;
  text << "--rule " << rule;
  for (const CheckOption& option : kOptions) {
    if (!gives(*this, option)) continue;
    text << ' ' << option.name;
    if (option.kind == Kind::real) text << ' ' << exact_text(*(this->*option.real));
    if (option.kind == Kind::whole) text << ' ' << *(this->*option.whole);
  }
  return text.str();
}

nlohmann::json request_json(const CheckRequest& request) {
  nlohmann::json j = {{"rule", request.rule}};
  for (const CheckOption& option : kOptions) {
    if (option.json_key.empty() || !gives(request, option)) continue;
    const std::string key(option.json_key);
    if (option.real != nullptr) j[key] = *(request.*option.real);
    if (option.whole != nullptr) j[key] = *(request.*option.whole);
    if (option.flag != nullptr) j[key] = *(request.*option.flag);
  }
  return j;
}

bool request_from_json(const std::string& json_text, CheckRequest& request) {
  const nlohmann::json all = nlohmann::json::parse(json_text, nullptr, false);
  if (all.is_discarded() || !all.is_object() || !all.contains("request")) return false;
  const nlohmann::json& j = all["request"];
  try {
    CheckRequest read;
    read.rule = j.at("rule").get<std::string>();
    for (const CheckOption& option : kOptions) {
      const std::string key(option.json_key);
      if (key.empty() || !j.contains(key)) continue;
      if (option.real != nullptr) {
        const double value = j.at(key).get<double>();
        if (!std::isfinite(value)) return false;
        read.*option.real = value;
      }
      if (option.whole != nullptr) read.*option.whole = j.at(key).get<std::int64_t>();
      if (option.flag != nullptr) read.*option.flag = j.at(key).get<bool>();
    }
    request = read;
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

}  // namespace synthoseis::kit
