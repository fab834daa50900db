// `synthoseis-kit run`: on every deck case the program's report, standard
// error and exit status; its files hold the motion and spectra the run
// computed, at full precision; a report read back gives the same files to
// the report's digits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "kit/files/export.h"
#include "kit/run/finished_run.h"
#include "kit/run/in_process.h"
#include "kit/run/library_calls.h"
#include "kit/run/report_reader.h"
#include "kit/run/run_json.h"
#include "kit/run/sha256.h"
#include "kit/kit_runs.h"
#include "support/deck_cases.h"
#include "support/program_run.h"

namespace {

using namespace kit_test;
using synthoseis::testing_support::first_difference;

const fs::path kCases = fs::path(SYNTHOSEIS_TEST_DATA_DIR) / "decks";

class RunDeckCase : public ::testing::TestWithParam<std::string> {};

// The companion's in-process run is the program: the same report bytes,
// the same stop line and floating-point note, the same exit status, but
// for a run that stopped (the program's 0) or ended with warnings, which
// the companion names after the program's standard error: status 1.
TEST_P(RunDeckCase, ReportStandardErrorAndStatusAreThePrograms) {
  const fs::path dir = kCases / GetParam();
  Scratch scratch("run-case-" + GetParam());
  const Outcome outcome = kit("run '" + (dir / "input.deck").string() + "' --out '" + (scratch / "out").string() + "'", scratch);
  const int program_status = fs::exists(dir / "status") ? std::stoi(read_file(dir / "status")) : 0;
  const bool warned = outcome.err.find("synthoseis-kit run: warning: ") != std::string::npos;
  const bool stopped = fs::exists(dir / "stderr.txt") && read_file(dir / "stderr.txt").find("STOP ") != std::string::npos;
  EXPECT_EQ(outcome.status, program_status == 0 && (warned || stopped) ? 1 : program_status) << outcome.err;
  const std::string report = read_file(scratch / "out" / "report.txt");
  if (fs::exists(dir / "report.txt")) {
    const std::string expected = read_file(dir / "report.txt");
    EXPECT_TRUE(report == expected) << first_difference(expected, report);
  } else {
    const std::string head = read_file(dir / "report.head");
    EXPECT_TRUE(report.substr(0, head.size()) == head) << first_difference(head, report.substr(0, head.size()));
  }
  // The program's standard error first, exactly; the companion may add
  // its own warnings about the files after it.
  const std::string expected_err = fs::exists(dir / "stderr.txt") ? read_file(dir / "stderr.txt") : "";
  EXPECT_EQ(outcome.err.substr(0, expected_err.size()), expected_err);
  std::istringstream extra(outcome.err.substr(expected_err.size()));
  for (std::string line; std::getline(extra, line);) {
    EXPECT_TRUE(line.starts_with("synthoseis-kit run: warning: ")) << line;
  }
  EXPECT_TRUE(fs::exists(scratch / "out" / "run.json"));
}

INSTANTIATE_TEST_SUITE_P(Decks, RunDeckCase, ::testing::ValuesIn(synthoseis::testing_support::deck_case_names()), [](const auto& info) {
  return synthoseis::testing_support::test_name_of(info.param);
});

std::vector<std::vector<std::string>> csv_fields(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("#")) continue;
    std::vector<std::string> row;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Half a unit in the sixth significant digit: how far a G15.6 field of the
// report may lie from the value it prints.
double half_unit_of_six_digits(double printed) {
  if (printed == 0) return 1e-300;
  return 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(printed))) - 5) * (1 + 1e-9);
}

struct PrecisionCase {
  const char* name;
  int periods;
};
void PrintTo(const PrecisionCase& c, std::ostream* os) { *os << c.name; }

class RunFiles : public ::testing::TestWithParam<PrecisionCase> {};

