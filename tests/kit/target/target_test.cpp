// Decks written by `synthoseis-kit target`: each example command's deck
// read back through the program's own reader to the code's numbers, its
// log-log interpolation within 0.5 % of the code spectrum, clean for
// `explain` and run to a normal end; refused options leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "codes/asce7_16.h"
#include "codes/asce7_22.h"
#include "codes/en1998_1.h"
#include "codes/gb50011.h"
#include "codes/tbec_2018.h"
#include "codes/ts1170_5.h"
#include "codes/user_table.h"
#include "kit/run/library_calls.h"
#include "kit/run/text_fields.h"
#include "kit/target/target_deck.h"
#include "kit/target/usgs_design_maps.h"
#include "kit/kit_runs.h"

namespace {

using namespace kit_test;
namespace codes = synthoseis::codes;
namespace sk = synthoseis::kit;
using synthoseis::DeckValues;
using sk::TargetRequest;

// Gravity for the values worked by hand, in m/s2. It has to equal the gravity a deck gets by
// default, since PGA_TARGET is compared to a relative 1e-12.
constexpr double kG = 9.81;

// The companion run from inside the scratch folder, so that files named on
// its command line are the folder's.
Outcome kit_in(const Scratch& scratch, const std::string& arguments) {
  // The paths are quoted for the shell, but `arguments` goes in as it stands, so a caller quotes
  // its own file names. Running in the folder lets messages be compared with bare names such as
  // "decreasing.csv".
  return run("cd '" + scratch.path().string() + "' && '" + SYNTHOSEIS_KIT_PROGRAM + "' " + arguments, scratch);
}

// A user table of EC8 Type 1, ground C, ag = 0.25 g in g, with its row at
// T = 0.
const char* kTableCsv = "period [s],Sa [g]\n0,0.2875\n0.05,0.3953125\n0.2,0.71875\n0.6,0.71875\n1.0,0.43125\n"
                        "2.0,0.215625\n4.0,0.05390625\n";

// The spectrum straight from the code library, without any deck, to hold a written deck against.
// Its values come in the unit of `ag`: the callers pass 0.25 with a factor of kG, or 2.0 with a
// factor of 1.
codes::CodeSpectrum ec8(int type, char ground, double ag, bool vertical) {
  codes::Ec8Parameters p;
  p.type = type;
  p.ground = ground;
  p.agR = ag;
  p.direction = vertical ? codes::Ec8Direction::vertical : codes::Ec8Direction::horizontal;
  return codes::ec8_spectrum(p).spectrum;
}

// The numbers repeat the --sds, --sd1 and --tl of the asce7-16 example commands, so a change to
// one needs the same change to the other.
codes::CodeSpectrum asce(bool mce) { return codes::asce7_16_spectrum({1.0, 0.6, 8.0, mce}).spectrum; }

// The USGS answer made by hand in the service's shape (tests/data/usgs/):
// the design spectrum 0.65 g at T = 0, its MCER 0.975 g.
const fs::path kUsgsJson = fs::path(SYNTHOSEIS_TEST_DATA_DIR) / "data" / "usgs" / "asce7-22-site-c.json";
// Site parameters in the companion's own shape (tests/data/nz/).
const fs::path kNzSites = fs::path(SYNTHOSEIS_TEST_DATA_DIR) / "data" / "nz" / "ts1170.5-sites.json";
// Ordinate i belongs to codes::kAsce722Periods[i], and the first one to T = 0. The order and the
// count of 22 must therefore stay in step with that table.
const std::vector<double> kUsgsDesign = {0.65, 0.66, 0.69, 0.76, 0.94, 1.12, 1.25, 1.38, 1.42, 1.42, 1.4,
                                         1.32, 1.2,  0.95, 0.76, 0.52, 0.39, 0.24, 0.17, 0.13, 0.068, 0.04};
// Each ordinate is 1.5 times the design one at the same index, for example 1.5 x 1.42 = 2.13. That
// ratio is what the test of the derived MCER relies on.
const std::vector<double> kUsgsMcer = {0.975, 0.99, 1.035, 1.14, 1.41, 1.68, 1.875, 2.07, 2.13, 2.13, 2.1,
                                       1.98,  1.8,  1.425, 1.14, 0.78, 0.585, 0.36, 0.255, 0.195, 0.102, 0.06};

// Goes through the USGS reader, so a curve made here shares that reader with the deck. The
// ordinates typed in above are the independent check of what was read.
codes::CodeSpectrum asce22(bool mce) {
  const sk::UsgsRead read = sk::read_usgs_design_maps(read_file(kUsgsJson));
  return codes::asce7_22_spectrum({read.spectra.design, read.spectra.mcer, mce, {}}).spectrum;
}

// The fixture's ordinates above T = 0 at their periods, in m/s2.
std::vector<std::pair<double, double>> usgs_points(const std::vector<double>& ordinates) {
  std::vector<std::pair<double, double>> points;
  // Starts at 1 because T = 0 has no place on a logarithmic axis; that ordinate is checked as
  // PGA_TARGET instead. The remaining 21 are scaled from g to m/s2.
  for (std::size_t i = 1; i < ordinates.size(); ++i) points.push_back({codes::kAsce722Periods[i], ordinates[i] * kG});
  return points;
}

// GB 50011's damping terms at 2 %: eta2 = 1 + 0.03/0.112, gamma = 0.9 + 0.03/0.42.
constexpr double kGbEta2At2 = 1 + 0.03 / 0.112, kGbGammaAt2 = 0.9 + 0.03 / 0.42;

// One point of a spectrum worked out by hand, checked against the deck as the program interpolates
// it.
struct HandValue {
  double period, value;  // s, deck unit
};

// One run of `target` with what its deck must hold. The commands leave out -o, which the test
// adds.
struct ExampleCommand {
  // Serves as the test's name and as part of its scratch folder's, so it must be unique and keep
  // to letters, digits and underscores. The name "table" also makes the test write target.csv.
  const char* name;
  std::string arguments;
  double pga;      // PGA_TARGET worked by hand, m/s2
  double damping;
  std::vector<HandValue> hand;
  // Left null for a table, which has no formula to compare with; the test then skips the
  // comparison along the whole curve and keeps the hand values.
  std::function<codes::CodeSpectrum()> spectrum;
  double factor;   // from the spectrum's unit to m/s2
  double t_min = 0.02, t_max = 4.0;  // the deck's target range
};

// GoogleTest finds this overload through the argument's namespace and prints the case by name;
// without it a failure would show the struct's raw bytes.
void PrintTo(const ExampleCommand& c, std::ostream* os) { *os << c.name; }

// Compares the whole curve, where the hand values check single periods. Both sides are brought to
// m/s2: the deck's points already are, and the code's values are multiplied by `factor`.
void expect_follows_the_code(const sk::PreparedDeck& prepared, const codes::CodeSpectrum& spectrum, double factor) {
  const DeckValues& deck = prepared.deck;
  const std::vector<double>& T = prepared.target_periods;
  const std::vector<double>& Sa = prepared.target_sa;
  // Taken as given (190 points or more, not densified), within the program's 500.
  EXPECT_GE(deck.N_PTS_TARGET_SPECT, 190);
  EXPECT_LE(deck.N_PTS_TARGET_SPECT, 500);
  // The periods the program will use must number exactly what the deck states, so none was added
  // or dropped on reading.
  EXPECT_EQ(T.size(), static_cast<std::size_t>(deck.N_PTS_TARGET_SPECT));
  // The program's interpolation against the code on a fine grid, corners included.
  std::vector<double> grid = sk::log_spaced(T.front(), T.back(), 4000);
  for (double corner : spectrum.corner_periods) {
    // Corners are added because a kink is where straight lines between points can miss most, and
    // an even grid could step over it. The bounds are strict: the ends are in the grid already,
    // and a corner outside them would be asked for beyond the target's range.
    if (corner > T.front() && corner < T.back()) grid.push_back(corner);
  }
  // The corners were appended at the end, so the grid is put back in ascending order.
  std::sort(grid.begin(), grid.end());
  synthoseis::RunWarnings warnings;
  const std::vector<double> seen = sk::interpolate_log_log(T, Sa, grid, &warnings);
  // The grid stays within the target's first and last period, so the interpolation has nothing to
  // warn about.
  EXPECT_TRUE(warnings.empty());
  double worst = 0, worst_period = 0;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    // Relative departure, so short and long periods count alike. On a plateau of 7.0509375 m/s2
    // the 0.005 allowed below comes to about 0.035 m/s2.
    const double departure = std::fabs(seen[i] / (factor * codes::spectral_value(spectrum, grid[i])) - 1);
    if (departure > worst) {
      worst = departure;
      worst_period = grid[i];
    }
  }
  // Checked once after the loop, so a bad curve gives one failure naming its worst period and not
  // thousands of them.
  EXPECT_LE(worst, 0.005) << "at " << worst_period << " s";
}

