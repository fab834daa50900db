// The stop seen from outside the process: the report written before it
// reaches standard output, standard error receives the floating-point note
// (only when a flag is raised, names in their fixed order) and the stop
// line, and the exit status is 0.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

using synthoseis::testing_support::ChildOutcome;
using synthoseis::testing_support::ChildOutput;
using synthoseis::testing_support::ChildSetup;
using synthoseis::testing_support::run_child;

// The probe with its arguments separated by blanks.
ChildOutcome run_probe(const std::string& arguments,
                       ChildOutput output = ChildOutput::kCapture) {
  ChildSetup setup;
  std::istringstream words(arguments);
  for (std::string word; words >> word;) setup.arguments.push_back(word);
  setup.output = output;
  return run_child(SYNTHOSEIS_STOP_PROBE, setup);
}

struct NoteCase {
  const char* name;
  const char* arguments;
  const char* note;  // "" when no note is expected
};

class StopNote : public ::testing::TestWithParam<NoteCase> {};

TEST_P(StopNote, NamesTheRaisedFlagsInFixedOrder) {
  const NoteCase c = GetParam();
  const ChildOutcome outcome = run_probe(c.arguments);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "\n     REPORT BEFORE THE STOP\n");
  const std::string note = *c.note == '\0'
                               ? std::string()
                               : std::string("Note: The following floating-point exceptions are "
                                             "signalling:") + c.note + "\n";
  EXPECT_EQ(outcome.err, note + "STOP PROBE STOP MESSAGE\n");
}

INSTANTIATE_TEST_SUITE_P(
    Flags, StopNote,
    ::testing::Values(
        NoteCase{"none", "", ""},
        NoteCase{"invalid", "invalid", " IEEE_INVALID_FLAG"},
        NoteCase{"divbyzero", "divbyzero", " IEEE_DIVIDE_BY_ZERO"},
        NoteCase{"overflow", "overflow", " IEEE_OVERFLOW_FLAG"},
        NoteCase{"underflow", "underflow", " IEEE_UNDERFLOW_FLAG"},
        NoteCase{"denormal", "denormal", " IEEE_DENORMAL"},
        NoteCase{"all", "denormal underflow overflow divbyzero invalid",
                 " IEEE_INVALID_FLAG IEEE_DIVIDE_BY_ZERO IEEE_OVERFLOW_FLAG IEEE_UNDERFLOW_FLAG"
                 " IEEE_DENORMAL"}),
    [](const ::testing::TestParamInfo<NoteCase>& info) { return std::string(info.param.name); });

// Error lines raised with a stop close the report, after what was written
// before the stop.
TEST(StopExit, ErrorLinesOfTheStopEndTheReport) {
  const ChildOutcome outcome = run_probe("explained");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out,
            "\n     REPORT BEFORE THE STOP\n ERROR (PROBE): FIRST LINE\n        SECOND LINE\n");
  EXPECT_EQ(outcome.err, "STOP PROBE STOP MESSAGE\n");
}

// The stop is still told, then why the report is missing.
TEST(StopExit, ReportThatCannotBeWrittenIsNotReportedAsSuccess) {
  const ChildOutcome outcome = run_probe("", ChildOutput::kFullDevice);
  ASSERT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "STOP PROBE STOP MESSAGE\n"
            "ERROR: the report could not be written to standard output: No space left on device\n");
}

}  // namespace
