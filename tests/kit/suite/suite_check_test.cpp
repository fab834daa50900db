// `suite check` on real suites: its spectra against the program's own
// table, verdicts and exit statuses, suites that cannot be checked, and the
// example deck's suite against Eurocode 8.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "kit/run/report_reader.h"
#include "suite_support.h"

namespace {

using namespace kit_test;

// One suite of three members of the small deck, 200 spectrum periods, run
// once for all the tests here.
class SuiteCheck : public ::testing::Test {
 protected:
  // GoogleTest calls this once before the first test of the class, so the costly run is shared.
  // The tests must therefore leave the suite's members as they find them.
  static void SetUpTestSuite() {
    scratch_ = new Scratch("suite-check");
    SuiteDeck deck;
    deck.seed_line = "12345 1 1 1 200 3";
    write_file(*scratch_ / "site.deck", deck.text());
    const Outcome outcome =
        kit("suite run '" + (*scratch_ / "site.deck").string() + "' --members 3 --out '" + suite().string() + "'", *scratch_);
    // The status expected is the one the small deck's run is known to end with, held in a shared
    // constant, and not a plain 0.
    ASSERT_EQ(outcome.status, kSuiteDeckRunStatus) << outcome.out << outcome.err;
  }
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }
  static fs::path suite() { return *scratch_ / "suite"; }
  static Outcome check(const std::string& folder, const std::string& arguments) {
    return kit("suite check '" + folder + "' " + arguments, *scratch_);
  }

  // Static because GoogleTest makes a new fixture object for each test, while the folder has to
  // outlive them all. It is set only between the set-up and the tear-down above, and suite() and
  // check() follow it.
  static Scratch* scratch_;
};
Scratch* SuiteCheck::scratch_ = nullptr;

// Reads a table of numbers alone: the header is dropped unread, and std::stod throws on a field
// that is not a number, which fails the test.
std::vector<std::vector<double>> csv_rows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // header
  while (std::getline(lines, line)) {
    std::vector<double> row;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, ',')) row.push_back(std::stod(field));
    rows.push_back(row);
  }
  return rows;
}

TEST_F(SuiteCheck, MemberSpectraAgreeWithTheProgramsOwnTable) {
  // 124 periods per decade over 0.05 .. 2 s are the run's own 200 spectrum
  // periods, which the report's table prints unchanged.
  const Outcome outcome = check(suite().string(), "--rule single --per-decade 124");
  // Status 0 and status 1 both mean that a check was made, whatever its verdict. Here only the
  // table counts, so either will do, but not a refusal with 2.
  ASSERT_LE(outcome.status, 1) << outcome.err;
  const auto rows = csv_rows(read_file(suite() / "check/single.csv"));
  // From 0.05 to 2 s is log10(40) = 1.602 decades; times 124 that is 198.7, so 199 steps and 200
  // periods.
  ASSERT_EQ(rows.size(), 200u);
  std::vector<synthoseis::kit::Report> reports;
  for (int m = 0; m < 3; ++m) reports.push_back(synthoseis::kit::read_report(read_file(member_folder(suite(), m) / "report.txt")));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];  // period, target, mean, min, max, ratios
    // The starting values lie beyond any spectrum value, so the first member replaces both.
    double sum = 0, low = 1e300, high = 0;
    for (const auto& report : reports) {
      const auto& table = report.spectra.at(0).primary.at(i);
      // Rows are matched by index, so the periods have to agree before the values mean anything.
      // An assertion stops at the first row out of step.
      ASSERT_NEAR(table.period, row[0], 5e-6) << i;
      sum += table.psa;
      low = std::min(low, table.psa);
      high = std::max(high, table.psa);
    }
    // The report prints five significant digits; the motion is read back
    // at six.
    EXPECT_NEAR(row[2], sum / 3, 2e-4 * row[2]) << "mean at row " << i;
    EXPECT_NEAR(row[3], low, 2e-4 * row[3]) << "min at row " << i;
    EXPECT_NEAR(row[4], high, 2e-4 * row[4]) << "max at row " << i;
    const auto& first = reports[0].spectra.at(0).primary.at(i);
    // The report's target is a velocity and the table's an acceleration, so it is multiplied by 2
    // pi / T: at T = 0.5 s by 12.566. The first member's target is enough, as the table has one
    // target column for the suite.
    EXPECT_NEAR(row[1], first.target_sv * (6.283185307179586 / first.period), 2e-4 * row[1]) << "target at row " << i;
    // The ratio is formed again from the columns as printed, so the table must carry enough digits
    // for the quotient to come out the same to the last few bits.
    EXPECT_DOUBLE_EQ(row[5], row[2] / row[1]);
  }
}

