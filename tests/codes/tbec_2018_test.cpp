// TBEC-2018 horizontal elastic design spectrum against values worked by
// hand: SDS 1.2 g, SD1 0.6 g give TA = 0.2*0.6/1.2 = 0.1 s, TB = 0.5 s,
// and TL = 6 s.
#include "codes/tbec_2018.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hand_values.h"

namespace synthoseis::codes {
namespace {

TEST(Tbec2018, MatchesTheHandValuesOnBothSidesOfEveryCorner) {
  const CodeResult made = tbec_2018_spectrum({1.2, 0.6, std::nullopt});
  ASSERT_TRUE(made.ok()) << made.reason;
  const BranchValue hand[] = {
      {0.0, 0.48, "0.4 SDS"},
      {0.05, 0.84, "(0.4 + 0.6*0.05/0.1)*1.2"},
      {0.0999, 1.19928, "(0.4 + 0.6*0.999)*1.2, below TA"},
      {0.1, 1.2, "TA"},
      {0.1001, 1.2, "SDS, above TA"},
      {0.4999, 1.2, "SDS, below TB"},
      {0.5, 1.2, "TB"},
      {0.5001, 1.1997600479904019, "0.6/0.5001, above TB"},
      {1.0, 0.6, "SD1/T"},
      {2.0, 0.3, "SD1/T"},
      {5.999, 0.10001666944490749, "0.6/5.999, below TL"},
      {6.0, 0.1, "TL"},
      {6.001, 0.099966674998148528, "0.6*6/6.001^2, above TL"},
      {8.0, 0.05625, "0.6*6/64"},
      {12.0, 0.025, "0.6*6/144"},
  };
  for (const BranchValue& h : hand) {
    EXPECT_TRUE(near_relative(spectral_value(made.spectrum, h.period), h.value)) << "T = " << h.period << ": " << h.where;
  }
  EXPECT_TRUE(near_relative(made.spectrum.zero_period, 0.48));
  EXPECT_EQ(made.spectrum.zero_period_symbol, "0.4*SDS");
  EXPECT_EQ(made.spectrum.corner_periods, (std::vector<double>{0.1, 0.5, 6.0}));
  EXPECT_EQ(made.spectrum.damping, 0.05);
  EXPECT_EQ(made.spectrum.longest_period, 0.0);  // the SD1 TL/T^2 branch runs on
}

// TL is fixed at 6 s by the code; another value (an option, the number not
// being confirmed against the code's text) moves the last corner.
TEST(Tbec2018, AGivenTlMovesTheLastCornerAndSaysItIsGiven) {
  const CodeResult made = tbec_2018_spectrum({1.2, 0.6, 8.0});
  ASSERT_TRUE(made.ok()) << made.reason;
  EXPECT_TRUE(near_relative(spectral_value(made.spectrum, 8.0), 0.075));    // 0.6/8
  EXPECT_TRUE(near_relative(spectral_value(made.spectrum, 10.0), 0.048));   // 0.6*8/100
  EXPECT_EQ(made.spectrum.corner_periods.back(), 8.0);
  bool tl_given = false, clauses_flagged = true;
  for (const CodeNumber& n : made.spectrum.numbers) {
    if (n.symbol == "TL") tl_given = n.clause == "given";
    if (n.clause != "given") clauses_flagged = clauses_flagged && n.clause.find("not confirmed") != std::string::npos;
  }
  EXPECT_TRUE(tl_given);
  EXPECT_TRUE(clauses_flagged) << "every number of the code says its clause is not confirmed";
}

TEST(Tbec2018, RefusesParametersNamingThem) {
  struct Case {
    TbecParameters parameters;
    const char* parameter;
  } cases[] = {
      {{0.0, 0.6, std::nullopt}, "sds"},
      {{-1.2, 0.6, std::nullopt}, "sds"},
      {{std::nan(""), 0.6, std::nullopt}, "sds"},
      {{1.2, 0.0, std::nullopt}, "sd1"},
      {{1.2, INFINITY, std::nullopt}, "sd1"},
      {{1.2, 0.6, 0.0}, "tl"},
      {{1.2, 0.6, 0.4}, "tl"},     // below TB = 0.5 s
      {{0.5, 4.0, std::nullopt}, "tl"},  // TB = 8 s beyond the fixed 6 s
  };
  for (const Case& c : cases) {
    const CodeResult made = tbec_2018_spectrum(c.parameters);
    EXPECT_FALSE(made.ok());
    EXPECT_EQ(made.parameter, c.parameter) << made.reason;
  }
  // TL equal to TB: no SD1/T branch, and allowed.
  EXPECT_TRUE(tbec_2018_spectrum({1.2, 0.6, 0.5}).ok());
}

}  // namespace
}  // namespace synthoseis::codes
