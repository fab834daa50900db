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
  switch (option.kind) {
    case CheckOption::Kind::real: request.*option.real = 0.75; break;
    case CheckOption::Kind::whole: request.*option.whole = 7; break;
    case CheckOption::Kind::set_true: request.*option.flag = true; break;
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
      request.rule = std::string(rule.name);
      const std::string message = misplaced_option(request, rule);
      const bool served = option.serves == nullptr || option.serves(rule);
      if (served) {
        EXPECT_EQ(message, "");
      } else {
        EXPECT_EQ(message.rfind(std::string(option.shown_as) + " applies to the " + std::string(option.rules) + " rule", 0),
                  0u)
            << message;
        EXPECT_NE(message.find(" only"), std::string::npos);
      }
    }
  }
}

TEST(CheckOptions, EveryOptionServesSomeRule) {
  for (const CheckOption& option : check_options()) {
    if (option.serves == nullptr) continue;
    bool served = false;
    for (const RuleNumbers& rule : rule_table()) served = served || option.serves(rule);
    EXPECT_TRUE(served) << option.name;
  }
}

TEST(CheckOptions, TheRecordedRequestReadsBackAsGiven) {
  for (const CheckOption& option : check_options()) {
    SCOPED_TRACE(std::string(option.name));
    const CheckRequest request = giving(option);
    const std::string json = nlohmann::json{{"request", request_json(request)}}.dump();
    CheckRequest read;
    ASSERT_TRUE(request_from_json(json, read)) << json;
    EXPECT_EQ(read.rule, request.rule);
    EXPECT_EQ(read.arguments(), request.arguments());
    EXPECT_EQ(read.t1, request.t1);
    EXPECT_EQ(read.from, request.from);
    EXPECT_EQ(read.to, request.to);
    EXPECT_EQ(read.per_decade, request.per_decade);
    EXPECT_EQ(read.matched, request.matched);
  }
  CheckRequest none;
  EXPECT_FALSE(request_from_json("{\"title\": \"no request\"}", none));
  EXPECT_FALSE(request_from_json("{\"request\": {\"rule\": \"mean\", \"t1\": \"one\"}}", none));
}

TEST(CheckOptions, TheArgumentsNameEveryOptionGivenWithItsValue) {
  CheckRequest request;
  request.rule = "ec8";
  request.t1 = 0.8;
  request.pga_target = 2.875;
  request.per_decade = 50;
  request.matched = false;
  EXPECT_EQ(request.arguments(), "--rule ec8 --T1 0.8 --pga-target 2.875 --per-decade 50 --scaled");
  request.matched = true;
  EXPECT_EQ(request.arguments(), "--rule ec8 --T1 0.8 --pga-target 2.875 --per-decade 50 --matched");
}

}  // namespace
