// A report with its deck, the run value's second source: every deck case's
// report read back gives the run's end, motion, spectra at the run's own
// periods, measures and warnings to the report's digits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/kit_runs.h"
#include "kit/run/from_report.h"
#include "kit/run/in_process.h"
#include "kit/run/measures.h"
#include "support/report_capture.h"

namespace {

using namespace kit_test;
namespace sk = synthoseis::kit;

const fs::path kCases = fs::path(SYNTHOSEIS_TEST_DATA_DIR) / "decks";

TEST(FromReport, EveryReportWithAMotionGivesTheRunToItsPrintedDigits) {
  int read_back = 0;
  for (const auto& entry : fs::directory_iterator(kCases)) {
    const fs::path dir = entry.path();
    if (!fs::exists(dir / "report.txt") || fs::exists(dir / "stderr.txt")) continue;
    SCOPED_TRACE(dir.filename().string());
    const std::string deck = read_file(dir / "input.deck"), report = read_file(dir / "report.txt");
    const sk::FinishedRun in_process = sk::run_in_process("input.deck", deck);
    std::string refusal;
    const sk::FinishedRun run = sk::run_from_report("input.deck", deck, "report.txt", report, refusal);
    if (!in_process.has_motion) {
      EXPECT_NE(refusal, "");  // no final motion: nothing to read
      continue;
    }
    if (report.find("NaN") != std::string::npos) {
      EXPECT_NE(refusal.find("not a number"), std::string::npos) << refusal;  // a report of NaN is refused
      continue;
    }
    ASSERT_EQ(refusal, "");
    ++read_back;
    EXPECT_EQ(run.source, sk::RunSource::report);
    EXPECT_EQ(run.end, sk::RunEnd::complete);
    EXPECT_EQ(run.report, report);
    EXPECT_EQ(run.warnings, in_process.warnings);
    EXPECT_EQ(run.seed_given, in_process.seed_given);
    EXPECT_EQ(run.seed_best, in_process.seed_best);
    EXPECT_EQ(run.motion_best, in_process.motion_best);
    ASSERT_EQ(run.samples(), in_process.samples());
    ASSERT_EQ(run.spectra.size(), in_process.spectra.size());
    for (std::size_t d = 0; d < run.spectra.size(); ++d) {
      EXPECT_EQ(run.spectra[d].damping, in_process.spectra[d].damping);
      EXPECT_EQ(run.spectra[d].sv.size(), run.periods().size());
    }
    // Measures to the report's digits: G-formats of six digits, times of four decimals.
    for (const sk::Measure& measure : sk::measure_table()) {
      const double printed = run.measures.*measure.value, exact = in_process.measures.*measure.value;
      EXPECT_NEAR(printed, exact, 1e-4 + 1e-5 * std::fabs(exact)) << measure.key;
    }
  }
  EXPECT_GT(read_back, 10);
}

}  // namespace