// The motion files carry the run's own numbers, which the report prints
// rounded; the spectra file holds the spectra at the periods the run
// computed, equal to SPECT of the motion there, never the report's table
// rows interpolated between them.
TEST_P(RunFiles, HoldTheRunsOwnValuesAtFullPrecision) {
  const PrecisionCase& c = GetParam();
  Scratch scratch(c.name);
  SmallDeck deck;
  deck.n_periods = c.periods;
  deck.n_damping = 2;
  deck.damping = "0.05 0.02";
  write_file(scratch / "site.deck", deck.text());
  const Outcome run = kit("run '" + (scratch / "site.deck").string() + "' --out '" + (scratch / "r").string() + "'", scratch);
  ASSERT_EQ(run.status, 1) << run.err;
  // The program writes nothing on standard error; the companion names the
  // report's warning (the Housner intensity's periods beyond the deck's).
  EXPECT_EQ(run.err, "synthoseis-kit run: warning: 1 x WARNING (INTERPOLATE_LOG_LOG): EXTRAPOLATION ATTEMPTED.\n");
  const auto report = synthoseis::kit::read_report(read_file(scratch / "r" / "report.txt"));

  const auto motion = csv_fields(read_file(scratch / "r" / "site.csv"));
  ASSERT_EQ(motion.size(), report.history.size() + 1);  // and the column names
  int more_digits = 0;
  for (std::size_t i = 0; i < report.history.size(); ++i) {
    const double exact = number(motion[i + 1][1]), printed = report.history[i].acceleration;
    ASSERT_LE(std::fabs(exact - printed), half_unit_of_six_digits(printed)) << "sample " << i + 1;
    if (exact != printed) ++more_digits;
  }
  EXPECT_GT(more_digits, 0) << "the values are the run's, not the report's";

  // The spectra file at the run's periods equals `spectra` at the same
  // number of periods: the same SPECT on the same motion, bit for bit.
  const auto spectra = csv_fields(read_file(scratch / "r" / "site.spectra.csv"));
  ASSERT_EQ(spectra.size(), static_cast<std::size_t>(c.periods) + 1);
  const auto periods = synthoseis::kit::log_spaced(0.05, 2.0, c.periods);
  const Outcome fine = kit("spectra '" + (scratch / "r").string() + "' --periods " + std::to_string(c.periods), scratch);
  ASSERT_EQ(fine.status, 0) << fine.err;
  const auto recomputed = csv_fields(fine.out);
  ASSERT_EQ(recomputed.size(), spectra.size());
  for (std::size_t j = 1; j < spectra.size(); ++j) {
    EXPECT_EQ(number(spectra[j][0]), periods[j - 1]) << "row " << j;
    EXPECT_EQ(spectra[j], recomputed[j]) << "row " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RunFiles,
                         ::testing::Values(PrecisionCase{"eleven_periods", 11}, PrecisionCase{"forty_periods", 40}),
                         [](const auto& info) { return std::string(info.param.name); });

// A report read back with its deck gives the files of the in-process run
// with the report's digits, and each file says which source it holds.
TEST(RunSources, ReportAndInProcessRunGiveTheSameFilesToTheReportsDigits) {
  Scratch scratch("sources");
  write_file(scratch / "site.deck", SmallDeck().text());
  ASSERT_EQ(run_synthoseis(scratch / "site.deck", scratch / "site.txt", scratch).status, 0);
  const std::string deck = "'" + (scratch / "site.deck").string() + "'";
  ASSERT_EQ(kit("export " + deck + " --to '" + (scratch / "a").string() + "'", scratch).status, 0);
  ASSERT_EQ(kit("export " + deck + " '" + (scratch / "site.txt").string() + "' --to '" + (scratch / "b").string() + "'",
                scratch)
                .status,
            0);
  // The provenance: the text files' first line, the CSVs' record beside them.
  EXPECT_NE(read_file(scratch / "a" / "site.time-acc.txt").find("in-process run, full precision"), std::string::npos);
  EXPECT_NE(read_file(scratch / "b" / "site.time-acc.txt").find("from report site.txt, the report's printed digits"),
            std::string::npos);
  EXPECT_NE(read_file(scratch / "a" / "site.provenance.json").find("\"precision\": \"full\""), std::string::npos);
  EXPECT_NE(read_file(scratch / "b" / "site.provenance.json").find("\"report_file\": \"site.txt\""), std::string::npos);
  EXPECT_NE(read_file(scratch / "b" / "site.provenance.json").find("\"precision\": \"the report's printed digits\""),
            std::string::npos);
  for (const char* name : {"site.csv", "site.spectra.csv", "site.time-acc.txt"}) {
    const std::string a = read_file(scratch / "a" / name), b = read_file(scratch / "b" / name);
    const auto rows_a = csv_fields(a), rows_b = csv_fields(b);
    ASSERT_EQ(rows_a.size(), rows_b.size()) << name;
    for (std::size_t r = 0; r < rows_a.size(); ++r) {
      ASSERT_EQ(rows_a[r].size(), rows_b[r].size()) << name << " row " << r;
      for (std::size_t k = 0; k < rows_a[r].size(); ++k) {
        if (r == 0 && std::string(name) != "site.time-acc.txt") {
          EXPECT_EQ(rows_a[r][k], rows_b[r][k]);  // the column names
          continue;
        }
        const double x = number(rows_a[r][k]), y = number(rows_b[r][k]);
        // The motion is printed to six digits; its spectra follow it.
        EXPECT_NEAR(x, y, 1e-4 * std::max(std::fabs(x), 1e-3)) << name << " row " << r << " field " << k;
      }
    }
  }
  const std::string json = read_file(scratch / "b" / "site.json");
  EXPECT_NE(json.find("\"source\": \"report\""), std::string::npos);
  EXPECT_NE(json.find("\"sha256\": \"" + synthoseis::kit::sha256_hex(read_file(scratch / "site.deck")) + "\""),
            std::string::npos);
}

}  // namespace