class TargetExample : public ::testing::TestWithParam<ExampleCommand> {};

// Follows a deck through its whole life: the companion writes it, the program's reader takes it
// in, its numbers are compared, `explain` judges it, and the program runs it.
TEST_P(TargetExample, ReadsBackToTheCodeNumbersFollowsItWithinHalfAPercentAndRuns) {
  const ExampleCommand& c = GetParam();
  // The folder carries the case's name, so that cases running side by side do not touch each
  // other's site.deck.
  Scratch scratch(std::string("target-") + c.name);
  if (std::string(c.name) == "table") write_file(scratch / "target.csv", kTableCsv);
  const fs::path deck_path = scratch / "site.deck";
  const Outcome written = kit_in(scratch, "target " + c.arguments + " -o site.deck");
  ASSERT_EQ(written.status, 0) << written.err;
  // A status of 0 with an empty error stream means no warning either; the commands that do warn
  // are tested separately and end with status 1.
  EXPECT_EQ(written.err, "");
  const std::string text = read_file(deck_path);

  // Everything below works on the deck as the program reads it, not on the text the companion
  // wrote, so a number damaged by formatting would show.
  const sk::PreparedDeck prepared = sk::prepare_deck(text);
  ASSERT_EQ(prepared.status, sk::PreparedDeck::Status::ready) << prepared.message;
  const DeckValues& deck = prepared.deck;
  // The tolerance is relative and leaves room only for rounding in the hand product. For EC8 on
  // ground C it is 0.2875 x 9.81 = 2.820375 m/s2.
  EXPECT_NEAR(deck.PGA_TARGET, c.pga, 1e-12 * c.pga);
  EXPECT_EQ(deck.DAMP_RATIOS[0], c.damping);
  // The damping above is meant to be the deck's only one, so the count is checked too and not just
  // the first entry.
  EXPECT_EQ(deck.N_DAMP_RATIOS, 1);
  EXPECT_EQ(deck.T_TARGET_MIN, c.t_min);
  EXPECT_EQ(deck.T_TARGET_MAX, c.t_max);

  const std::vector<double>& T = prepared.target_periods;
  const std::vector<double>& Sa = prepared.target_sa;
  // The program's reading at the hand-worked periods: exact on the plateau
  // and the 1/T and 1/T^2 branches (straight lines in log-log), within
  // 0.01 % on the straight rise.
  for (const HandValue& h : c.hand) {
    // Asks for a single period through the same routine as the curve comparison; the null pointer
    // means that no warnings are collected here.
    const std::vector<double> at = sk::interpolate_log_log(T, Sa, std::vector<double>{h.period}, nullptr);
    // For Type 1 on ground C at 3 s, past the corner at 2 s: 7.0509375 x 0.6 x 2 / 3^2 = 0.940125
    // m/s2. The 1e-4 is needed for the rise only, which is straight in plain axes but not in
    // log-log.
    EXPECT_NEAR(at[0], h.value, 1e-4 * h.value) << "T = " << h.period;
  }
  // A table is written as given, a code spectrum at points of its own.
  if (c.spectrum) expect_follows_the_code(prepared, c.spectrum(), c.factor);

  const Outcome explained = kit("explain '" + deck_path.string() + "'", scratch);
  EXPECT_EQ(explained.status, 0) << explained.out << explained.err;
  // The status alone could hide a remark, so the words "No warnings." must also stand in the
  // explanation.
  EXPECT_NE(explained.out.find("No warnings."), std::string::npos) << explained.out;

  // A real run of the program on the deck, with its report kept in the scratch folder to be looked
  // at afterwards.
  const Outcome run = run_synthoseis(deck_path, scratch / "report.txt", scratch);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");  // no stop
  const std::string report = read_file(scratch / "report.txt");
  // Guards the subtraction on the next line: for a report shorter than 82 characters the unsigned
  // difference would wrap round and substr would throw.
  ASSERT_GT(report.size(), 82u);
  // A normal end closes the report with a full line of 80 asterisks. Together with the line breaks
  // before and after, that makes the 82 characters cut off here.
  EXPECT_EQ(report.substr(report.size() - 82), "\n" + std::string(80, '*') + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, TargetExample,
    ::testing::Values(
        // ag*S = 0.2875 g; plateau 2.5 ag*S = 7.0509375 m/s2 from 0.2 to 0.6 s.
        ExampleCommand{"ec8_type1_ground_c", "ec8 --type 1 --ground C --ag 0.25g", 2.820375, 0.05,
                       {{0.2, 7.0509375}, {0.4, 7.0509375}, {0.6, 7.0509375}, {1.0, 4.2305625}, {3.0, 0.940125}},
                       [] { return ec8(1, 'C', 0.25, false); }, kG},
        // avg = 0.45 * 2.0 = 0.9 m/s2; plateau 3.0 avg = 2.7 m/s2 from 0.05 to 0.15 s.
        ExampleCommand{"ec8_vertical_type2", "ec8 --type 2 --ground B --ag 2.0 --vertical --damping 0.05", 0.9, 0.05,
                       {{0.05, 2.7}, {0.15, 2.7}, {0.5, 0.81}, {2.0, 0.10125}},
                       [] { return ec8(2, 'B', 2.0, true); }, 1.0},
        // 0.4 SDS = 0.4 g; 0.9 g at 0.1 s, SDS = 1.0 g at 0.5 s, SD1/T = 0.6 g at 1 s.
        ExampleCommand{"asce7_16", "asce7-16 --sds 1.0 --sd1 0.6 --tl 8", 0.4 * kG, 0.05,
                       {{0.1, 0.9 * kG}, {0.5, 1.0 * kG}, {1.0, 0.6 * kG}},
                       [] { return asce(false); }, kG},
        ExampleCommand{"asce7_16_mce", "asce7-16 --sds 1.0 --sd1 0.6 --tl 8 --mce", 0.6 * kG, 0.05,
                       {{0.1, 1.35 * kG}, {0.5, 1.5 * kG}, {1.0, 0.9 * kG}},
                       [] { return asce(true); }, kG},
        // Out to 10 s: SD1 TL/T^2 = 0.048 g at 10 s, past the corner at TL.
        ExampleCommand{"asce7_16_to_10_s", "asce7-16 --sds 1.0 --sd1 0.6 --tl 8 --t-max 10 --duration 30", 0.4 * kG, 0.05,
                       {{8.0, 0.075 * kG}, {10.0, 0.048 * kG}},
                       [] { return asce(false); }, kG, 0.02, 10.0},
        ExampleCommand{"table", "table --csv target.csv --unit g --kind sa", 2.820375, 0.05,
                       {{0.05, 0.3953125 * kG}, {0.2, 7.0509375}, {1.0, 4.2305625}, {4.0, 0.05390625 * kG}},
                       nullptr, kG, 0.05, 4.0},
        // The design ordinate at T = 0, 0.65 g; the design ordinates at
        // every period above it (the points themselves), 0.01 to 10 s,
        // resolved by a 0.005 s step.
        ExampleCommand{"asce7_22", "asce7-22 --usgs-json '" + kUsgsJson.string() + "'", 0.65 * kG, 0.05,
                       [] {
                         // A lambda called on the spot, because the points have to be turned into
                         // HandValues before they can fill the field.
                         std::vector<HandValue> hand;
                         for (const auto& [T, Sa] : usgs_points(kUsgsDesign)) hand.push_back({T, Sa});
                         return hand;
                       }(),
                       [] { return asce22(false); }, kG, 0.01, 10.0},
        // The file's MCER spectrum, as given: 0.975 g at T = 0.
        ExampleCommand{"asce7_22_mce", "asce7-22 --usgs-json '" + kUsgsJson.string() + "' --mce", 0.975 * kG, 0.05,
                       [] {
                         std::vector<HandValue> hand;
                         // The MCER ordinates as typed in above, so this case shows that --mce
                         // takes the file's own second spectrum.
                         for (const auto& [T, Sa] : usgs_points(kUsgsMcer)) hand.push_back({T, Sa});
                         return hand;
                       }(),
                       [] { return asce22(true); }, kG, 0.01, 10.0},
        // 0.4 SDS = 0.48 g; SDS = 1.2 g from TA = 0.1 to TB = 0.5 s; SD1/T.
        ExampleCommand{"tbec_2018", "tbec-2018 --sds 1.2 --sd1 0.6", 0.48 * kG, 0.05,
                       {{0.1, 1.2 * kG}, {0.3, 1.2 * kG}, {0.5, 1.2 * kG}, {1.0, 0.6 * kG}, {2.0, 0.3 * kG}},
                       [] { return codes::tbec_2018_spectrum({1.2, 0.6, std::nullopt}).spectrum; }, kG},
        // Past TL = 6 s: SD1 TL/T^2 = 0.05625 g at 8 s.
        ExampleCommand{"tbec_2018_to_8_s", "tbec-2018 --sds 1.2 --sd1 0.6 --t-max 8 --duration 30", 0.48 * kG, 0.05,
                       {{6.0, 0.1 * kG}, {8.0, 0.05625 * kG}},
                       [] { return codes::tbec_2018_spectrum({1.2, 0.6, std::nullopt}).spectrum; }, kG, 0.02, 8.0},
        // PGA 0.4 g; Sa,s = 1 g from 0.1 to Tc = 0.5 s; Sa,s Tc/T to Td = 3 s;
        // Sa,s (Tc/T) (Td/T)^0.5 = 0.125 sqrt(0.75) g at 4 s.
        ExampleCommand{"nz_ts1170_5", "nz-ts1170.5 --pga 0.4 --sas 1.0 --tc 0.5 --td 3", 0.4 * kG, 0.05,
                       {{0.1, 1.0 * kG}, {0.5, 1.0 * kG}, {1.0, 0.5 * kG}, {3.0, kG / 6}, {4.0, 0.125 * std::sqrt(0.75) * kG}},
                       [] { return codes::ts1170_5_spectrum({0.4, 1.0, 0.5, 3.0}).spectrum; }, kG},
        // Wellington, class V of the site file: PGA 0.6 g, Sa,s 1.25 g,
        // Tc 0.8 s, Td 3.5 s; 0.625 g at 1.6 s, 0.25 sqrt(3.5/4) g at 4 s.
        ExampleCommand{"nz_ts1170_5_site_json",
                       "nz-ts1170.5 --site-json '" + kNzSites.string() + "' --site-class V", 0.6 * kG, 0.05,
                       {{0.5, 1.25 * kG}, {1.6, 0.625 * kG}, {4.0, 0.25 * std::sqrt(3.5 / 4) * kG}},
                       [] { return codes::ts1170_5_spectrum({0.6, 1.25, 0.8, 3.5}).spectrum; }, kG},
        // 0.45 alpha_max = 0.072 g; 0.16 from 0.1 to Tg = 0.35 s;
        // 0.5^0.9 x 0.16 at 2 Tg; (0.2^0.9 - 0.02 (T - 1.75)) x 0.16 beyond 5 Tg,
        // to 6 s.
        ExampleCommand{"gb50011", "gb50011 --alpha-max 0.16 --site II --group 1", 0.072 * kG, 0.05,
                       {{0.1, 0.16 * kG}, {0.35, 0.16 * kG}, {0.7, std::pow(0.5, 0.9) * 0.16 * kG},
                        {1.75, std::pow(0.2, 0.9) * 0.16 * kG}, {3.0, (std::pow(0.2, 0.9) - 0.02 * 1.25) * 0.16 * kG},
                        {6.0, (std::pow(0.2, 0.9) - 0.02 * 4.25) * 0.16 * kG}},
                       [] { return codes::gb50011_spectrum({0.16, "II", 1, false, 0.05, std::nullopt}).spectrum; }, kG,
                       0.02, 6.0},
        // Rare earthquakes (Tg = 0.4 s) at 2 %: plateau eta2 x 0.16, and
        // (0.5)^gamma of it at 2 Tg.
        ExampleCommand{"gb50011_rare_2_percent", "gb50011 --alpha-max 0.16 --site II --group 1 --rare --damping 2%",
                       0.072 * kG, 0.02,
                       {{0.2, kGbEta2At2 * 0.16 * kG}, {0.4, kGbEta2At2 * 0.16 * kG},
                        {0.8, std::pow(0.5, kGbGammaAt2) * kGbEta2At2 * 0.16 * kG}},
                       [] { return codes::gb50011_spectrum({0.16, "II", 1, true, 0.02, std::nullopt}).spectrum; }, kG,
                       0.02, 6.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The deck and the CSV of the same request hold the same points, and the
// program reads the deck's text back to exactly those doubles.
TEST(Target, DeckAndPrintedPointsReadBackExactly) {
  // The four members are the code, its parameters, the deck options and the text of an input file.
  // EC8 reads no file, so the last one is empty.
  const TargetRequest request{"ec8", {{"type", "1"}, {"ground", "C"}, {"ag", "0.25g"}}, {}, ""};
  const sk::TargetDeck deck = sk::target_deck(request);
  const sk::TargetPoints points = sk::target_points(request);
  ASSERT_EQ(deck.error, "");
  ASSERT_EQ(points.error, "");
  const sk::PreparedDeck prepared = sk::prepare_deck(deck.text);
  ASSERT_EQ(prepared.status, sk::PreparedDeck::Status::ready);
  const DeckValues& d = prepared.deck;
  // The printed points are one more than the deck's: they begin with T = 0, which the deck holds
  // as PGA_TARGET. Deck point i is therefore printed point i + 1 in the loop below.
  ASSERT_EQ(points.periods.size(), static_cast<std::size_t>(d.N_PTS_TARGET_SPECT) + 1);
  EXPECT_EQ(points.periods[0], 0.0);
  EXPECT_EQ(points.values[0], d.PGA_TARGET);
  for (std::int32_t i = 0; i < d.N_PTS_TARGET_SPECT; ++i) {
    // Equality to the bit, which holds only if the deck writes enough digits for each double to
    // come back unchanged.
    EXPECT_EQ(d.PERIOD_TARG_USER[i], points.periods[i + 1]);
    EXPECT_EQ(d.VALUE_TARG_USER[i], points.values[i + 1]);
    // Neighbouring periods must lie more than 0.0001 s apart, which is tightest at the short end
    // of a logarithmic spacing.
    if (i > 0) EXPECT_GT(d.PERIOD_TARG_USER[i] - d.PERIOD_TARG_USER[i - 1], 0.0001);
  }
  // The corner periods are points of their own.
  for (double corner : {0.2, 0.6, 2.0}) {
    EXPECT_NE(std::find(d.PERIOD_TARG_USER.begin(), d.PERIOD_TARG_USER.begin() + d.N_PTS_TARGET_SPECT, corner),
              d.PERIOD_TARG_USER.begin() + d.N_PTS_TARGET_SPECT) << corner;
  }
  // The defaults: a modest run whose stationary part meets 10 s.
  EXPECT_EQ(d.N_PTS_SIGNAL, 2001);
  EXPECT_EQ(d.N_PERIODS_SPECT, 100);
  EXPECT_EQ(d.ENV_TYPE, 2);
  EXPECT_GE(d.ENV_PLATEAU_TIME, 10.0);
  EXPECT_EQ(d.T_TARGET_MIN, 0.02);
  EXPECT_EQ(d.T_TARGET_MAX, 4.0);
  EXPECT_EQ(d.GRAV_ACCEL, 9.81);
  // The title is trimmed before the comparison, so blanks around it do not count. Its 5 % is the
  // default damping, which the request leaves out.
  EXPECT_EQ(sk::trimmed(d.TITLE), "EN 1998-1 horizontal, Type 1, ground C, ag = 0.25 g, 5 %");
}

TEST(Target, PrintWritesTheSpectrumAsCsvFromTheZeroPeriodValue) {
  Scratch scratch("target-print");
  const Outcome printed = kit("target ec8 --type 1 --ground C --ag 0.25g --print", scratch);
  ASSERT_EQ(printed.status, 0) << printed.err;
  const sk::TargetPoints points = sk::target_points({"ec8", {{"type", "1"}, {"ground", "C"}, {"ag", "0.25g"}}, {}, ""});
  // The command line and the library call must agree to the byte, so --print adds no heading or
  // summary of its own to the output.
  EXPECT_EQ(printed.out, sk::target_points_csv(points));
  // The inner find gives the end of the first line and the outer one the end of the second, so
  // this compares the CSV header and the row at T = 0.
  EXPECT_EQ(printed.out.substr(0, printed.out.find('\n', printed.out.find('\n') + 1) + 1),
            "period [s],pseudo-acceleration [m/s2]\n0,2.820375\n");
}

// The deck's unit and gravity: accelerations in g follow the gravity, in
// m/s2 the length unit.
TEST(Target, UnitsAndGravityCarryIntoThePga) {
  struct Case {
    const char* name;
    // `parameters` is added to the type and ground common to all cases; `deck_options` goes to the
    // deck alone.
    sk::NamedTexts parameters, deck_options;
    // Both in the deck's own unit. With centimetres 0.25 x 1.15 x 981 = 282.0375 cm/s2, and 0.2 g
    // with an importance of 1.25 comes to the same 0.25 g as the other cases.
    double pga, gravity;
  } cases[] = {
      {"g in cm", {{"ag", "0.25g"}}, {{"length-unit", "cm"}}, 282.0375, 981.0},
      {"m/s2 in cm", {{"ag", "2.4525"}}, {{"length-unit", "cm"}}, 282.0375, 981.0},
      {"cm/s2 in m", {{"ag", "245.25cm/s2"}}, {}, 2.820375, 9.81},
      {"other gravity", {{"ag", "0.25g"}}, {{"gravity", "9.80665"}}, 0.2875 * 9.80665, 9.80665},
      {"agR and importance", {{"agr", "0.2g"}, {"importance", "1.25"}}, {}, 2.820375, 9.81},
  };
  for (const Case& c : cases) {
    TargetRequest request{"ec8", {{"type", "1"}, {"ground", "C"}}, c.deck_options, ""};
    request.parameters.insert(request.parameters.end(), c.parameters.begin(), c.parameters.end());
    const sk::TargetDeck deck = sk::target_deck(request);
    ASSERT_EQ(deck.error, "") << c.name;
    const sk::PreparedDeck prepared = sk::prepare_deck(deck.text);
    ASSERT_EQ(prepared.status, sk::PreparedDeck::Status::ready) << c.name;
    EXPECT_NEAR(prepared.deck.PGA_TARGET, c.pga, 1e-12 * c.pga) << c.name;
    EXPECT_NEAR(prepared.deck.GRAV_ACCEL, c.gravity, 1e-12 * c.gravity) << c.name;
    // The ratio is free of units, so it catches a spectrum scaled differently from its PGA. At the
    // first period, 0.02 s, the rise from 1 to 2.5 over 0.2 s has reached 1 + 0.1 x 1.5 = 1.15.
    EXPECT_NEAR(prepared.target_sa[0] / prepared.deck.PGA_TARGET, 1 + 0.02 / 0.2 * 1.5, 1e-12) << c.name;
  }
}

// The summary is for people: the deck keeps PGA_TARGET to its last bit
// (0.4 x 9.81 is 3.9240000000000004), the summary without the noise.
TEST(Target, TheSummaryShowsThePgaWithoutLastBitNoise) {
  // With SDS = 1 g the PGA is 0.4 g, a product whose double is not the one nearest to 3.924, so
  // exact and tidy printing give different texts.
  const sk::TargetDeck deck = sk::target_deck({"tbec-2018", {{"sds", "1"}, {"sd1", "0.5"}}, {}, ""});
  ASSERT_EQ(deck.error, "");
  EXPECT_NE(deck.text.find("\n0.01 3.9240000000000004\n"), std::string::npos);
  // The summary has to end there, so extra digits or a second remark after the PGA would fail.
  EXPECT_TRUE(deck.summary.ends_with("; PGA_TARGET 3.924 m/s2")) << deck.summary;
}

// A short shortest period: points packed no closer than the program takes,
// and still read as given.
TEST(Target, ShortPeriodsKeepTheProgramsLeastStep) {
  // 190 points evenly spaced in log from 0.001 to 4 s would begin about 0.000045 s apart, under
  // the 0.0001 s that periods must exceed. The 12 s duration just covers the rise and stationary
  // part.
  const sk::TargetDeck deck = sk::target_deck(
      {"ec8", {{"type", "2"}, {"ground", "A"}, {"ag", "0.1g"}}, {{"t-min", "0.001"}, {"duration", "12"}}, ""});
  ASSERT_EQ(deck.error, "");
  const sk::PreparedDeck prepared = sk::prepare_deck(deck.text);
  ASSERT_EQ(prepared.status, sk::PreparedDeck::Status::ready) << prepared.message;
  // Half the shortest period of 0.001 s. Over 12 s that already makes 24,000 steps.
  EXPECT_EQ(prepared.deck.DT_SIGNAL, 0.0005);
  EXPECT_EQ(prepared.target_periods.size(), static_cast<std::size_t>(prepared.deck.N_PTS_TARGET_SPECT));
  EXPECT_GE(prepared.target_periods.size(), 190u);
  // Here only the refusal matters, so the deck's error text is all that is kept. At even log
  // spacing 190 points from 0.02 to 0.05 s would begin about 0.000097 s apart.
  const std::string narrow = sk::target_deck({"ec8", {{"type", "1"}, {"ground", "C"}, {"ag", "0.25g"}},
                                               {{"t-min", "0.02"}, {"t-max", "0.05"}}, ""})
                                 .error;
  EXPECT_EQ(narrow.rfind("--t-min: the range 0.02 to 0.05 s cannot hold 190 points", 0), 0u) << narrow;
}

// A warning does not stop the writing: status 1 stands between the 0 of a clean deck and the 2 of
// a refusal, and the deck must still be one the program accepts.
TEST(Target, ShortStationaryPartOrLongPeriodsWarnButWrite) {
  Scratch scratch("target-warn");
  struct Case {
    std::string arguments, warning;
  } cases[] = {
      {"--plateau 8", "warning: --plateau 8 s is shorter than the least stationary duration, 10 s "
                      "(EN 1998-1:2004 3.2.3.1.2(3))"},
      {"--t-max 6", "warning: --t-max 6 s goes beyond the 4 s up to which EN 1998-1:2004 horizontal elastic "
                    "spectrum, Type 1, ground type C is given"},
  };
  for (const Case& c : cases) {
    const Outcome outcome =
        kit("target ec8 --type 1 --ground C --ag 0.25g " + c.arguments + " -o '" + (scratch / "w.deck").string() + "'", scratch);
    EXPECT_EQ(outcome.status, 1);
    // Searched for anywhere in the error stream, since other lines may stand around the warning.
    EXPECT_NE(outcome.err.find(c.warning), std::string::npos) << outcome.err;
    EXPECT_EQ(sk::prepare_deck(read_file(scratch / "w.deck")).status, sk::PreparedDeck::Status::ready);
    // Removed so that the next case cannot pass by reading the deck this one wrote.
    fs::remove(scratch / "w.deck");
  }
}

// A USGS answer holding only the design spectrum: the MCER deck is 1.5
// times it, ordinate by ordinate and at T = 0; the deck holds every
// ordinate at its period, and the design basis of the answer.
TEST(Target, Asce722DeckHoldsTheTwentyTwoOrdinatesAndDerivesTheMcer) {
  nlohmann::json answer = nlohmann::json::parse(read_file(kUsgsJson));
  // Takes the MCER spectrum out of a copy of the fixture, which leaves the reader nothing but the
  // design ordinates to derive it from.
  answer["response"]["data"].erase("multiPeriodMCErSpectrum");
  const std::string design_only = answer.dump();
  struct Case {
    const char* name;
    std::string file;
    bool mce;
    // Applied to the hand ordinates and to the value at T = 0: the MCER deck should start at 1.5 x
    // 0.65 = 0.975 g.
    double factor;  // of the design ordinates
    const char* title;
  } cases[] = {
      {"design", read_file(kUsgsJson), false, 1.0, "ASCE 7-22 multi-period design, site class C, risk category II"},
      {"MCER from the design", design_only, true, 1.5, "ASCE 7-22 multi-period MCER (1.5 x design), site class C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "site c.json" is just a name for the record; the contents travel in the last member, so no
    // such file has to exist. Its blank shows how the record keeps a name to one word.
    TargetRequest request{"asce7-22", {{"usgs-json", "site c.json"}}, {}, c.file};
    if (c.mce) request.parameters.push_back({"mce", "true"});
    const sk::TargetDeck deck = sk::target_deck(request);
    ASSERT_EQ(deck.error, "");
    EXPECT_TRUE(deck.warnings.empty());
    const sk::PreparedDeck prepared = sk::prepare_deck(deck.text);
    ASSERT_EQ(prepared.status, sk::PreparedDeck::Status::ready) << prepared.message;
    const DeckValues& d = prepared.deck;
    // Compared to the bit, so the grouping matters: the factor times 0.65 first, then gravity.
    // Another order of the products may differ in the last bit.
    EXPECT_EQ(d.PGA_TARGET, kG * (c.factor * 0.65));
    // Half the shortest period, 0.01 s.
    EXPECT_EQ(d.DT_SIGNAL, 0.005);
    EXPECT_EQ(sk::trimmed(d.TITLE).rfind(c.title, 0), 0u) << d.TITLE;
    const auto begin = d.PERIOD_TARG_USER.begin(), end = begin + d.N_PTS_TARGET_SPECT;
    for (std::size_t i = 1; i < kUsgsDesign.size(); ++i) {
      const double T = codes::kAsce722Periods[i];
      // Looks for the exact double, so a tabulated period that was moved or rounded counts as
      // missing. Extra points between the 22 periods are allowed.
      const auto at = std::find(begin, end, T);
      // Must stop the test: the lines below use the iterator's position as an index, and `end`
      // would point past the points in use.
      ASSERT_NE(at, end) << "no point at " << T << " s";
      const double expected = kG * (c.factor * kUsgsDesign[i]);
      EXPECT_NEAR(d.VALUE_TARG_USER[static_cast<std::size_t>(at - begin)], expected, 1e-12 * expected) << T;
    }
    // From the start of the record to the end of the text; the next line cuts it at the line
    // break. A deck without a record makes substr throw, which fails the test.
    const std::string record = deck.text.substr(deck.text.find("design basis:"));
    // The whole line is compared, so a new field in the record, or another order of fields, has to
    // be entered here too. The pga goes through exact_text, as the factor's product may not print
    // as a short decimal.
    EXPECT_EQ(record.substr(0, record.find('\n')),
              std::string("design basis: asce7-22 usgs-json=site_c.json") + (c.mce ? " mce" : "") +
                  " interpolation=log-log pga=" + sk::exact_text(c.factor * 0.65) +
                  "g site-class=C risk-category=II latitude=34.05 longitude=-118.25 sds=1.28 sd1=0.78 sms=1.92 "
                  "sm1=1.17 pgam=0.98 tl=8 length-unit=m gravity=9.81");
  }
}

// A command line that must be refused, with how its message begins after "synthoseis-kit target:
// ". Long messages are cut off here at a point that still tells the fault.
struct BadOptions {
  const char* name;
  std::string arguments;
  std::string reason;
};

// Makes GoogleTest show the case's name in place of its bytes, as for the examples.
void PrintTo(const BadOptions& c, std::ostream* os) { *os << c.name; }

class TargetRefuses : public ::testing::TestWithParam<BadOptions> {};

// Each case has the same files to hand, used or not, so a refusal is due to the options and not to
// an absent file, unless the case names one that is deliberately missing.
TEST_P(TargetRefuses, WithOneLineNamingTheOptionAndWritesNothing) {
  const BadOptions& c = GetParam();
  Scratch scratch(std::string("target-bad-") + c.name);
  write_file(scratch / "decreasing.csv", "period,sa\n0.1,0.4\n0.3,0.7\n0.2,0.7\n1.0,0.3\n");
  write_file(scratch / "target.csv", kTableCsv);
  // Stands at the very path given to -o, so the test can tell that a refusal leaves an existing
  // deck as it was.
  write_file(scratch / "site.deck", "an earlier deck\n");
  // A USGS answer without its design spectrum; site files, one broken.
  write_file(scratch / "nodesign.json", "{\"request\": {}, \"response\": {\"data\": {\"sds\": 1.0}}}");
  fs::copy_file(kUsgsJson, scratch / "usgs.json");
  fs::copy_file(kNzSites, scratch / "sites.json");
  // All the values but td, for the case that must name the key missing from a site file.
  write_file(scratch / "no-td.json", "{\"site_class\": \"IV\", \"pga\": 0.4, \"sas\": 1.0, \"tc\": 0.5}");
  std::size_t before = 0;
  // Counted after the last file is set up and before the run, so that the difference afterwards is
  // due to the run alone.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch.path())) ++before;
  const Outcome outcome = kit_in(scratch, "target " + c.arguments + " -o site.deck");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  // Exactly one line break means one line of message, so a second fault or a usage text would
  // fail.
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_EQ(outcome.err.rfind("synthoseis-kit target: " + c.reason, 0), 0u) << outcome.err;
  // The earlier contents must survive whole; opening the output before checking the options would
  // have emptied the file.
  EXPECT_EQ(read_file(scratch / "site.deck"), "an earlier deck\n");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch.path())) ++files;
  // An equal count rules out leftovers whatever they are called, so the test need not know how
  // temporary files are named.
  EXPECT_EQ(files, before);  // no temporary file left
}

// Cases mostly change one thing in a command that works, so the message shows which check fired.
// Some sit right on a limit: Td = Tc = 0.5 s and Tg = 1.2 s are refused although merely equal to
// it. In the site file, class IV leaves two sites, Wellington and Christchurch, so the location is
// asked for next. 1e308 g overflows a double once multiplied by 9.81.
INSTANTIATE_TEST_SUITE_P(
    Options, TargetRefuses,
    ::testing::Values(
        BadOptions{"unknown_ground", "ec8 --type 1 --ground F --ag 0.25g",
                   "--ground: ground type F is not one of A, B, C, D, E (EN 1998-1:2004 Table 3.1)"},
        BadOptions{"negative_ag", "ec8 --type 1 --ground C --ag -0.25g",
                   "--ag: the design ground acceleration must be above 0, not -0.25"},
        BadOptions{"tl_below_ts", "asce7-16 --sds 1.0 --sd1 0.6 --tl 0.5",
                   "--tl: TL = 0.5 s is below TS = SD1/SDS = 0.6 s"},
        BadOptions{"csv_decreasing_periods", "table --csv decreasing.csv --unit g",
                   "--csv: decreasing.csv: line 4: period 0.2 s is not above the previous one, 0.3 s"},
        BadOptions{"csv_missing", "table --csv missing.csv --unit g", "--csv: cannot read missing.csv"},
        BadOptions{"table_unit_of_velocity", "table --csv target.csv --unit m/s",
                   "--unit: \"m/s\" is not a unit of pseudo-acceleration"},
        BadOptions{"unknown_code", "nzs1170 --sds 1", "CODE: unknown design code \"nzs1170\""},
        BadOptions{"option_of_another_code", "ec8 --type 1 --ground C --ag 0.25g --sds 1.0", "--sds: does not apply to ec8"},
        BadOptions{"unknown_option", "ec8 --type 1 --ground C --ag 0.25g --magnitude 7", "--magnitude: unknown option"},
        BadOptions{"missing_ground", "ec8 --type 1 --ag 0.25g", "--ground: required"},
        BadOptions{"ag_and_importance", "ec8 --type 1 --ground C --ag 0.25g --importance 1.2", "--importance: applies to --agr"},
        BadOptions{"ag_beyond_any_deck", "ec8 --type 1 --ground C --ag 1e308g",
                   "--ag: gives a spectral value of"},
        BadOptions{"ag_unit", "ec8 --type 1 --ground C --ag 0.25gal", "--ag: unknown unit \"gal\""},
        BadOptions{"damping_in_percent_without_sign", "ec8 --type 1 --ground C --ag 0.25g --damping 5",
                   "--damping: give the damping ratio as a fraction of critical"},
        BadOptions{"time_step_too_coarse", "ec8 --type 1 --ground C --ag 0.25g --dt 0.02",
                   "--dt: 0.02 s is too coarse for the shortest target period 0.02 s"},
        BadOptions{"duration_too_short", "ec8 --type 1 --ground C --ag 0.25g --duration 11",
                   "--duration: 11 s is shorter than the rise and stationary part, 12 s"},
        BadOptions{"length_unit", "ec8 --type 1 --ground C --ag 0.25g --length-unit furlong",
                   "--length-unit: \"furlong\" is not one of m, cm, mm, ft, in"},
        BadOptions{"seed_zero", "ec8 --type 1 --ground C --ag 0.25g --seed 0", "--seed: the random seed is from 1"},
        BadOptions{"table_range", "table --csv target.csv --unit g --t-min 0.1", "--t-min: a table's period range"},
        BadOptions{"usgs_without_the_arrays", "asce7-22 --usgs-json nodesign.json",
                   "--usgs-json: nodesign.json: response.data.multiPeriodDesignSpectrum: missing"},
        BadOptions{"usgs_missing", "asce7-22 --usgs-json none.json", "--usgs-json: cannot read none.json"},
        BadOptions{"usgs_required", "asce7-22 --mce", "--usgs-json: required"},
        BadOptions{"usgs_beyond_10_s", "asce7-22 --usgs-json usgs.json --t-max 10.5 --duration 30",
                   "--t-max: 10.5 s goes beyond 10 s, the longest period of the ASCE/SEI 7-22 multi-period design"},
        BadOptions{"usgs_vertical", "asce7-22 --usgs-json usgs.json --vertical",
                   "--vertical: no vertical spectrum is read from the USGS design-maps answer"},
        BadOptions{"usgs_basis_given", "asce7-22 --usgs-json usgs.json --sds 1.0",
                   "--sds: is not given to asce7-22: the deck records it from the file the code reads"},
        BadOptions{"usgs_interpolation", "asce7-22 --usgs-json usgs.json --interpolation cubic",
                   "--interpolation: \"cubic\" is not log-log or linear"},
        BadOptions{"tbec_vertical", "tbec-2018 --sds 1.2 --sd1 0.6 --vertical",
                   "--vertical: the TBEC-2018 vertical spectrum is not here"},
        BadOptions{"tbec_sds_not_in_g", "tbec-2018 --sds 1.2m/s2 --sd1 0.6", "--sds: give it in g, as TBEC-2018 does"},
        BadOptions{"tbec_tl_below_tb", "tbec-2018 --sds 1.2 --sd1 0.6 --tl 0.4", "--tl: TL = 0.4 s is below TB"},
        BadOptions{"nz_td_below_tc", "nz-ts1170.5 --pga 0.4 --sas 1.0 --tc 0.5 --td 0.5", "--td: Td must be above Tc"},
        BadOptions{"nz_missing_sas", "nz-ts1170.5 --pga 0.4 --tc 0.5 --td 3", "--sas: required"},
        BadOptions{"nz_site_class", "nz-ts1170.5 --pga 0.4 --sas 1.0 --tc 0.5 --td 3 --site-class VIII",
                   "--site-class: site class \"VIII\" is not one of I, II, III, IV, V, VI, VII"},
        BadOptions{"nz_file_and_value", "nz-ts1170.5 --site-json sites.json --site-class V --pga 0.4",
                   "--pga: the site file of --site-json gives it"},
        BadOptions{"nz_which_site", "nz-ts1170.5 --site-json sites.json",
                   "--site-class: required: sites.json holds 3 sites (Wellington class IV (sites[0]), "
                   "Wellington class V (sites[1]), Christchurch class IV (sites[2])): give --site-class"},
        BadOptions{"nz_which_location", "nz-ts1170.5 --site-json sites.json --site-class IV",
                   "--location: required: sites.json holds 2 sites"},
        BadOptions{"nz_no_such_site", "nz-ts1170.5 --site-json sites.json --site-class VI",
                   "--site-class: no site of class VI in sites.json: it holds"},
        BadOptions{"nz_site_file_key", "nz-ts1170.5 --site-json no-td.json", "--site-json: no-td.json: td: missing"},
        BadOptions{"nz_location_without_file", "nz-ts1170.5 --pga 0.4 --sas 1.0 --tc 0.5 --td 3 --location Nelson",
                   "--location: chooses a site of --site-json or --site-csv"},
        BadOptions{"gb_beyond_6_s", "gb50011 --alpha-max 0.16 --site II --group 1 --t-max 6.5",
                   "--t-max: 6.5 s goes beyond 6 s, the longest period of the GB 50011 seismic influence"},
        BadOptions{"gb_site_class", "gb50011 --alpha-max 0.16 --site I --group 1",
                   "--site: site class \"I\" is not one of I0, I1, II, III, IV"},
        BadOptions{"gb_group", "gb50011 --alpha-max 0.16 --site II --group 4",
                   "--group: the design earthquake group is 1, 2 or 3, not 4"},
        BadOptions{"gb_tg_too_long", "gb50011 --alpha-max 0.16 --site II --group 1 --tg 1.2",
                   "--tg: Tg = 1.2 s must lie above 0.1 s and below 1.2 s"},
        BadOptions{"gb_damping", "gb50011 --alpha-max 0.16 --site II --group 1 --damping 0",
                   "--damping: the damping ratio is a fraction of critical above 0 and below 1"},
        BadOptions{"ec8_importance_class", "ec8 --type 1 --ground C --agr 0.25g --importance V",
                   "--importance: \"V\" is not an importance class I, II, III or IV (EN 1998-1:2004 4.2.5)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The record a written deck carries, read back from the deck text alone.
TEST(RecordedBasis, ReadsTheCodeParametersAndZeroPeriodValue) {
  struct Case {
    const char* name;
    TargetRequest request;
    const char* code;
    // In the deck's unit, given by the next field, so the centimetre cases are 100 times their
    // value in metres.
    double zero_period;
    const char* unit;
    // How the record names the value at T = 0. It depends on the code and its options: with
    // --vertical it is avg, with --mce 0.4*SMS.
    const char* symbol;
  } cases[] = {
      {"ec8", {"ec8", {{"type", "1"}, {"ground", "c"}, {"ag", "0.25g"}}, {}, ""}, "ec8", 2.820375, "m/s2", "ag*S"},
      {"ec8 in cm", {"ec8", {{"type", "1"}, {"ground", "C"}, {"ag", "2.4525"}}, {{"length-unit", "cm"}}, ""},
       "ec8", 282.0375, "cm/s2", "ag*S"},
      {"ec8 vertical", {"ec8", {{"type", "2"}, {"ag", "2.0"}, {"vertical", "true"}}, {}, ""}, "ec8", 0.9, "m/s2", "avg"},
      {"asce mce", {"asce7-16", {{"sds", "1.0"}, {"sd1", "0.6"}, {"tl", "8"}, {"mce", "yes"}}, {}, ""},
       "asce7-16", 0.6 * kG, "m/s2", "0.4*SMS"},
      {"table", {"table", {{"csv", "site/target.csv"}, {"unit", "g"}}, {}, kTableCsv}, "table", 2.820375, "m/s2",
       "the table's zero-period value"},
      {"asce7-22", {"asce7-22", {{"usgs-json", "site.json"}}, {}, read_file(kUsgsJson)}, "asce7-22", 0.65 * kG, "m/s2",
       "the design ordinate at T = 0"},
      {"asce7-22 mce in cm", {"asce7-22", {{"usgs-json", "site.json"}, {"mce", "true"}}, {{"length-unit", "cm"}},
                              read_file(kUsgsJson)},
       "asce7-22", 0.975 * 981, "cm/s2", "the MCER ordinate at T = 0"},
      {"tbec-2018", {"tbec-2018", {{"sds", "1.2"}, {"sd1", "0.6"}, {"tl", "8"}}, {}, ""}, "tbec-2018", 0.48 * kG, "m/s2",
       "0.4*SDS"},
      {"nz values", {"nz-ts1170.5", {{"pga", "0.4"}, {"sas", "1"}, {"tc", "0.5"}, {"td", "3"}}, {}, ""}, "nz-ts1170.5",
       0.4 * kG, "m/s2", "PGA"},
      {"nz site file", {"nz-ts1170.5", {{"site-json", "sites.json"}, {"site-class", "V"}}, {}, read_file(kNzSites)},
       "nz-ts1170.5", 0.6 * kG, "m/s2", "PGA"},
      {"gb50011", {"gb50011", {{"alpha-max", "0.16"}, {"site", "III"}, {"group", "2"}, {"rare", "true"}}, {}, ""},
       "gb50011", 0.072 * kG, "m/s2", "0.45*alpha_max"},
  };
  for (const Case& c : cases) {
    // Deck and record are made in memory from the request. File names such as "site.json" are
    // labels here, and nothing is opened under them.
    const sk::TargetDeck deck = sk::target_deck(c.request);
    ASSERT_EQ(deck.error, "") << c.name;
    std::string problem;
    const auto basis = sk::recorded_basis(deck.text, &problem);
    // Stops the test when there is no basis, since the lines below read through the optional; the
    // reason goes into the failure message.
    ASSERT_TRUE(basis.has_value()) << c.name << ": " << problem;
    EXPECT_EQ(basis->code, c.code);
    // Against the hand value a rounding error is allowed; against the deck's own PGA_TARGET,
    // further down, it is not. The GB 50011 case gives 0.45 x 0.16 = 0.072 g whatever its site and
    // group.
    EXPECT_NEAR(basis->zero_period, c.zero_period, 1e-12 * c.zero_period) << c.name;
    EXPECT_EQ(basis->acceleration_unit, c.unit) << c.name;
    EXPECT_EQ(basis->zero_period_symbol, c.symbol) << c.name;
    // The record stands on the same line for every code, and messages about a broken record quote
    // that number. A line added above it in the deck changes both.
    EXPECT_EQ(basis->line, 22) << c.name;
    // The zero-period value is the deck's PGA_TARGET, to the bit.
    EXPECT_EQ(basis->zero_period, sk::prepare_deck(deck.text).deck.PGA_TARGET) << c.name;
  }
  // Index 0 here and 9 further down point into the table above, so a case put in or moved has to
  // be followed in both places.
  const auto ec8 = sk::recorded_basis(sk::target_deck(cases[0].request).text);
  // The record holds what was used, not what was typed: ground "c" has become "C", and the
  // damping, not given at all, is written down as 0.05.
  EXPECT_EQ(ec8->parameters, (sk::NamedTexts{{"type", "1"}, {"ground", "C"}, {"ag", "0.25g"}, {"damping", "0.05"}}));
  // A site file's values are recorded, so that the record alone rebuilds
  // the spectrum, with the file's name.
  const auto nz = sk::recorded_basis(sk::target_deck(cases[9].request).text);
  // The path option is gone from the parameters: the four values read for class V replace it, and
  // the file's name stays as a note under site-file.
  EXPECT_EQ(nz->parameters, (sk::NamedTexts{{"pga", "0.6"}, {"sas", "1.25"}, {"tc", "0.8"}, {"td", "3.5"},
                                            {"site-class", "V"}, {"site-file", "sites.json"}}));
  // An importance class is recorded by its name.
  const auto classed = sk::recorded_basis(
      sk::target_deck({"ec8", {{"type", "1"}, {"ground", "C"}, {"agr", "0.25g"}, {"importance", "iii"}}, {}, ""}).text);
  ASSERT_TRUE(classed.has_value());
  // Fourth in the order of the request: type, ground, agr, importance. It was typed as "iii", so
  // the name is also put into capitals.
  EXPECT_EQ(classed->parameters[3], (std::pair<std::string, std::string>{"importance", "III"}));
  // Class III counts as a factor of 1.2: 0.25 g x 1.2 x 1.15 = 0.345 g, or 3.38445 m/s2. The name
  // is recorded, but the factor is what enters the value.
  EXPECT_NEAR(classed->zero_period, 1.2 * 0.2875 * kG, 1e-12);
}

// A file's name goes into the deck's record (and a table's into its
// title) as one word of one line, whatever the name holds.
TEST(RecordedBasis, FileNamesBecomeOneWordOfOneLine) {
  // Holds what could break the record: a folder, a line break, a blank, an equals sign that looks
  // like another field, a carriage return and two control characters.
  const std::string name = "in/site\n2 =\r\x7f\x01.txt";
  struct Case {
    const char* code;
    const char* option;
    std::string text;
    // What the code needs besides its file; the site file holds three sites, so one has to be
    // chosen.
    sk::NamedTexts more;
  } cases[] = {
      {"table", "csv", kTableCsv, {{"unit", "g"}}},
      {"asce7-22", "usgs-json", read_file(kUsgsJson), {}},
      {"nz-ts1170.5", "site-json", read_file(kNzSites), {{"site-class", "V"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The awkward name is only a label, and the file's text is handed over directly, so no file of
    // that name has to be created.
    TargetRequest request{c.code, {{c.option, name}}, {}, c.text};
    request.parameters.insert(request.parameters.end(), c.more.begin(), c.more.end());
    const sk::TargetDeck deck = sk::target_deck(request);
    ASSERT_EQ(deck.error, "");
    ASSERT_EQ(sk::prepare_deck(deck.text).status, sk::PreparedDeck::Status::ready);
    // The folder is dropped and each awkward character turns into one underscore: one before the 2
    // and five after it. The "=" in front and the blank behind show that the name is a single
    // field of the record.
    EXPECT_NE(deck.text.find("=site_2_____.txt "), std::string::npos);
    const auto basis = sk::recorded_basis(deck.text);
    ASSERT_TRUE(basis.has_value());
    // A line break let through into the title or the record would have moved this number or cut
    // the record in two.
    EXPECT_EQ(basis->line, 22);
  }
}

TEST(RecordedBasis, NoneInAHandWrittenDeckAndAReasonForABrokenRecord) {
  const std::string example = read_file(fs::path(SYNTHOSEIS_TEST_DATA_DIR) / "decks" / "example-design-spectrum" / "input.deck");
  std::string problem;
  EXPECT_FALSE(sk::recorded_basis(example, &problem).has_value());
  // An empty reason tells a deck that carries no record from one whose record is faulty; callers
  // can tell the two apart by this text alone.
  EXPECT_EQ(problem, "");

  std::string deck = sk::target_deck({"ec8", {{"type", "1"}, {"ground", "C"}, {"ag", "0.25g"}}, {}, ""}).text;
  // The text with the equals sign occurs in the record, while the title writes "ground C", so the
  // title stays as it was. The replacement is just as long and moves nothing else.
  deck.replace(deck.find("ground=C"), 8, "ground=Q");
  EXPECT_FALSE(sk::recorded_basis(deck, &problem).has_value());
  // The message joins the deck's line with the same wording that the command line gives for an
  // unknown ground, so the recorded parameters are checked as strictly as typed ones.
  EXPECT_EQ(problem.rfind("deck line 22: --ground: ground type Q is not one of A, B, C, D, E", 0), 0u) << problem;
}

}  // namespace
