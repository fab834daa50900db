// The options of `suite check` (and of the check `suite slurm` schedules),
// each defined once with the rules it serves: the command line, the
// messages that an option applies to other rules, the request a check
// records in its JSON and reads back, and the arguments of a scheduled
// check all come from this table.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kit/suite/suite_rules.h"

namespace synthoseis::kit {

// The rule as asked for; values not given take the rule's numbers from
// the table of rules.
struct CheckRequest {
  std::string rule;
  std::optional<double> t1, tp, ratio, from, to, lower, upper, min_d5_75;
  std::optional<std::int64_t> min_members, max_adjacent, per_decade;
  std::optional<double> pga_target;       // ag*S of the zero-period criterion
  std::optional<double> max_correlation;  // a project's limit on |correlation|
  std::optional<bool> matched;            // spectrally matched (default) or amplitude-scaled motions

  // The same request as command-line arguments ("--rule ec8 --T1 1").
  std::string arguments() const;
};

struct CheckOption {
  enum class Kind {
    real,         // a number into `real`
    whole,        // a whole number into `whole`
    set_true,     // a flag that sets `flag` to true
    set_false,    // a flag that sets `flag` to false
    period_pair,  // two numbers: `from` and `to` (the band of --period-range)
  };
  std::string_view name;  // "--T1"
  Kind kind;
  std::optional<double> CheckRequest::*real = nullptr;
  std::optional<std::int64_t> CheckRequest::*whole = nullptr;
  std::optional<bool> CheckRequest::*flag = nullptr;
  std::string_view json_key;  // in the check's JSON; "" for none (the band's pair)
  std::string_view help;      // what it gives; option_help names the rules it serves before it
  // The rules it serves (nullptr: every rule), named in its help and in the
  // message for another rule: "--T1 applies to the ec8 and tbec-2018 rules only".
  bool (*serves)(const RuleNumbers&) = nullptr;
  std::string_view shown_as = {};  // "--from/--to"
  double least = 0, most = 0;      // the command line's range (most 0: none)
};

std::span<const CheckOption> check_options();

// The rules of the table the option serves, in the table's order:
// "ec8 and tbec-2018"; "every rule" for an option of every rule.
std::string served_rules(const CheckOption& option);

// The option's help as the command line shows it, the rules it serves
// first: "ec8, tbec-2018: the structure's fundamental period T1 [s]".
std::string option_help(const CheckOption& option);

// Whether the request gives the option.
bool gives(const CheckRequest& request, const CheckOption& option);

// "" or the message for the first option given that the rule does not
// take.
std::string misplaced_option(const CheckRequest& request, const RuleNumbers& rule);

// The request as the check's JSON records it ({"rule": ..., "t1": ...}),
// and back from a check's JSON; false when it holds no request.
nlohmann::json request_json(const CheckRequest& request);
bool request_from_json(const std::string& json_text, CheckRequest& request);

}  // namespace synthoseis::kit
