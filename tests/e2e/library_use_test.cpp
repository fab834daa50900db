// The numerical routines used as a library by another program: no run, no
// report. Everything the program prints is its own; the routines' warnings
// reach it as values.
#include <gtest/gtest.h>

#include "support/program_run.h"

namespace {

using synthoseis::testing_support::ChildOutcome;
using synthoseis::testing_support::ChildSetup;
using synthoseis::testing_support::run_child;

TEST(LibraryUse, RoutinesComputeAndWarnWithoutWritingAReport) {
  ChildSetup setup;
  setup.input_text = "";
  const ChildOutcome outcome = run_child(SYNTHOSEIS_LIBRARY_PROBE, setup);
  ASSERT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  // Only the program's own lines: no report line, no warning line of the
  // routines. The corrected baseline brings the motion to rest, the peak is
  // scaled to the target of 2 (then baseline-corrected), and the two
  // warnings come back as values.
  EXPECT_EQ(outcome.out,
            "baseline: at rest at the end yes\n"
            "pga: warning none, peak 1.9\n"
            "spectrum: warning none, empty record warning no samples\n"
            "housner: extrapolated yes from 0.100 s to 2.500 s\n"
            "intensity: arias positive, cav positive, husid ends at positive\n");
}

}  // namespace
