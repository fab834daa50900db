// The example deck under address-space limits (ulimit -v), on one thread
// and on sixteen. Helper threads are given memory only while the run can
// spare it, so a limit gives either the complete report, exactly the
// one-thread report, or the one-line memory failure, and never ends a
// sixteen-thread run that one thread completes.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;
using synthoseis::testing_support::ChildInput;
using synthoseis::testing_support::ChildOutcome;
using synthoseis::testing_support::ChildSetup;
using synthoseis::testing_support::first_difference;
using synthoseis::testing_support::read_file;
using synthoseis::testing_support::run_child;

const fs::path kExampleCase = fs::path(SYNTHOSEIS_TEST_DATA_DIR) / "decks" / "example-design-spectrum";

using synthoseis::testing_support::kAddressLimitsWork;
using synthoseis::testing_support::kMegabyte;
constexpr char kMemoryFailure[] = "ERROR: the run could not be completed: not enough memory\n";

// What one thread does under the limit.
enum class OneThread {
  kFails,      // less than the run's own arrays
  kMayFail,    // at the edge of what the run needs, which moves with the system libraries
  kCompletes,  // well above it
};

struct LimitCase {
  const char* name;
  rlim_t megabytes;
  OneThread one_thread;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

// Measured on the development machine: one thread needs some 16 MB; with
// sixteen asked for, 40 MB equips a second thread, 64 MB four, 100 MB six
// (each helper's stack is 8 MB of address space). The odd limits are those
// where helpers given memory until the system refused it left the run's
// last allocation nothing: 16 threads failed there before room was kept
// for the rest of the run.
const LimitCase kLimits[] = {
    {"Limit12MB", 12, OneThread::kFails},       {"Limit16MB", 16, OneThread::kMayFail},
    {"Limit18MB", 18, OneThread::kMayFail},     {"Limit24MB", 24, OneThread::kCompletes},
    {"Limit40MB", 40, OneThread::kCompletes},   {"Limit57MB", 57, OneThread::kCompletes},
    {"Limit64MB", 64, OneThread::kCompletes},   {"Limit71MB", 71, OneThread::kCompletes},
    {"Limit86MB", 86, OneThread::kCompletes},   {"Limit100MB", 100, OneThread::kCompletes},
    {"Limit121MB", 121, OneThread::kCompletes},
};

ChildOutcome run_example(rlim_t megabytes, const char* threads) {
  ChildSetup setup;
  setup.input = ChildInput::kFile;
  setup.input_file = kExampleCase / "input.deck";
  setup.address_space_limit = megabytes * kMegabyte;
  setup.environment = {std::string("SYNTHOSEIS_THREADS=") + threads};
  return run_child(SYNTHOSEIS_PROGRAM, setup);
}

bool complete(const ChildOutcome& outcome, const std::string& report) {
  return outcome.exited && outcome.status == 0 && outcome.out == report && outcome.err.empty();
}

bool memory_failure(const ChildOutcome& outcome) {
  return outcome.exited && outcome.status == 1 && outcome.out.empty() &&
         outcome.err == kMemoryFailure;
}

std::string describe(const ChildOutcome& outcome, const std::string& report) {
  if (!outcome.exited) return "ended by signal " + std::to_string(outcome.signal);
  return "status " + std::to_string(outcome.status) + ", standard error [" + outcome.err +
         "], report: " + first_difference(report, outcome.out);
}

class MemoryLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(MemoryLimits, SixteenThreadsCompleteWhereOneDoesAndGiveItsReport) {
  const LimitCase& c = GetParam();
  if (!kAddressLimitsWork) {
    GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  }
  const std::string report = read_file(kExampleCase / "report.txt");
  const ChildOutcome one = run_example(c.megabytes, "1");
  const ChildOutcome sixteen = run_example(c.megabytes, "16");

  for (const ChildOutcome* outcome : {&one, &sixteen}) {
    SCOPED_TRACE(outcome == &one ? "one thread" : "sixteen threads");
    EXPECT_TRUE(complete(*outcome, report) || memory_failure(*outcome))
        << describe(*outcome, report);
  }
  switch (c.one_thread) {
    case OneThread::kFails:
      EXPECT_TRUE(memory_failure(one)) << describe(one, report);
      break;
    case OneThread::kCompletes:
      EXPECT_TRUE(complete(one, report)) << describe(one, report);
      break;
    case OneThread::kMayFail:
      break;
  }
  if (complete(one, report)) {
    EXPECT_TRUE(complete(sixteen, report))
        << "one thread completes, sixteen do not: " << describe(sixteen, report);
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, MemoryLimits, ::testing::ValuesIn(kLimits),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
