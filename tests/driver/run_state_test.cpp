// The run-wide state: its capacity arrays are set aside at once, read as
// zero, and cost no memory until a stage writes them.
#include "driver/run_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "base/capacities.h"

namespace synthoseis {
namespace {

// Resident memory of this process, in bytes.
long resident_bytes() {
  long size = 0, resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return -1;
  const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
  std::fclose(statm);
  return read == 2 ? resident * ::sysconf(_SC_PAGESIZE) : -1;
}

// Zero-filling every array at its capacity (about 13 MB) cost a run that
// stops at once several times its useful work.
TEST(RunState, CapacityArraysTouchNoPageUntilWritten) {
  const long before = resident_bytes();
  ASSERT_GT(before, 0);
  const auto run = std::make_unique<RunState>();
  const long grown = resident_bytes() - before;
  // The small arrays (spectra, tables) are written; the record-length
  // ones, nearly all of the 13 MB, must not be.
  EXPECT_LT(grown, 4L << 20) << "bytes made resident by creating the state";

  ASSERT_EQ(run->arrays.ACC_SYNTH.size(), static_cast<std::size_t>(MAX_ACC_PTS));
  ASSERT_EQ(run->phase2.WAVELET.size(), static_cast<std::size_t>(MAX_WAVELET_PTS));
  for (const auto* array : {&run->arrays.ACC_SYNTH, &run->arrays.ACC_BEST_MOTION, &run->arrays.ACC_BEST_PHASE1,
                            &run->VEL, &run->DISP, &run->HUSID, &run->OMEGA_SYNTH,
                            &run->arrays.PHASE_SYNTH, &run->phase2.ACC_BEST, &run->phase2.TRIALS[0].ACC,
                            &run->phase2.TRIALS[1].ACC, &run->phase2.WAVELET}) {
    for (const double value : *array) ASSERT_EQ(value, 0.0);
  }
  for (const double factor : run->phase2.ADAPT_FACTOR) EXPECT_EQ(factor, 1.0);
}

TEST(ZeroedArray, GivenValuesAreWrittenAndSmallArraysReadZeroToo) {
  const ZeroedArray<double> ones(100000, 1.0);
  for (const double value : ones) ASSERT_EQ(value, 1.0);
  const ZeroedArray<double> small(10);
  for (const double value : small) EXPECT_EQ(value, 0.0);
  ZeroedArray<double> copy(ones);
  EXPECT_EQ(copy, ones);
}

}  // namespace
}  // namespace synthoseis
