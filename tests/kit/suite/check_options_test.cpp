// The table of check options against what it feeds: the message for an
// option the rule does not take, the request a check records in its JSON
// and reads back, and the arguments of a scheduled check.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "kit/suite/check_options.h"

namespace {

using namespace synthoseis::kit;

// A request giving the option, with a value it can hold.
CheckRequest giving(const CheckOption& option) {
  CheckRequest request;
  request.rule = "mean";
  // Each kind picks the pointer to member that matches it, so the value lands in the field the
  // option itself writes. A period pair has no single field and fills from and to together. A new
  // kind without a case here would return a request that gives nothing but the rule.
  switch (option.kind) {
    case CheckOption::Kind::real: request.*option.real = 0.75; break;
    case CheckOption::Kind::whole: request.*option.whole = 7; break;
    case CheckOption::Kind::set_true: request.*option.flag = true; break;
    // False is a value given, not an absence: a request with matched = false is written out as
    // --scaled.
    case CheckOption::Kind::set_false: request.*option.flag = false; break;
    case CheckOption::Kind::period_pair:
      request.from = 0.2;
      request.to = 2.0;
      break;
  }
  return request;
}

TEST(CheckOptions, AnOptionOfAnotherRuleIsNamedWithTheRulesItServes) {
  for (const CheckOption& option : check_options()) {
    for (const RuleNumbers& rule : rule_table()) {
      SCOPED_TRACE(std::string(option.name) + " for " + std::string(rule.name));
      CheckRequest request = giving(option);
      // giving() names the rule "mean", so the name is replaced to agree with the rule passed
      // beside the request.
      request.rule = std::string(rule.name);
      const std::string message = misplaced_option(request, rule);
      // A null serves stands for every rule, so it has to be tested before the call.
      const bool served = option.serves == nullptr || option.serves(rule);
      if (served) {
        EXPECT_EQ(message, "");
      } else {
        // rfind with position 0 is a test of the prefix. It stops at "rule", so that "rule only"
        // and "rules only" both match, and the ending is looked for on its own.
        EXPECT_EQ(message.rfind(std::string(option.shown_as) + " applies to the " + served_rules(option) + " rule", 0),
                  0u)
            << message;
        EXPECT_NE(message.find(" only"), std::string::npos);
      }
    }
  }
}

// The help of each option names the rules it serves, from the table, and
// the message for another rule names the same ones.
TEST(CheckOptions, HelpAndMessagesNameTheRulesServed) {
  struct Case {
    const char* option;
    const char* help_starts;
    const char* misplaced;  // for the single rule
  } cases[] = {
      {"--T1", "ec8, tbec-2018: the structure's fundamental period", "--T1 applies to the ec8 and tbec-2018 rules only"},
      {"--Tp", "tbec-2018: the structure's dominant period Tp", "--Tp applies to the tbec-2018 rule only"},
      {"--period-range", "asce7-16, asce7-22, nz-ts1170.5, gb50011, mean: the period band",
       "--from/--to applies to the asce7-16, asce7-22, nz-ts1170.5, gb50011 and mean rules only"},
      {"--ratio", "nz-ts1170.5, gb50011, mean: the mean spectrum's least ratio",
       "--ratio applies to the nz-ts1170.5, gb50011 and mean rules only"},
      {"--scaled", "asce7-16, asce7-22: the motions are amplitude-scaled",
       "--matched/--scaled applies to the asce7-16 and asce7-22 rules only"},
      {"--pga-target", "ec8: ag*S", "--pga-target applies to the ec8 rule only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const CheckOption* found = nullptr;
    for (const CheckOption& option : check_options()) {
      if (option.name == c.option) found = &option;
    }
    // Ends the test for a name no longer in the table, before the pointer is followed below.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(option_help(*found).rfind(c.help_starts, 0), 0u) << option_help(*found);
    CheckRequest request = giving(*found);
    // The rule "single" takes none of the options in the cases, so each of them has to draw its
    // message.
    request.rule = "single";
    EXPECT_EQ(misplaced_option(request, *find_rule("single")), c.misplaced);
  }
  for (const CheckOption& option : check_options()) {
    if (option.serves != nullptr) continue;
    EXPECT_EQ(option_help(option), std::string(option.help)) << option.name;  // every rule: nothing to name
  }
}

TEST(CheckOptions, EveryOptionServesSomeRule) {
  for (const CheckOption& option : check_options()) {
    if (option.serves == nullptr) continue;
    bool served = false;
    // Asks the predicate about each rule in turn. One that answers false for all of them would
    // leave an option that no check accepts.
    for (const RuleNumbers& rule : rule_table()) served = served || option.serves(rule);
    EXPECT_TRUE(served) << option.name;
  }
}

TEST(CheckOptions, TheRecordedRequestReadsBackAsGiven) {
  for (const CheckOption& option : check_options()) {
    SCOPED_TRACE(std::string(option.name));
    const CheckRequest request = giving(option);
    // The request is wrapped under the key "request", where request_from_json looks for it in a
    // whole check file.
    const std::string json = nlohmann::json{{"request", request_json(request)}}.dump();
    CheckRequest read;
    ASSERT_TRUE(request_from_json(json, read)) << json;
    EXPECT_EQ(read.rule, request.rule);
    // The argument text also covers fields without a line of their own here, such as pga_target.
    EXPECT_EQ(read.arguments(), request.arguments());
    EXPECT_EQ(read.t1, request.t1);
    EXPECT_EQ(read.tp, request.tp);
    EXPECT_EQ(read.from, request.from);
    EXPECT_EQ(read.to, request.to);
    EXPECT_EQ(read.per_decade, request.per_decade);
    EXPECT_EQ(read.matched, request.matched);
  }
  CheckRequest none;
  EXPECT_FALSE(request_from_json("{\"title\": \"no request\"}", none));
  // A value of the wrong type is refused with false, as a missing request is, and not by an
  // exception.
  EXPECT_FALSE(request_from_json("{\"request\": {\"rule\": \"mean\", \"t1\": \"one\"}}", none));
}

TEST(CheckOptions, TheArgumentsNameEveryOptionGivenWithItsValue) {
  CheckRequest request;
  request.rule = "ec8";
  request.t1 = 0.8;
  request.pga_target = 2.875;
  request.per_decade = 50;
  request.matched = false;
  // The expected text fixes the order of the options as well as their values, and numbers are
  // written short: 0.8, not 0.800000.
  EXPECT_EQ(request.arguments(), "--rule ec8 --T1 0.8 --pga-target 2.875 --per-decade 50 --scaled");
  request.matched = true;
  EXPECT_EQ(request.arguments(), "--rule ec8 --T1 0.8 --pga-target 2.875 --per-decade 50 --matched");
}

}  // namespace
