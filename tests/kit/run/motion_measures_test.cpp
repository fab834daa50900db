// The measures of any record: of a run's own motion, with its spectrum
// periods and primary damping, they are the run's, bit for bit; a record
// the program cannot hold is refused with the capacity it exceeds.
#include <gtest/gtest.h>

#include <vector>

#include "kit/kit_runs.h"
#include "kit/run/in_process.h"
#include "kit/run/measures.h"
#include "kit/run/motion_measures.h"

namespace {

using namespace kit_test;
namespace sk = synthoseis::kit;

TEST(MotionMeasures, OfARunsMotionAreTheRunsOwn) {
  const std::string deck = read_file(fs::path(SYNTHOSEIS_TEST_DATA_DIR) / "decks" / "example-design-spectrum" / "input.deck");
  const sk::FinishedRun run = sk::run_in_process("example.deck", deck);
  ASSERT_TRUE(run.has_motion);
  const sk::MotionMeasures measured =
      sk::motion_measures(run.acceleration, run.time_step(), run.gravity(), run.periods(), run.spectra[0].damping);
  ASSERT_EQ(measured.refusal, "");
  for (const sk::Measure& measure : sk::measure_table()) {
    if (!measure.of_any_record) continue;
    EXPECT_EQ(measured.measures.*measure.value, run.measures.*measure.value) << measure.key;
  }
  EXPECT_EQ(measured.velocity, run.velocity);
  EXPECT_EQ(measured.displacement, run.displacement);
  EXPECT_EQ(measured.husid, run.husid);
  EXPECT_TRUE(measured.warnings.empty());
}

TEST(MotionMeasures, ARecordBeyondTheProgramsCapacitiesIsRefused) {
  const std::vector<double> periods = sk::default_measure_periods();
  const std::vector<double> too_long(100002, 0.0);
  EXPECT_NE(sk::motion_measures(too_long, 0.01, 9.81, periods, 0.05).refusal.find("MAX_ACC_PTS"), std::string::npos);
  const std::vector<double> record(1000, 1.0);
  const std::vector<double> too_many = sk::log_spaced(0.01, 10.0, 502);
  EXPECT_NE(sk::motion_measures(record, 0.01, 9.81, too_many, 0.05).refusal.find("MAX_SPECT_PTS"), std::string::npos);
  // Periods outside Housner's band: one extrapolation warning, as a value.
  const std::vector<double> narrow = sk::log_spaced(0.2, 2.0, 20);
  const sk::MotionMeasures measured = sk::motion_measures(record, 0.01, 9.81, narrow, 0.05);
  EXPECT_EQ(measured.refusal, "");
  ASSERT_EQ(measured.warnings.size(), 1u);
  EXPECT_EQ(measured.warnings[0].lines.front(), "WARNING (INTERPOLATE_LOG_LOG): EXTRAPOLATION ATTEMPTED.");
}

}  // namespace
