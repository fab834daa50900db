// The cross-checks of a deck's basis: the PGA against the zero-period value
// (recorded, or the rising first segment carried on to T = 0) and the
// units of the targets against the PGA's; then the same slips made in a
// `target`-written deck and in a hand-written one, through `explain`.
#include "kit/commands/basis_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <tuple>
#include <vector>

#include "kit/commands/explain.h"
#include "kit/target/target_deck.h"

namespace {

namespace sk = synthoseis::kit;

// EC8 Type 1, ground C, ag = 0.25 g in m/s2: the first target points of a
// deck from 0.02 s, and the plateau.
const std::vector<double> kPeriods = {0.02, 0.05, 0.2, 0.6, 1.0};
const std::vector<double> kEc8 = {3.24343125, 3.878015625, 7.0509375, 7.0509375, 4.2305625};

std::vector<double> scaled(const std::vector<double>& values, double factor) {
  std::vector<double> out;
  for (double v : values) out.push_back(v * factor);
  return out;
}

sk::RecordedBasis ec8_basis() {
  sk::RecordedBasis basis;
  basis.code = "ec8";
  basis.description = "EN 1998-1 horizontal, Type 1, ground C, ag = 0.25 g, 5 %";
  basis.zero_period_symbol = "ag*S";
  basis.zero_period = 2.820375;
  basis.acceleration_unit = "m/s2";
  basis.line = 22;
  return basis;
}

struct Case {
  const char* name;
  double pga;
  std::vector<double> periods, sa;
  bool recorded;
  std::vector<std::string> expected;  // texts of the one warning; none expected when empty
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BasisChecks : public ::testing::TestWithParam<Case> {};

TEST_P(BasisChecks, WarnWithTheValueMeant) {
  const Case& c = GetParam();
  sk::BasisInputs in;
  in.pga_target = c.pga;
  in.gravity = 9.81;
  in.length_unit = "m";
  in.target_periods = c.periods;
  in.target_sa = c.sa;
  if (c.recorded) in.basis = ec8_basis();
  const std::vector<std::string> warnings = sk::basis_warnings(in);
  if (c.expected.empty()) {
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    return;
  }
  ASSERT_EQ(warnings.size(), 1u);
  for (const std::string& text : c.expected) EXPECT_NE(warnings[0].find(text), std::string::npos) << warnings[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BasisChecks,
    ::testing::Values(
        Case{"recorded_and_right", 2.820375, kPeriods, kEc8, true, {}},
        Case{"recorded_within_2_percent", 2.820375 * 1.019, kPeriods, kEc8, true, {}},
        Case{"recorded_pga_is_ag", 2.4525, kPeriods, kEc8, true,
             {"PGA_TARGET = 2.4525 m/s2 lies 13.0 % below ag*S = 2.820375 m/s2, the zero-period value of the deck's "
              "design basis (EN 1998-1 horizontal, Type 1, ground C, ag = 0.25 g, 5 %, deck line 22)",
              "it is probably meant to be 2.820375"}},
        Case{"recorded_pga_over_2_percent", 2.820375 * 1.021, kPeriods, kEc8, true, {"2.1 % above ag*S"}},
        Case{"hand_written_and_right", 2.820375, kPeriods, kEc8, false, {}},
        Case{"hand_written_pga_is_ag", 2.4525, kPeriods, kEc8, false,
             {"lies 13.0 % below the target's zero-period value, 2.820375 m/s2 (its first segment, from 3.243 at 0.02 s, "
              "carried on to T = 0)",
              "it is probably meant to be 2.820375"}},
        // Between the extrapolated value and the shortest-period value: the
        // spectrum may flatten below its first point.
        Case{"hand_written_between_zero_and_first_value", 3.1, kPeriods, kEc8, false, {}},
        Case{"hand_written_pga_is_the_plateau", 7.0509375, kPeriods, kEc8, false, {"probably meant to be 2.820375"}},
        // A target that starts flat tells nothing of its zero-period value.
        Case{"flat_start_tells_nothing", 3.0, {0.05, 0.5, 2.0}, {8.0, 8.0, 2.0}, false, {}},
        Case{"targets_in_g", 2.820375, kPeriods, scaled(kEc8, 1 / 9.81), false,
             {"the target values look written in g while PGA_TARGET = 2.820375 m/s2 is in m/s2",
              "at 0.2 s, lies below the PGA", "would be 9.81 times larger (the largest 7.0509",
              "the shortest-period one 3.243431 instead of 0.3306)"}},
        Case{"targets_in_g_with_a_record", 2.820375, kPeriods, scaled(kEc8, 1 / 9.81), true, {"look written in g"}},
        // The explainer's own check on the PGA names this one.
        Case{"pga_in_g_left_to_the_pga_check", 0.2875, kPeriods, kEc8, true, {}},
        Case{"pga_in_g_hand_written", 0.2875, kPeriods, kEc8, false, {}},
        Case{"pga_not_a_number", std::nan(""), kPeriods, kEc8, true, {}},
        Case{"one_point", 2.4525, {0.02}, {3.24343125}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BasisChecksRecord, AnUnreadableRecordIsNamedAndThePointsCheckedInstead) {
  sk::BasisInputs in;
  in.pga_target = 2.4525;
  in.gravity = 9.81;
  in.length_unit = "m";
  in.target_periods = kPeriods;
  in.target_sa = kEc8;
  in.record_problem = "deck line 22: --type: the spectrum type is 1 or 2, not 7";
  const auto warnings = sk::basis_warnings(in);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "the design basis on deck line 22: --type: the spectrum type is 1 or 2, not 7; "
                         "PGA_TARGET is checked against the target points instead");
  EXPECT_NE(warnings[1].find("probably meant to be 2.820375"), std::string::npos);
}

// --- Through explain ---------------------------------------------------

std::string with_line(const std::string& deck, int number, const std::string& text) {
  std::istringstream in(deck);
  std::string line, out;
  for (int n = 1; std::getline(in, line); ++n) out += (n == number ? text : line) + "\n";
  return out;
}

// Every target value divided by g: the points typed in g.
std::string targets_in_g(const std::string& deck) {
  std::istringstream in(deck);
  std::string line, out;
  for (int n = 1; std::getline(in, line); ++n) {
    if (n >= 23) {
      std::istringstream fields(line);
      double period = 0, value = 0;
      fields >> period >> value;
      std::ostringstream text;
      text.precision(17);
      text << period << " " << value / 9.81;
      line = text.str();
    }
    out += line + "\n";
  }
  return out;
}

struct Slip {
  const char* name;
  std::function<std::string(const std::string&)> edit;
  std::vector<std::string> expected;  // the warning's texts; a clean deck when empty
};

void PrintTo(const Slip& s, std::ostream* os) { *os << s.name; }

class ExplainBasis : public ::testing::TestWithParam<std::tuple<Slip, bool>> {};

// Each slip made in the deck `target` writes for EC8 Type 1, ground C,
// ag = 0.25 g, with its record (written) and without (hand-written).
TEST_P(ExplainBasis, EachSlipGivesOneWarningWithTheValueMeant) {
  const auto& [slip, recorded] = GetParam();
  const sk::TargetDeck written = sk::target_deck({"ec8", {{"type", "1"}, {"ground", "C"}, {"ag", "0.25g"}}, {}, ""});
  ASSERT_EQ(written.error, "");
  std::string deck = written.text;
  if (!recorded) deck = with_line(deck, 22, "period [s], pseudo-acceleration [m/s2], worked by hand");
  ASSERT_EQ(sk::recorded_basis(deck).has_value(), recorded);
  const sk::Explanation explanation = sk::explain_deck(slip.edit(deck));
  ASSERT_NE(explanation.verdict, sk::Explanation::Verdict::unusable) << explanation.failure;
  if (slip.expected.empty()) {
    EXPECT_EQ(explanation.verdict, sk::Explanation::Verdict::clean) << explanation.text;
    return;
  }
  ASSERT_EQ(explanation.warnings.size(), 1u) << explanation.text;
  for (const std::string& text : slip.expected) {
    EXPECT_NE(explanation.warnings[0].find(text), std::string::npos) << explanation.warnings[0];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Slips, ExplainBasis,
    ::testing::Combine(
        ::testing::Values(
            Slip{"as_written", [](const std::string& d) { return d; }, {}},
            Slip{"pga_is_ag", [](const std::string& d) { return with_line(d, 11, "0.01 2.4525"); },
                 {"PGA_TARGET = 2.4525 m/s2 lies 13.0 % below", "probably meant to be 2.820375"}},
            Slip{"targets_in_g_pga_in_m", targets_in_g,
                 {"the target values look written in g while PGA_TARGET = 2.820375 m/s2 is in m/s2",
                  "(the largest 7.0509", "the shortest-period one 3.243431 instead of 0.3306)"}},
            Slip{"pga_in_g_targets_in_m", [](const std::string& d) { return with_line(d, 11, "0.01 0.2875"); },
                 {"PGA_TARGET = 0.2875 m/s2 looks written in g", "would probably be 2.82037"}}),
        ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_recorded" : "_hand_written");
    });

}  // namespace