TEST_F(SuiteCheck, VerdictsAndExitStatuses) {
  // Status 0 is a pass, 1 a failed verdict and 2 a refusal. The first two rows differ in the least
  // number of members alone, so the three members are what fails the second. The Eurocode 8 band
  // runs from 0.2 T1 to 2 T1: T1 = 0.5 gives 0.1 to 1 s, inside the target's periods, while T1 =
  // 1.5 gives 0.3 to 3 s, past their end at 2 s.
  struct Case {
    const char* arguments;
    int status;
    const char* says;  // on standard output (verdicts) or error (refusals)
  } cases[] = {
      {"--rule mean --ratio 0.2", 0, "Verdict: PASS"},
      {"--rule mean --ratio 0.2 --min-members 4", 1, "FAIL     at least 4 members"},
      {"--rule mean --ratio 1.5 --from 0.1 --to 0.5", 1, "Verdict: FAIL"},
      {"--rule ec8 --T1 0.5", 1, "mean spectrum >= 0.9 x target from 0.1 to 1 s"},
      {"--rule ec8", 2, "needs the structure's period: --T1"},
      {"--rule ec8 --T1 1.5", 2, "the band 0.3 .. 3 s leaves the target's periods 0.05 .. 2 s"},
      {"--rule mean --from 0.01", 2, "leaves the target's periods"},
      {"--rule mean --T1 1", 2, "--T1 applies to the ec8 and tbec-2018 rules only"},
      {"--rule mean --pga-target 3", 2, "--pga-target applies to the ec8 rule only"},
      {"--rule single --ratio 0.9", 2, "--ratio applies to the nz-ts1170.5, gb50011 and mean rules only"},
      {"--rule asce", 2, "asce"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = check(suite().string(), c.arguments);
    EXPECT_EQ(outcome.status, c.status) << outcome.out << outcome.err;
    // The two streams are joined, as verdicts go to one and refusals to the other.
    EXPECT_NE((outcome.out + outcome.err).find(c.says), std::string::npos) << outcome.out << outcome.err;
  }
}

TEST_F(SuiteCheck, ASuiteWithAMissingOrDamagedMemberCannotBeChecked) {
  // The damage is done to a copy, since the other tests check the shared suite.
  const fs::path copy = *scratch_ / "copy";
  fs::remove_all(copy);
  fs::copy(suite(), copy, fs::copy_options::recursive);
  // Other tests may already have checked the suite, and a mean.txt copied along would break the
  // expectation below that a refused check leaves none.
  fs::remove_all(copy / "check");
  // A report cut to 1000 bytes makes the member incomplete, while the removed folder of the next
  // one reads as not run. The message has to tell the two apart.
  fs::resize_file(member_folder(copy, 1) / "report.txt", 1000);
  fs::remove_all(member_folder(copy, 2));
  const Outcome outcome = check(copy.string(), "--rule mean --ratio 0.2");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("members not complete: member-0001 (incomplete), member-0002 (not run)"), std::string::npos)
      << outcome.err;
  EXPECT_FALSE(fs::exists(copy / "check" / "mean.txt"));
  EXPECT_EQ(check((*scratch_ / "nowhere").string(), "--rule mean").status, 2);
}

