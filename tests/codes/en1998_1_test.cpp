// EN 1998-1:2004 elastic spectra against values worked by hand from
// (3.2)-(3.6) and (3.8)-(3.11) with the numbers of Tables 3.2 to 3.4.
#include "codes/en1998_1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hand_values.h"

namespace synthoseis::codes {
namespace {

constexpr double kGravity = 9.81;

Ec8Parameters horizontal(int type, char ground, double ag, double damping = 0.05) {
  Ec8Parameters p;
  p.type = type;
  p.ground = ground;
  p.agR = ag;
  p.damping = damping;
  return p;
}

struct HandValue {
  double period, value;  // s, m/s2 with g = 9.81 m/s2
};

// Type 1, ground C, ag = 0.25 g, 5 %: S 1.15, TB 0.2, TC 0.6, TD 2.0, eta 1.
// ag*S = 0.2875 g = 2.820375; plateau 2.5 ag*S = 7.0509375.
TEST(Ec8Horizontal, Type1GroundCMatchesTheHandValuesInEveryBranch) {
  const CodeResult made = ec8_spectrum(horizontal(1, 'C', 0.25));
  ASSERT_TRUE(made.ok()) << made.reason;
  const HandValue hand[] = {
      {0.0, 2.820375},                  // (3.2) at T = 0: ag*S
      {0.1, 4.93565625},                // (3.2): ag*S*(1 + 0.1/0.2*1.5)
      {0.2, 7.0509375},                 // TB: the plateau
      {0.4, 7.0509375},                 // (3.3)
      {0.6, 7.0509375},                 // TC
      {1.0, 4.2305625},                 // (3.4): 7.0509375*0.6/1.0
      {2.0, 2.11528125},                // TD
      {3.0, 0.94012500},                // (3.5): 7.0509375*0.6*2.0/9
      {4.0, 0.5288203125},              // the longest period of 3.2.2
  };
  for (const HandValue& h : hand) {
    EXPECT_TRUE(near_relative(kGravity * spectral_value(made.spectrum, h.period), h.value)) << "T = " << h.period;
  }
  EXPECT_TRUE(near_relative(kGravity * made.spectrum.zero_period, 2.820375));
  EXPECT_EQ(made.spectrum.zero_period_symbol, "ag*S");
  EXPECT_EQ(made.spectrum.corner_periods, (std::vector<double>{0.2, 0.6, 2.0}));
  EXPECT_EQ(made.spectrum.min_stationary_duration, 10.0);
  EXPECT_EQ(made.spectrum.min_stationary_duration_clause, "EN 1998-1:2004 3.2.3.1.2(3)");
  EXPECT_EQ(made.spectrum.longest_period, 4.0);
}

// Every row of Tables 3.2 and 3.3 as printed in the standard, and the
// spectrum it gives for ag = 1 and eta = 1: S at T = 0, 2.5 S on the
// plateau, 2.5 S TC/T and 2.5 S TC TD/T^2 beyond.
struct Row {
  int type;
  char ground;
  double S, TB, TC, TD;
};

void PrintTo(const Row& r, std::ostream* os) { *os << "Type " << r.type << " ground " << r.ground; }

class Ec8GroundTypes : public ::testing::TestWithParam<Row> {};

TEST_P(Ec8GroundTypes, CornersSoilFactorAndBranchesFollowTheTable) {
  const Row& r = GetParam();
  const CodeResult made = ec8_spectrum(horizontal(r.type, r.ground, 1.0));
  ASSERT_TRUE(made.ok()) << made.reason;
  const CodeSpectrum& s = made.spectrum;
  EXPECT_EQ(s.corner_periods, (std::vector<double>{r.TB, r.TC, r.TD}));
  EXPECT_TRUE(near_relative(spectral_value(s, 0.0), r.S));
  EXPECT_TRUE(near_relative(spectral_value(s, r.TB / 2), r.S * (1 + 0.5 * 1.5)));
  EXPECT_TRUE(near_relative(spectral_value(s, (r.TB + r.TC) / 2), 2.5 * r.S));
  EXPECT_TRUE(near_relative(spectral_value(s, r.TC), 2.5 * r.S));
  EXPECT_TRUE(near_relative(spectral_value(s, 1.1), 2.5 * r.S * r.TC / 1.1));
  EXPECT_TRUE(near_relative(spectral_value(s, r.TD), 2.5 * r.S * r.TC / r.TD));
  EXPECT_TRUE(near_relative(spectral_value(s, 3.0), 2.5 * r.S * r.TC * r.TD / 9.0));
  // Continuous at every corner: no step between the branches.
  for (double corner : s.corner_periods) {
    EXPECT_TRUE(near_relative(spectral_value(s, corner * (1 - 1e-12)), spectral_value(s, corner), 1e-9)) << corner;
  }
}

INSTANTIATE_TEST_SUITE_P(Tables32And33, Ec8GroundTypes,
                         ::testing::Values(Row{1, 'A', 1.0, 0.15, 0.4, 2.0}, Row{1, 'B', 1.2, 0.15, 0.5, 2.0},
                                           Row{1, 'C', 1.15, 0.20, 0.6, 2.0}, Row{1, 'D', 1.35, 0.20, 0.8, 2.0},
                                           Row{1, 'E', 1.4, 0.15, 0.5, 2.0}, Row{2, 'A', 1.0, 0.05, 0.25, 1.2},
                                           Row{2, 'B', 1.35, 0.05, 0.25, 1.2}, Row{2, 'C', 1.5, 0.10, 0.25, 1.2},
                                           Row{2, 'D', 1.8, 0.10, 0.30, 1.2}, Row{2, 'E', 1.6, 0.05, 0.25, 1.2}),
                         [](const auto& info) {
                           return "Type" + std::to_string(info.param.type) + "Ground" + std::string(1, info.param.ground);
                         });

// (3.6): eta = sqrt(10/(5 + xi)), at least 0.55.
TEST(Ec8Horizontal, DampingCorrectionFollowsEquation36AndItsFloor) {
  struct Case {
    double damping, eta;
  } cases[] = {
      {0.05, 1.0},
      {0.02, 1.1952286093343936},  // sqrt(10/7)
      {0.10, 0.816496580927726},   // sqrt(10/15)
      {0.28, 0.5504818825631803},  // sqrt(10/33), just above the floor
      {0.30, 0.55},                // sqrt(10/35) = 0.5345 is raised to 0.55
  };
  for (const Case& c : cases) EXPECT_TRUE(near_relative(ec8_damping_correction(c.damping), c.eta)) << c.damping;
  // At 2 %: the plateau of Type 1 ground C, ag = 0.25 g is 7.0509375 * eta
  // while the zero-period value stays ag*S.
  const CodeResult made = ec8_spectrum(horizontal(1, 'C', 0.25, 0.02));
  ASSERT_TRUE(made.ok());
  EXPECT_TRUE(near_relative(kGravity * spectral_value(made.spectrum, 0.4), 7.0509375 * 1.1952286093343936));
  EXPECT_TRUE(near_relative(kGravity * spectral_value(made.spectrum, 0.0), 2.820375));
}

// ag = gamma_I * agR (3.2.1(3)), in whatever unit agR is given.
TEST(Ec8Horizontal, ImportanceFactorScalesTheReferenceAcceleration) {
  Ec8Parameters p = horizontal(2, 'B', 2.0);  // m/s2
  p.importance = 1.2;
  const CodeResult made = ec8_spectrum(p);
  ASSERT_TRUE(made.ok());
  // ag = 2.4 m/s2, S = 1.35: ag*S = 3.24, plateau 8.1, at 1.2 s (TD) 8.1*0.25/1.2 = 1.6875.
  EXPECT_TRUE(near_relative(spectral_value(made.spectrum, 0.0), 3.24));
  EXPECT_TRUE(near_relative(spectral_value(made.spectrum, 0.1), 8.1));
  EXPECT_TRUE(near_relative(spectral_value(made.spectrum, 1.2), 1.6875));
}

// The importance classes: gamma_I = 1.0 for class II, the recommended
// 0.8, 1.2 and 1.4 for I, III and IV; ground C Type 1, agR = 0.25 g gives
// ag*S = gamma_I * 0.2875 g.
TEST(Ec8Horizontal, ImportanceClassesGiveTheirRecommendedFactors) {
  struct Hand {
    const char* name;
    double gamma_I, zero_period;
    const char* clause;
  } hand[] = {{"I", 0.8, 0.23, "EN 1998-1:2004 4.2.5(5)P, note"},
              {"II", 1.0, 0.2875, "EN 1998-1:2004 4.2.5(5)P"},
              {"III", 1.2, 0.345, "EN 1998-1:2004 4.2.5(5)P, note"},
              {"IV", 1.4, 0.4025, "EN 1998-1:2004 4.2.5(5)P, note"}};
  for (const Hand& h : hand) {
    const Ec8ImportanceClass* row = ec8_importance_class(h.name);
    ASSERT_NE(row, nullptr) << h.name;
    EXPECT_EQ(row->gamma_I, h.gamma_I) << h.name;
    EXPECT_EQ(row->clause.rfind(h.clause, 0), 0u) << row->clause;
    Ec8Parameters p = horizontal(1, 'C', 0.25);
    p.importance = row->gamma_I;
    EXPECT_TRUE(near_relative(spectral_value(ec8_spectrum(p).spectrum, 0.0), h.zero_period)) << h.name;
  }
  for (const char* other : {"V", "i", "0", "", "2"}) EXPECT_EQ(ec8_importance_class(other), nullptr) << other;
}

TEST(Ec8Horizontal, NationalValuesReplaceTheRecommendedOnes) {
  Ec8Parameters p = horizontal(1, 'C', 1.0);
  p.S = 1.25;
  p.TC = 0.7;
  const CodeResult made = ec8_spectrum(p);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(made.spectrum.corner_periods, (std::vector<double>{0.2, 0.7, 2.0}));
  EXPECT_TRUE(near_relative(spectral_value(made.spectrum, 1.4), 2.5 * 1.25 * 0.7 / 1.4));
  bool national = false;
  for (const CodeNumber& n : made.spectrum.numbers) national |= n.symbol == "TC" && n.clause == "National Annex (given)";
  EXPECT_TRUE(national);
}

// Table 3.4 and (3.8)-(3.11): avg = 0.90 ag (Type 1) or 0.45 ag (Type 2),
// TB 0.05, TC 0.15, TD 1.0 s, plateau 3.0 avg eta, no soil factor.
TEST(Ec8Vertical, BothTypesMatchTheHandValues) {
  struct Case {
    int type;
    std::vector<HandValue> hand;  // ag = 2.0 m/s2, 5 %
  } cases[] = {
      {1, {{0.0, 1.8}, {0.025, 3.6}, {0.05, 5.4}, {0.1, 5.4}, {0.15, 5.4}, {0.5, 1.62}, {1.0, 0.81}, {2.0, 0.2025}}},
      {2, {{0.0, 0.9}, {0.025, 1.8}, {0.05, 2.7}, {0.1, 2.7}, {0.15, 2.7}, {0.5, 0.81}, {1.0, 0.405}, {2.0, 0.10125}}},
  };
  for (const Case& c : cases) {
    Ec8Parameters p = horizontal(c.type, 'D', 2.0);
    p.direction = Ec8Direction::vertical;
    const CodeResult made = ec8_spectrum(p);
    ASSERT_TRUE(made.ok()) << made.reason;
    EXPECT_EQ(made.spectrum.corner_periods, (std::vector<double>{0.05, 0.15, 1.0}));
    EXPECT_EQ(made.spectrum.zero_period_symbol, "avg");
    for (const HandValue& h : c.hand) {
      EXPECT_TRUE(near_relative(spectral_value(made.spectrum, h.period), h.value)) << "Type " << c.type << ", T = " << h.period;
    }
  }
}

TEST(Ec8, RefusesParametersOutsideTheStandardNamingThem) {
  struct Case {
    const char* name;
    Ec8Parameters parameters;
    const char* parameter;
  };
  auto with = [](auto change) {
    Ec8Parameters p = horizontal(1, 'C', 0.25);
    change(p);
    return p;
  };
  const Case cases[] = {
      {"ground F", with([](Ec8Parameters& p) { p.ground = 'F'; }), "ground"},
      {"type 3", with([](Ec8Parameters& p) { p.type = 3; }), "type"},
      {"negative ag", with([](Ec8Parameters& p) { p.agR = -0.25; }), "ag"},
      {"zero ag", with([](Ec8Parameters& p) { p.agR = 0; }), "ag"},
      {"NaN ag", with([](Ec8Parameters& p) { p.agR = std::nan(""); }), "ag"},
      {"zero importance", with([](Ec8Parameters& p) { p.importance = 0; }), "importance"},
      {"damping of 1", with([](Ec8Parameters& p) { p.damping = 1.0; }), "damping"},
      {"negative S", with([](Ec8Parameters& p) { p.S = -1.0; }), "soil-factor"},
      {"TD below TC", with([](Ec8Parameters& p) { p.TD = 0.5; }), "td"},
      {"TC above 4 s", with([](Ec8Parameters& p) { p.TC = 4.5; }), "tc"},
  };
  for (const Case& c : cases) {
    const CodeResult made = ec8_spectrum(c.parameters);
    EXPECT_FALSE(made.ok()) << c.name;
    EXPECT_EQ(made.parameter, c.parameter) << c.name << ": " << made.reason;
  }
}

}  // namespace
}  // namespace synthoseis::codes
