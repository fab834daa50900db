// The program under hostile surroundings, seen from outside: limits on
// memory and threads, standard input that cannot be read, a standard output
// that is non-blocking and slow, or full. Whatever happens, the process ends
// by itself with a status and at most one line of explanation: never an
// abort, never a report that looks complete but is not.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;
using synthoseis::testing_support::ChildInput;
using synthoseis::testing_support::ChildOutcome;
using synthoseis::testing_support::ChildOutput;
using synthoseis::testing_support::ChildSetup;
using synthoseis::testing_support::first_difference;
using synthoseis::testing_support::read_file;
using synthoseis::testing_support::run_child;

// The example deck: it runs long enough to spread its spectra over threads.
const fs::path kExampleCase = fs::path(SYNTHOSEIS_TEST_DATA_DIR) / "decks" / "example-design-spectrum";

using synthoseis::testing_support::kAddressLimitsWork;
using synthoseis::testing_support::kMegabyte;

enum class Expect {
  kCompleteReport,  // status 0, the example's report exactly, nothing on standard error
  kOneLineFailure,  // the given status, exactly `message` on standard error, no report
};

struct StreamCase {
  const char* name;
  ChildSetup setup;
  Expect expect;
  int status;
  const char* message;  // the line on standard error, without its line end
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

ChildSetup example_deck() {
  ChildSetup setup;
  setup.input = ChildInput::kFile;
  setup.input_file = kExampleCase / "input.deck";
  return setup;
}

ChildSetup with_input(ChildInput input, fs::path file = {}) {
  ChildSetup setup;
  setup.input = input;
  setup.input_file = std::move(file);
  return setup;
}

ChildSetup with_limits(ChildSetup setup, std::optional<rlim_t> address_space,
                       std::optional<rlim_t> stack) {
  setup.address_space_limit = address_space;
  setup.stack_limit = stack;
  return setup;
}

ChildSetup with_output(ChildSetup setup, ChildOutput output) {
  setup.output = output;
  return setup;
}

const StreamCase kCases[] = {
    // Ample memory: the run is complete.
    {"AmpleMemory", with_limits(example_deck(), 1024 * kMegabyte, std::nullopt),
     Expect::kCompleteReport, 0, ""},
    // Too little memory for the run's arrays: the system refuses them.
    {"TooLittleMemory", with_limits(example_deck(), 12 * kMegabyte, std::nullopt),
     Expect::kOneLineFailure, 1, "ERROR: the run could not be completed: not enough memory"},
    // Every new thread asks for a 4 GB stack in a 3 GB address space, so no
    // worker thread can start: the calling thread does all the work.
    {"NoThreadCanStart", with_limits(example_deck(), 3072 * kMegabyte, 4096 * kMegabyte),
     Expect::kCompleteReport, 0, ""},
    {"InputIsADirectory", with_input(ChildInput::kFile, SYNTHOSEIS_TEST_DATA_DIR),
     Expect::kOneLineFailure, 2, "Error reading the input deck at line 1: Is a directory"},
    {"InputIsClosed", with_input(ChildInput::kClosed), Expect::kOneLineFailure, 2,
     "Error reading the input deck at line 1: Bad file descriptor"},
    {"InputIsWriteOnly", with_input(ChildInput::kWriteOnly), Expect::kOneLineFailure, 2,
     "Error reading the input deck at line 1: Bad file descriptor"},
    {"InputFailsWithAnIoError", with_input(ChildInput::kBackgroundTerminal), Expect::kOneLineFailure,
     2, "Error reading the input deck at line 1: Input/output error"},
    // An endless first line (no line feed ever) outgrows the memory allowed.
    {"LineTooLongForMemory",
     with_limits(with_input(ChildInput::kFile, "/dev/zero"), 64 * kMegabyte, std::nullopt),
     Expect::kOneLineFailure, 2,
     "Error reading the input deck at line 1: line too long for the memory available"},
    // A parent left standard output non-blocking and reads slowly.
    {"NonBlockingOutputReadSlowly",
     with_output(example_deck(), ChildOutput::kNonBlockingSlowReader), Expect::kCompleteReport,
     0, ""},
};

class StandardStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StandardStreams, EndWithACompleteReportOrOneLineAndAStatus) {
  const StreamCase& c = GetParam();
  if (c.setup.address_space_limit && !kAddressLimitsWork) {
    GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  }
  const ChildOutcome outcome = run_child(SYNTHOSEIS_PROGRAM, c.setup);
  ASSERT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
  EXPECT_EQ(outcome.status, c.status);
  if (c.expect == Expect::kCompleteReport) {
    const std::string expected = read_file(kExampleCase / "report.txt");
    EXPECT_TRUE(outcome.out == expected) << first_difference(expected, outcome.out);
    EXPECT_EQ(outcome.err, "");
  } else {
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, std::string(c.message) + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StandardStreams, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StreamCase>& info) {
                           return std::string(info.param.name);
                         });

// The run ends at the first write that fails, not after computing a report
// nobody receives: far sooner than the whole run takes.
TEST(StandardStreams, FullOutputEndsTheRunAtTheFirstWrite) {
  const ChildOutcome whole = run_child(SYNTHOSEIS_PROGRAM, example_deck());
  ASSERT_EQ(whole.status, 0);
  const ChildOutcome full =
      run_child(SYNTHOSEIS_PROGRAM, with_output(example_deck(), ChildOutput::kFullDevice));
  ASSERT_TRUE(full.exited) << "ended by signal " << full.signal;
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err,
            "ERROR: the report could not be written to standard output: No space left on device\n");
  EXPECT_LT(full.seconds, 0.25 * whole.seconds);
}

}  // namespace
