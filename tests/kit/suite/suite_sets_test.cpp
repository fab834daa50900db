// Suites of sets of components, their records and scale factor, and pages
// that always show the suite as it is: each motion of a set its own run
// and seed (the vertical from its own deck), pair spectra that bound each
// other as their definitions require, a record table that agrees with the
// reports, a design-code deck that passes Eurocode 8 once scaled by the
// factor the check names.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "kit/run/library_calls.h"
#include "kit/run/report_reader.h"
#include "kit/suite/suite_check.h"
#include "kit/suite/suite_folder.h"
#include "suite_support.h"

namespace {

using namespace synthoseis::kit;
using namespace kit_test;

// The vertical component's deck: the horizontals' time step and duration,
// a lower target of its own.
std::string vertical_deck() {
  std::string text = SuiteDeck{}.text();
  text.replace(0, text.find('\n'), "SUITE VERTICAL DECK");
  text.replace(text.find("0.01 3.0"), 8, "0.01 2.0");
  text.replace(text.find("0.05 8.0\n0.5 8.0\n2.0 2.0"), 24, "0.05 5.0\n0.5 5.0\n2.0 1.0");
  return text;
}

class SuiteSets : public ::testing::Test {
 protected:
  SuiteSets() : scratch_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    write_file(scratch_ / "h.deck", SuiteDeck{}.text());
    write_file(scratch_ / "v.deck", vertical_deck());
  }
  Outcome run_sets(const std::string& extra) {
    return kit("suite run '" + (scratch_ / "h.deck").string() + "' --vertical-deck '" + (scratch_ / "v.deck").string() +
                   "' --components 3 --out '" + suite().string() + "' " + extra,
               scratch_);
  }
  fs::path suite() const { return scratch_ / "sets"; }
  Scratch scratch_;
};

TEST_F(SuiteSets, EveryMotionIsARunOfItsOwnWithItsOwnSeed) {
  const Outcome outcome = run_sets("--members 2 --base-seed 100 --jobs 2");
  // The members warn (a Housner intensity beyond the deck's periods, the
  // vertical's PGA adjustment): status 1, every motion done.
  ASSERT_EQ(outcome.status, kSuiteDeckRunStatus) << outcome.out << outcome.err;
  EXPECT_NE(outcome.out.find("2 sets of 3 components, 6 motions (seeds 100 .. 105): 6 done"), std::string::npos)
      << outcome.out;
  const char* components[] = {"h1", "h2", "v"};
  for (int set = 0; set < 2; ++set) {
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE(std::to_string(set) + components[c]);
      const fs::path member = member_folder(suite(), set) / components[c];
      const PreparedDeck deck = prepare_deck(read_file(member / "member.deck"));
      EXPECT_EQ(deck.deck.RANDOM_SEED, 100 + set * 3 + c);
      EXPECT_EQ(deck.deck.TITLE.find(c == 2 ? "SUITE VERTICAL DECK" : "SUITE TEST DECK") != std::string::npos, true);
      EXPECT_NE(read_file(member / "status.json").find("\"outcome\": \"done\""), std::string::npos);
      EXPECT_TRUE(fs::exists(member / ("member-000" + std::to_string(set) + "-" + components[c] + ".AT2")));
    }
  }
  // Resumed per component: a damaged vertical alone is run again.
  fs::resize_file(member_folder(suite(), 1) / "v" / "report.txt", 100);
  const Outcome resumed = run_sets("--members 2 --base-seed 100");
  EXPECT_NE(resumed.out.find("1 run now, 5 already complete"), std::string::npos) << resumed.out;
  // `suite member` counts the motions: index 4 is set 1's H2.
  fs::remove_all(member_folder(suite(), 1) / "h2");
  const Outcome member = kit("suite member '" + suite().string() + "' --index 4", scratch_);
  EXPECT_EQ(member.status, 0) << member.err;
  EXPECT_EQ(member.out, "member-0001/h2  seed 104  done\n");
  // The folder holds sets of three: another count of components is refused.
  const Outcome pairs = kit("suite run '" + (scratch_ / "h.deck").string() + "' --components 2 --members 2 --base-seed 100 --out '" +
                                suite().string() + "'",
                            scratch_);
  EXPECT_EQ(pairs.status, 2);
  EXPECT_NE(pairs.err.find("3 component(s) per set"), std::string::npos) << pairs.err;
}

TEST_F(SuiteSets, WrongCombinationsAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::string arguments, message;
  } cases[] = {
      {"--members 2 --components 3", "needs the vertical component's deck"},
      {"--members 2 --components 2 --vertical-deck '" + (scratch_ / "v.deck").string() + "'",
       "--vertical-deck belongs to sets of three components"},
      {"--members 2 --components 4", "--components must be a whole number between 1 and 3"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = kit("suite run '" + (scratch_ / "h.deck").string() + "' --out '" + suite().string() + "' " +
                                    c.arguments,
                                scratch_);
    EXPECT_EQ(outcome.status, 2) << c.arguments;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(suite()));
  }
}

