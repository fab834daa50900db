/*
 * Describes the options of a check in one table and derives the rest from it: which rules an
 * option serves, its help, the complaint about a misplaced one, the command line and the JSON of a
 * request. Each row ties a name to a member of CheckRequest through a member pointer, and gives()
 * tells whether a request has set it. The writers skip what is not given, and request_from_json
 * reads the same keys back, so an option with a key that is added to the table needs no further
 * code here.
 */
#include "kit/suite/check_options.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "kit/run/text_fields.h"

namespace synthoseis::kit {

namespace {

using Kind = CheckOption::Kind;
using R = CheckRequest;

// These predicates read the numbers of a rule rather than a list of names where they can, so a new
// rule in the rule table picks up its options by its own values.
bool t1_band(const RuleNumbers& n) { return n.band_from_t1 > 0; }
// TBEC-2018 names the structure's period Tp; --T1 is kept for it too.
bool tp_band(const RuleNumbers& n) { return n.period_option == "--Tp"; }
// A band of periods the user sets: the mean rule's, asce7-16's, asce7-22's,
// and the rules whose numbers are the engineer's.
bool band_given(const RuleNumbers& n) { return has_band(n) && n.band_from_t1 == 0; }
// The record count and the mean spectrum's ratio as options.
bool numbers_as_options(const RuleNumbers& n) { return n.name == "mean" || n.numbers_given; }
// The options of this rule hang on its name, so renaming the rule would silently take them away
// from it.
bool single_rule(const RuleNumbers& n) { return n.name == "single"; }
bool zero_period(const RuleNumbers& n) { return n.mean_zero_period_ratio > 0; }
bool matched_or_scaled(const RuleNumbers& n) { return n.set_lower_ratio_matched > 0; }

// The order of the rows is the order of the arguments written, and decides which misplaced option
// is reported first. A row without a predicate serves every rule. --matched and --scaled share one
// member and one key, and --period-range has neither, so it never shows up in a saved request.
constexpr CheckOption kOptions[] = {
    {"--T1", Kind::real, &R::t1, nullptr, nullptr, "t1", "the structure's fundamental period T1 [s] (tbec-2018: its Tp)",
     t1_band, "--T1"},
    {"--Tp", Kind::real, &R::tp, nullptr, nullptr, "tp", "the structure's dominant period Tp [s]", tp_band, "--Tp"},
    {"--ratio", Kind::real, &R::ratio, nullptr, nullptr, "ratio",
     "the mean spectrum's least ratio to the target (mean: 0.9; the others: required)", numbers_as_options, "--ratio"},
    {"--from", Kind::real, &R::from, nullptr, nullptr, "from",
     "start of the period band [s] (mean: the target's shortest period; the others: required)", band_given,
     "--from/--to"},
    {"--to", Kind::real, &R::to, nullptr, nullptr, "to",
     "end of the period band [s] (mean: the target's longest period; the others: required)", band_given, "--from/--to"},
    {"--lower", Kind::real, &R::lower, nullptr, nullptr, "lower", "lower bound as a ratio of the target (0.9)",
     single_rule, "--lower/--upper"},
    {"--upper", Kind::real, &R::upper, nullptr, nullptr, "upper", "upper bound as a ratio of the target (1.3)",
     single_rule, "--lower/--upper"},
    {"--min-d5-75", Kind::real, &R::min_d5_75, nullptr, nullptr, "min_d5_75",
     "least strong-motion duration D5-75 [s] (6)", single_rule, "--min-d5-75"},
    {"--pga-target", Kind::real, &R::pga_target, nullptr, nullptr, "pga_target",
     "ag*S the mean zero-period value must reach (default: the deck's design basis, else its PGA)", zero_period,
     "--pga-target"},
    {"--max-correlation", Kind::real, &R::max_correlation, nullptr, nullptr, "max_correlation",
     "sets: the most |correlation| of two components (independence: 0.3, ASCE 4-98)"},
    {"--min-members", Kind::whole, nullptr, &R::min_members, nullptr, "min_members",
     "least number of members or sets (mean: 1; the others: required)", numbers_as_options, "--min-members"},
    {"--max-adjacent", Kind::whole, nullptr, &R::max_adjacent, nullptr, "max_adjacent",
     "most adjacent periods allowed below the lower bound (9)", single_rule, "--max-adjacent"},
    {"--per-decade", Kind::whole, nullptr, &R::per_decade, nullptr, "per_decade",
     "periods per decade of the check grid (100)", nullptr, {}, 1, 10000},
    {"--matched", Kind::set_true, nullptr, nullptr, &R::matched, "matched",
     "the motions are spectrally matched (the default)", matched_or_scaled, "--matched/--scaled"},
    {"--scaled", Kind::set_false, nullptr, nullptr, &R::matched, "matched", "the motions are amplitude-scaled records",
     matched_or_scaled, "--matched/--scaled"},
    {"--period-range", Kind::period_pair, nullptr, nullptr, nullptr, "",
     "the period band TLOW THIGH [s] (mean: the target's periods; the others: required)", band_given, "--from/--to"},
};

}  // namespace

std::span<const CheckOption> check_options() { return kOptions; }

// Only the member that belongs to the option's kind is followed; the other member pointers of the
// row are null and must not be applied.
bool gives(const CheckRequest& request, const CheckOption& option) {
  switch (option.kind) {
    case Kind::real: return (request.*option.real).has_value();
    case Kind::whole: return (request.*option.whole).has_value();
    // An unset flag equals neither true nor false, so neither --matched nor --scaled counts as
    // given. Once it is set, exactly one of the two does.
    case Kind::set_true: return request.*option.flag == true;
    case Kind::set_false: return request.*option.flag == false;
    // The band's pair is recorded as --from and --to.
    case Kind::period_pair: break;
  }
  return false;
}

namespace {

// Keeps the order of the rule table. An option without a predicate yields all names, though the
// callers here treat that case before they ask.
std::vector<std::string> served_names(const CheckOption& option) {
  std::vector<std::string> names;
  for (const RuleNumbers& rule : rule_table()) {
    if (option.serves == nullptr || option.serves(rule)) names.emplace_back(rule.name);
  }
  return names;
}

}  // namespace

std::string served_rules(const CheckOption& option) {
  if (option.serves == nullptr) return "every rule";
  const std::vector<std::string> names = served_names(option);
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Joins the names as a sentence would: one name stands alone, two give "a and b", three give
    // "a, b and c".
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return text;
}

std::string option_help(const CheckOption& option) {
  if (option.serves == nullptr) return std::string(option.help);
  std::string names;
  for (const std::string& name : served_names(option)) names += (names.empty() ? "" : ", ") + name;
  return names + ": " + std::string(option.help);
}

// Returns the first given option that the rule has no use for, or "" when there is none. With
// --lower set under a rule other than single, and single the one rule served, it says
// "--lower/--upper applies to the single rule only".
std::string misplaced_option(const CheckRequest& request, const RuleNumbers& rule) {
  for (const CheckOption& option : kOptions) {
    if (option.serves == nullptr || option.serves(rule) || !gives(request, option)) continue;
    const bool several = served_names(option).size() > 1;
    return std::string(option.shown_as) + " applies to the " + served_rules(option) + " rule" + (several ? "s" : "") +
           " only";
  }
  return "";
}

// Writes the request back as command-line arguments, with only the given options. The rule mean
// with 11 least members and nothing else gives "--rule mean --min-members 11"; a flag adds just
// its name.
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
    // gives() has to be asked first, as the optional values below are dereferenced without another
    // test.
    if (option.json_key.empty() || !gives(request, option)) continue;
    const std::string key(option.json_key);
    if (option.real != nullptr) j[key] = *(request.*option.real);
    if (option.whole != nullptr) j[key] = *(request.*option.whole);
    if (option.flag != nullptr) j[key] = *(request.*option.flag);
  }
  return j;
}

// Reads the request out of a check's whole JSON and returns false when it is unreadable, has no
// rule or holds a value of the wrong type. It does not look at the seal or at the rest of the
// check.
bool request_from_json(const std::string& json_text, CheckRequest& request) {
  const nlohmann::json all = nlohmann::json::parse(json_text, nullptr, false);
  if (all.is_discarded() || !all.is_object() || !all.contains("request")) return false;
  const nlohmann::json& j = all["request"];
  try {
    // Values are gathered in a local request and handed over only at the end, so a failure halfway
    // leaves the caller's request as it was.
    CheckRequest read;
    read.rule = j.at("rule").get<std::string>();
    for (const CheckOption& option : kOptions) {
      const std::string key(option.json_key);
      // A missing key leaves the option unset, just as request_json left it out. The key "matched"
      // is met twice, once for each of its two rows, and sets the same value both times.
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
    // A missing rule, or a "request" that is not an object, makes at() throw, as does a wrong type
    // in get(); all of these end in the handler below.
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

}  // namespace synthoseis::kit