// The whole-suite case: seven members of the example deck, checked against
// Eurocode 8 for a structure of period 1 s, and the page of the suite.
TEST(SuiteExample, SevenMembersOfTheExampleDeckPassEurocode8) {
  Scratch scratch("suite-example");
  const std::string deck = std::string(SYNTHOSEIS_TEST_DATA_DIR) + "/../examples/design-spectrum.deck";
  const fs::path suite = scratch / "suite";
  const Outcome suite_run = kit("suite run '" + deck + "' --members 7 --out '" + suite.string() + "'", scratch);
  ASSERT_EQ(suite_run.status, 0) << suite_run.out << suite_run.err;
  const Outcome check = kit("suite check '" + suite.string() + "' --rule ec8 --T1 1.0", scratch);
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  for (const char* line : {"PASS     at least 3 members", "OK       7 or more members to use mean responses",
                           "PASS     mean zero-period acceleration >= 1 x ag*S",
                           "PASS     mean spectrum >= 0.9 x target from 0.2 to 2 s",
                           "OK       stationary part of the envelope >= 10 s",
                           "OK       spectra at 5 % damping, as the rule is written", "Verdict: PASS"}) {
    EXPECT_NE(check.out.find(line), std::string::npos) << line << "\n" << check.out;
  }

  // The suite's page in a real browser (the run page's harness).
  const Outcome page = run("python3 '" + std::string(SYNTHOSEIS_TEST_DATA_DIR) + "/kit/page_in_browser.py' '" +
                               SYNTHOSEIS_KIT_PROGRAM + "' '" + suite.string() + "' - '" + (scratch / "page").string() + "'",
                           scratch);
  // Status 77 says that the browser test could not run here. On a developer's machine that skips
  // the rest of this test; with CI set to "true" it falls through and fails on the status below.
  const bool ci = std::getenv("CI") != nullptr && std::string(std::getenv("CI")) == "true";
  if (page.status == 77 && !ci) GTEST_SKIP() << page.out;
  EXPECT_EQ(page.status, 0) << page.out << page.err;
  EXPECT_NE(page.out.find("page renders: 2 figures"), std::string::npos) << page.out;
  const std::string html = read_file(scratch / "page" / "page.html");
  EXPECT_NE(html.find("id=\"rule-ec8\">ec8: PASS"), std::string::npos);
  // The fixed "member-000" holds for numbers of one digit, so for at most ten members.
  for (int m = 0; m < 7; ++m) EXPECT_NE(html.find("member-000" + std::to_string(m)), std::string::npos) << m;
}

TEST(SuitePage, AFolderWithoutACheckHasNoPage) {
  Scratch scratch("suite-page-unchecked");
  write_file(scratch / "site.deck", SuiteDeck{}.text());
  ASSERT_EQ(kit("suite run '" + (scratch / "site.deck").string() + "' --members 1 --out '" + (scratch / "s").string() + "'",
                scratch)
                .status,
            kSuiteDeckRunStatus);
  const Outcome page = kit("page '" + (scratch / "s").string() + "' -o '" + (scratch / "s.html").string() + "'", scratch);
  EXPECT_EQ(page.status, 2);
  EXPECT_NE(page.err.find("has no check yet"), std::string::npos) << page.err;
  EXPECT_FALSE(fs::exists(scratch / "s.html"));
  // The members folder exists but is neither a run nor a suite, so it gets a message of its own.
  const Outcome plain_folder = kit("page '" + (scratch / "s" / "members").string() + "' -o '" + (scratch / "x.html").string() + "'",
                                   scratch);
  EXPECT_EQ(plain_folder.status, 2);
  EXPECT_NE(plain_folder.err.find("is a folder without a run.json"), std::string::npos) << plain_folder.err;
  EXPECT_FALSE(fs::exists(scratch / "x.html"));
}

}  // namespace
