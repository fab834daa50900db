// GB 50011 seismic influence coefficient curve against values worked by
// hand (to 17 digits, in 40-digit decimal arithmetic) from its formulas:
// alpha_max 0.16 g, site class II, group 1 (Tg = 0.35 s, 5 Tg = 1.75 s).
#include "codes/gb50011.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "hand_values.h"

namespace synthoseis::codes {
namespace {

// The shared starting point for most tests below. It leaves rare and Tg untouched, so the expected
// corners rest on the defaults of GbParameters: no rare-earthquake shift, and Tg taken from the
// table, 0.35 s here.
GbParameters site_ii(double damping) {
  GbParameters p;
  p.alpha_max = 0.16;
  p.site = "II";
  p.group = 1;
  p.damping = damping;
  return p;
}

// gamma = 0.9 + (0.05 - z)/(0.3 + 6z), eta1 = 0.02 + (0.05 - z)/(4 + 32z)
// >= 0, eta2 = 1 + (0.05 - z)/(0.08 + 1.6z) >= 0.55. At 0.33 eta2 is on
// its floor (below it from 0.3071) and eta1 not yet (0 from 0.3611); at
// 0.40 both are.
TEST(Gb50011, DampingTermsMatchTheHandValuesAndStopAtTheirFloors) {
  struct Case {
    // gamma, unlike the other two, has no floor in these cases and is still falling at the highest
    // damping: at 0.40 it is 0.9 - 0.35/2.7 = 0.77037.
    double damping, gamma, eta1, eta2;
  } cases[] = {
      {0.02, 0.97142857142857143, 0.026465517241379310, 1.2678571428571429},  // 0.9 + 0.03/0.42, 0.02 + 0.03/4.64, 1 + 0.03/0.112
      {0.05, 0.9, 0.02, 1.0},
      {0.10, 0.84444444444444444, 0.013055555555555556, 0.79166666666666667},  // 0.9 - 0.05/0.9, 0.02 - 0.05/7.2, 1 - 0.05/0.24
      {0.33, 0.77719298245614035, 0.00076923076923076923, 0.55},             // eta2 = 0.5395 raised to 0.55
      {0.40, 0.77037037037037037, 0.0, 0.55},                                 // eta1 = -0.00083 raised to 0
  };
  for (const Case& c : cases) {
    const GbDampingTerms terms = gb50011_damping_terms(c.damping);
    EXPECT_TRUE(near_relative(terms.gamma, c.gamma)) << c.damping;
    // A floored eta1 must be exactly 0, since a relative tolerance around 0 allows nothing. Near
    // its floor eta1 is a small difference of larger numbers, at 0.33 0.02 - 0.28/14.56 = 0.02 -
    // 0.01923 = 0.00077, which magnifies rounding about 26 times; hence 1e-11 in place of the
    // default 1e-12.
    EXPECT_TRUE(c.eta1 == 0 ? terms.eta1 == 0 : near_relative(terms.eta1, c.eta1, 1e-11)) << c.damping << ": " << terms.eta1;
    EXPECT_TRUE(near_relative(terms.eta2, c.eta2)) << c.damping;
  }
}

TEST(Gb50011, FivePercentCurveMatchesTheHandValuesOnBothSidesOfEveryCorner) {
  const CodeResult made = gb50011_spectrum(site_ii(0.05));
  ASSERT_TRUE(made.ok()) << made.reason;
  // The points lie 0.0001 s either side of a corner, close enough to catch a corner that is
  // slightly misplaced, yet the branches still differ there by far more than the tolerance.
  // Carrying the descent on to 1.7501 s would give about 0.03758587 against the straight end's
  // 0.03758749, a relative gap near 4e-5.
  const BranchValue hand[] = {
      {0.0, 0.072, "0.45 alpha_max"},
      {0.05, 0.116, "(0.45 + 0.55*0.5)*0.16"},
      {0.0999, 0.159912, "(0.45 + 0.55*0.999)*0.16, below 0.1 s"},
      {0.1, 0.16, "eta2 alpha_max"},
      {0.1001, 0.16, "the plateau, above 0.1 s"},
      {0.3499, 0.16, "the plateau, below Tg"},
      {0.35, 0.16, "Tg"},
      {0.3501, 0.15995886830712064, "(0.35/0.3501)^0.9*0.16, above Tg"},
      {0.7, 0.085741877002903449, "0.5^0.9*0.16"},
      {1.7499, 0.037589739370936334, "(0.35/1.7499)^0.9*0.16, below 5 Tg"},
      {1.75, 0.037587806178816609, "5 Tg: 0.2^0.9*0.16"},
      {1.7501, 0.037587486178816611, "(0.2^0.9 - 0.02*0.0001)*0.16, above 5 Tg"},
      {3.0, 0.033587806178816605, "(0.2^0.9 - 0.02*1.25)*0.16"},
      {6.0, 0.023987806178816608, "(0.2^0.9 - 0.02*4.25)*0.16, the end of the curve"},
  };
  for (const BranchValue& h : hand) {
    EXPECT_TRUE(near_relative(spectral_value(made.spectrum, h.period), h.value)) << "T = " << h.period << ": " << h.where;
  }
  // The stored zero-period value is checked as well as the curve at T = 0, because the two are
  // read from different places and must agree.
  EXPECT_TRUE(near_relative(made.spectrum.zero_period, 0.072));
  EXPECT_EQ(made.spectrum.zero_period_symbol, "0.45*alpha_max");
  // The vectors are compared with ==, so 5 Tg has to come out as the very double 1.75, not just
  // close to it.
  EXPECT_EQ(made.spectrum.corner_periods, (std::vector<double>{0.1, 0.35, 1.75}));
  EXPECT_EQ(made.spectrum.longest_period, 6.0);  // nothing beyond 6 s
  EXPECT_TRUE(made.spectrum.nothing_beyond_longest_period);
  EXPECT_EQ(made.spectrum.damping, 0.05);
}

// The damping terms in the curve: eta2 on the rise and the plateau, gamma
// in the descent, eta1 in the straight end; at 40 % the floors make the
// end flat (eta1 = 0) and the plateau 0.55 alpha_max.
TEST(Gb50011, OtherDampingRatiosChangeEveryBranch) {
  struct Case {
    double damping;
    // One point for each of the four branches and one at the end of the curve. The rise runs from
    // 0.45 to eta2, so at 10 % and 0.05 s it gives (0.45 + 0.34167*0.5)*0.16 = 0.09933. In the
    // straight end eta2 multiplies only the 0.2^gamma term: at 3 s (0.79167*0.2^0.84444 -
    // 0.013056*1.25)*0.16 = 0.02993.
    BranchValue hand[5];
  } cases[] = {
      {0.02,
       {{0.05, 0.13742857142857143, "rise"},
        {0.2, 0.20285714285714286, "plateau, 1.2679*0.16"},
        {0.7, 0.10345730609843591, "descent, 0.5^0.9714*1.2679*0.16"},
        {3.0, 0.037187518995651210, "straight end"},
        {6.0, 0.024484070719789145, "end of curve"}}},
      {0.10,
       {{0.05, 0.099333333333333333, "rise"},
        {0.2, 0.12666666666666667, "plateau, 0.79167*0.16"},
        {0.7, 0.070543862413272679, "descent"},
        {3.0, 0.029929147857172669, "straight end"},
        {6.0, 0.023662481190506002, "end of curve"}}},
      {0.40,
       {{0.05, 0.08, "rise to the floored eta2"},
        {0.2, 0.088, "plateau, 0.55*0.16"},
        {0.7, 0.051591491437513015, "descent"},
        {3.0, 0.025469293084786539, "straight end, flat: eta1 floored at 0"},
        {6.0, 0.025469293084786539, "end of curve"}}},
  };
  for (const Case& c : cases) {
    const CodeResult made = gb50011_spectrum(site_ii(c.damping));
    ASSERT_TRUE(made.ok()) << made.reason;
    EXPECT_EQ(made.spectrum.damping, c.damping);
    EXPECT_TRUE(near_relative(made.spectrum.zero_period, 0.072)) << "0.45 alpha_max whatever the damping";
    for (const BranchValue& h : c.hand) {
      EXPECT_TRUE(near_relative(spectral_value(made.spectrum, h.period), h.value, 1e-11))
          << c.damping << ", T = " << h.period << ": " << h.where;
    }
  }
}

// Every cell of the Tg table, and the rare-earthquake Tg + 0.05 s: the
// corners 0.1 s, Tg, 5 Tg, and at 5 %, alpha_max = 1, the curve at 2 Tg,
// 0.5^0.9, and 0.5 s past 5 Tg, 0.2^0.9 - 0.02*0.5.
TEST(Gb50011, TheCharacteristicPeriodFollowsTheTableRowByRow) {
  struct Row {
    const char* site;
    // Indexed by group - 1, as groups count from 1.
    double Tg[3];
  } rows[] = {
      {"I0", {0.20, 0.25, 0.30}}, {"I1", {0.25, 0.30, 0.35}}, {"II", {0.35, 0.40, 0.45}},
      {"III", {0.45, 0.55, 0.65}}, {"IV", {0.65, 0.75, 0.90}},
  };
  for (const Row& row : rows) {
    for (int group = 1; group <= 3; ++group) {
      for (bool rare : {false, true}) {
        // Damping is not set, so the expected values below hold only while the default stays at 5
        // %.
        GbParameters p;
        p.alpha_max = 1.0;
        p.site = row.site;
        p.group = group;
        p.rare = rare;
        const CodeResult made = gb50011_spectrum(p);
        ASSERT_TRUE(made.ok()) << made.reason;
        const double Tg = row.Tg[group - 1] + (rare ? 0.05 : 0.0);
        const std::string what = std::string(row.site) + " group " + std::to_string(group) + (rare ? " rare" : "");
        // This stops the test before the three corners are indexed, which would read past the end
        // of a shorter vector.
        ASSERT_EQ(made.spectrum.corner_periods.size(), 3u) << what;
        EXPECT_EQ(made.spectrum.corner_periods[0], 0.1) << what;
        // Tg + 0.05 is a rounded sum and may differ in the last bit from the one in the spectrum,
        // so a few units of rounding are allowed here, while the fixed 0.1 s is compared exactly.
        EXPECT_TRUE(near_relative(made.spectrum.corner_periods[1], Tg, 1e-15)) << what;
        EXPECT_TRUE(near_relative(made.spectrum.corner_periods[2], 5 * Tg, 1e-15)) << what;
        // At 2 Tg the ratio Tg/T is 0.5 whatever Tg is, so one number serves every row. Likewise 5
        // Tg + 0.5 depends only on the distance past the corner, and stays within the 6 s curve
        // even for the largest Tg: 5*0.95 + 0.5 = 5.25 s.
        EXPECT_TRUE(near_relative(spectral_value(made.spectrum, 2 * Tg), 0.53588673126814657)) << what;
        EXPECT_TRUE(near_relative(spectral_value(made.spectrum, 5 * Tg + 0.5), 0.2249237886176038)) << what;
        EXPECT_NE(made.spectrum.name.find(std::string("site class ") + row.site), std::string::npos) << what;
      }
    }
  }
}

// A given Tg replaces the table's value; rare earthquakes still add 0.05 s.
TEST(Gb50011, AGivenTgReplacesTheTablesValue) {
  // The table would give 0.35 + 0.05 = 0.40 s and a last corner of 2.0 s; the given 0.5 s leads to
  // 0.55 and 5*0.55 = 2.75 s instead.
  GbParameters p = site_ii(0.05);
  p.Tg = 0.5;
  p.rare = true;
  const CodeResult made = gb50011_spectrum(p);
  ASSERT_TRUE(made.ok()) << made.reason;
  EXPECT_EQ(made.spectrum.corner_periods, (std::vector<double>{0.1, 0.55, 2.75}));
}

// Each case spoils one parameter and keeps the others valid, so the name reported can only come
// from that one. The limit on Tg applies after the rare-earthquake shift: 1.16 s alone would end
// the descent at 5.8 s, but with 0.05 s added it passes 6 s and is refused.
TEST(Gb50011, RefusesParametersNamingThem) {
  const double nan = std::nan("");
  struct Case {
    double alpha_max;
    std::string site;
    int group;
    double damping;
    std::optional<double> Tg;
    bool rare;
    // The name as reported in CodeResult, hyphenated and in lower case, not the spelling of the
    // struct's field.
    const char* parameter;
  } cases[] = {
      {0, "II", 1, 0.05, std::nullopt, false, "alpha-max"},
      {nan, "II", 1, 0.05, std::nullopt, false, "alpha-max"},
      {0.16, "I", 1, 0.05, std::nullopt, false, "site"},
      {0.16, "V", 1, 0.05, std::nullopt, false, "site"},
      {0.16, "ii", 1, 0.05, std::nullopt, false, "site"},
      {0.16, "", 1, 0.05, std::nullopt, false, "site"},
      {0.16, "II", 0, 0.05, std::nullopt, false, "group"},
      {0.16, "II", 4, 0.05, std::nullopt, false, "group"},
      {0.16, "II", 1, 0, std::nullopt, false, "damping"},
      {0.16, "II", 1, -0.05, std::nullopt, false, "damping"},
      {0.16, "II", 1, 1, std::nullopt, false, "damping"},
      {0.16, "II", 1, nan, std::nullopt, false, "damping"},
      {0.16, "II", 1, 0.05, 0.1, false, "tg"},    // no plateau after the rise
      {0.16, "II", 1, 0.05, 1.2, false, "tg"},    // 5 Tg = 6 s, no straight end
      {0.16, "II", 1, 0.05, 1.16, true, "tg"},    // 5 (Tg + 0.05) = 6.05 s
  };
  for (const Case& c : cases) {
    // Filled by position in the order of GbParameters, where rare comes before damping; Case keeps
    // it after Tg.
    const GbParameters p{c.alpha_max, c.site, c.group, c.rare, c.damping, c.Tg};
    const CodeResult made = gb50011_spectrum(p);
    EXPECT_FALSE(made.ok()) << c.parameter;
    EXPECT_EQ(made.parameter, c.parameter) << made.reason;
  }
  // The wording of the reason is fixed too: it quotes the class as given and lists the accepted
  // ones.
  const GbParameters fifth_class{0.16, "V", 1, false, 0.05, std::nullopt};
  EXPECT_EQ(gb50011_spectrum(fifth_class).reason, "site class \"V\" is not one of I0, I1, II, III, IV");
}

}  // namespace
}  // namespace synthoseis::codes