// A pair of the example deck: at every period the maximum-direction
// spectrum is at least the larger component's, which is at least their
// geometric mean, and RotD100 is at least RotD50.
TEST(PairSpectra, ASetOfTheExampleDeckBoundsItsSpectraAsTheDefinitionsRequire) {
  Scratch scratch("example-pair");
  const std::string deck = std::string(SYNTHOSEIS_TEST_DATA_DIR) + "/../examples/design-spectrum.deck";
  const Outcome outcome = kit("suite run '" + deck + "' --members 1 --components 2 --out '" +
                                  (scratch / "pair").string() + "'",
                              scratch);
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  SuiteFolder folder(scratch / "pair");
  SuiteDescription suite;
  ASSERT_EQ(folder.load(suite), "");
  FinishedRun h1, h2;
  ASSERT_EQ(load_member_run(folder, 0, h1), "");
  ASSERT_EQ(load_member_run(folder, 1, h2), "");
  const auto periods = log_spaced(0.02, 4.0, 231);
  const PairSpectraResult pair = pair_spectra_of(h1.acceleration, h2.acceleration, h1.time_step(), periods, 0.05);
  ASSERT_EQ(pair.problem, "");
  for (std::size_t p = 0; p < periods.size(); ++p) {
    const double larger = std::max(pair.first[p], pair.second[p]);
    EXPECT_GE(pair.rotd100[p], larger) << periods[p];
    EXPECT_GE(larger, pair.geometric_mean[p]) << periods[p];
    EXPECT_GE(pair.rotd100[p], pair.rotd50[p]) << periods[p];
  }
}

