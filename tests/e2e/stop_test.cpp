// The stop seen from outside the process: the report written before it
// reaches standard output, standard error receives the floating-point note
// (only when a flag is raised, names in their fixed order) and the stop
// line, and the exit status is 0.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Outcome {
  std::string out, err;
  int status = -1;
};

Outcome run_probe(const std::string& arguments) {
  const fs::path dir = fs::temp_directory_path() / ("synthoseis-stop-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string command = std::string("'") + SYNTHOSEIS_STOP_PROBE + "' " + arguments +
                              " > '" + (dir / "out").string() + "' 2> '" +
                              (dir / "err").string() + "'";
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = read_file(dir / "out");
  outcome.err = read_file(dir / "err");
  fs::remove_all(dir);
  return outcome;
}

struct NoteCase {
  const char* name;
  const char* arguments;
  const char* note;  // "" when no note is expected
};

class StopNote : public ::testing::TestWithParam<NoteCase> {};

TEST_P(StopNote, NamesTheRaisedFlagsInFixedOrder) {
  const NoteCase c = GetParam();
  const Outcome outcome = run_probe(c.arguments);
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

TEST(StopExit, ReportThatCannotBeWrittenIsNotReportedAsSuccess) {
  const int raw = std::system((std::string("'") + SYNTHOSEIS_STOP_PROBE +
                               "' > /dev/full 2> /dev/null")
                                  .c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
}

}  // namespace