std::vector<std::vector<std::string>> csv_fields(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> row;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

// The table of records agrees with what each member's report prints.
TEST(SuiteRecords, TheTableAgreesWithTheMembersReportsToTheirPrintedDigits) {
  Scratch scratch("records");
  write_file(scratch / "site.deck", SuiteDeck{}.text());
  ASSERT_EQ(kit("suite run '" + (scratch / "site.deck").string() + "' --members 3 --base-seed 40 --out '" +
                    (scratch / "s").string() + "'",
                scratch)
                .status,
            kSuiteDeckRunStatus);
  const Outcome check = kit("suite check '" + (scratch / "s").string() + "' --rule mean --ratio 0.2", scratch);
  ASSERT_LE(check.status, 1) << check.err;
  const auto rows = csv_fields(read_file(scratch / "s" / "check" / "records.csv"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][0], "set");
  for (int m = 0; m < 3; ++m) {
    SCOPED_TRACE(m);
    const auto& row = rows[static_cast<std::size_t>(m) + 1];
    const Report report = read_report(read_file(member_folder(scratch / "s", m) / "report.txt"));
    EXPECT_EQ(row[0], "member-000" + std::to_string(m));
    EXPECT_EQ(std::stoll(row[2]), 40 + m);
    EXPECT_EQ(std::stoll(row[3]), static_cast<long long>(report.find("USING INITIAL RANDOM SEED")->value));
    auto column = [&rows](const std::string& header) {
      const auto found = std::find(rows[0].begin(), rows[0].end(), header);
      EXPECT_NE(found, rows[0].end()) << header;
      return static_cast<std::size_t>(found - rows[0].begin());
    };
    const std::pair<const char*, const char*> columns[] = {{"PGA [m/s2]", "PEAK GROUND ACCELERATION (FINAL)"},
                                                           {"PGV [m/s]", "MAXIMUM GROUND VELOCITY"},
                                                           {"PGD [m]", "MAXIMUM GROUND DISPLACEMENT"},
                                                           {"Arias [m/s]", "ARIAS INTENSITY"},
                                                           {"CAV [m/s]", "CUMULATIVE ABSOLUTE VELOCITY"},
                                                           {"D5-95 [s]", "SIGNIFICANT DURATION"}};
    for (const auto& [header, label] : columns) {
      const double printed = report.find(label)->value;  // four decimals
      EXPECT_NEAR(std::stod(row[column(header)]), printed, 0.50001e-4) << label;
    }
    EXPECT_EQ(row[column("scale factor")], "1");
  }
}

int member_count_on_page(const std::string& html) {
  const std::regex heading("suite of ([0-9]+) motions");
  std::smatch match;
  return std::regex_search(html, match, heading) ? std::stoi(match[1]) : -1;
}

// A page drawn after the suite grew or shrank shows the suite as it is,
// never the verdict of an older check.
TEST(SuitePage, AGrowingOrShrinkingSuiteNeverShowsAStaleVerdict) {
  Scratch scratch("stale");
  write_file(scratch / "site.deck", SuiteDeck{}.text());
  const std::string deck = "'" + (scratch / "site.deck").string() + "'", suite = "'" + (scratch / "s").string() + "'";
  const std::string page = "page " + suite + " -o '" + (scratch / "page.html").string() + "'";
  ASSERT_EQ(kit("suite run " + deck + " --members 3 --out " + suite, scratch).status, kSuiteDeckRunStatus);
  ASSERT_LE(kit("suite check " + suite + " --rule mean --ratio 0.2 --min-members 4", scratch).status, 1);
  ASSERT_EQ(kit(page, scratch).status, 0);
  EXPECT_EQ(member_count_on_page(read_file(scratch / "page.html")), 3);
  EXPECT_NE(read_file(scratch / "page.html").find("mean: FAIL"), std::string::npos);

  ASSERT_EQ(kit("suite run " + deck + " --members 4 --out " + suite, scratch).status, kSuiteDeckRunStatus);
  ASSERT_EQ(kit(page, scratch).status, 0);
  const std::string grown = read_file(scratch / "page.html");
  EXPECT_EQ(member_count_on_page(grown), 4);
  EXPECT_NE(grown.find("mean: PASS"), std::string::npos);

  const Outcome shrunk_run = kit("suite run " + deck + " --members 2 --out " + suite, scratch);
  EXPECT_NE(shrunk_run.out.find("member-0002, member-0003 are no longer a member of the suite"), std::string::npos)
      << shrunk_run.out;
  ASSERT_EQ(kit(page, scratch).status, 0);
  const std::string shrunk = read_file(scratch / "page.html");
  EXPECT_EQ(member_count_on_page(shrunk), 2);
  EXPECT_NE(shrunk.find("No longer members of the suite, not counted: member-0002, member-0003"), std::string::npos);
}

// The Eurocode 8 case: a design-code deck whose PGA is ag*S. The motions'
// final peaks end a few parts in 100,000 under it: the check names the
// shortfall with its real ratio and the factor; scaled by that factor the
// suite passes, and the reports stay as they were.
TEST(SuiteScale, ADesignCodeSuitePassesEurocode8ScaledByTheFactorTheCheckNames) {
  Scratch scratch("ec8-scale");
  ASSERT_EQ(kit("target ec8 --type 1 --ground C --ag 0.25g -o '" + (scratch / "ec8.deck").string() + "'", scratch).status,
            0);
  const std::string suite = "'" + (scratch / "s").string() + "'";
  ASSERT_EQ(kit("suite run '" + (scratch / "ec8.deck").string() + "' --members 7 --out " + suite, scratch).status, 0);
  std::vector<std::string> reports;
  for (int m = 0; m < 7; ++m) reports.push_back(read_file(member_folder(scratch / "s", m) / "report.txt"));

  const Outcome before = kit("suite check " + suite + " --rule ec8 --T1 0.8", scratch);
  const std::regex advice("scale every motion by ([0-9.]+) to pass");
  std::smatch match;
  if (before.status == 0) GTEST_SKIP() << "these members happen to pass unscaled:\n" << before.out;
  ASSERT_EQ(before.status, 1) << before.out << before.err;
  EXPECT_NE(before.out.find("ag*S of the deck's design basis"), std::string::npos) << before.out;
  EXPECT_EQ(before.out.find("ratio 1.0000 "), std::string::npos) << "a failing ratio printed as the limit";
  ASSERT_TRUE(std::regex_search(before.out, match, advice)) << before.out;
  const std::string factor = match[1];

  const Outcome scaled = kit("suite scale " + suite + " --factor " + factor, scratch);
  ASSERT_EQ(scaled.status, 0) << scaled.err;
  EXPECT_TRUE(fs::exists(member_folder(scratch / "s", 0) / "scaled" / "member-0000.AT2"));
  EXPECT_NE(read_file(member_folder(scratch / "s", 0) / "scaled" / "member-0000.AT2").find("scaled by " + factor),
            std::string::npos);
  EXPECT_NE(read_file(member_folder(scratch / "s", 0) / "scaled" / "member-0000.provenance.json")
                .find("\"scale_factor\": " + factor),
            std::string::npos);
  const Outcome after = kit("suite check " + suite + " --rule ec8 --T1 0.8", scratch);
  EXPECT_EQ(after.status, 0) << after.out;
  EXPECT_NE(after.out.find("Every motion scaled by " + factor), std::string::npos) << after.out;
  EXPECT_NE(after.out.find("Verdict: PASS"), std::string::npos) << after.out;
  for (int m = 0; m < 7; ++m) EXPECT_EQ(read_file(member_folder(scratch / "s", m) / "report.txt"), reports[static_cast<std::size_t>(m)]);
}

}  // namespace
