// The command line, seen from outside: --help and --version answer on
// standard output with status 0; any other argument gets one usage line on
// standard error, status 2 and no report, even with a deck on standard
// input; no argument runs the deck on standard input exactly as it always
// has; a person at a terminal is told, in one line, where the deck is
// awaited. Both builds of the program (the reference build shares main)
// behave the same.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "base/version.h"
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

const fs::path kExampleCase = fs::path(SYNTHOSEIS_TEST_DATA_DIR) / "decks" / "example-design-spectrum";

struct Build {
  const char* name;
  const char* program;
};
const Build kBuilds[] = {{"fast", SYNTHOSEIS_PROGRAM},
                         {"reference", SYNTHOSEIS_REFERENCE_PROGRAM}};
void PrintTo(const Build& build, std::ostream* os) { *os << build.name; }

// What a case expects on standard output and on standard error.
enum class Out { kNothing, kHelp, kVersion, kExampleReport };
enum class Err {
  kNothing,
  kUsage,         // one usage line naming `unexpected`
  kWriteFailure,  // one line: the help could not be written
};

struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;
  bool deck_on_input;  // the example deck on standard input, else empty input
  ChildOutput output;
  int status;
  Out out;
  Err err;
  const char* unexpected;  // the argument the usage line names, as shown
};
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

const CommandLineCase kCases[] = {
    {"Version", {"--version"}, false, ChildOutput::kCapture, 0, Out::kVersion, Err::kNothing, ""},
    {"Help", {"--help"}, false, ChildOutput::kCapture, 0, Out::kHelp, Err::kNothing, ""},
    {"UnknownArgument", {"foo"}, false, ChildOutput::kCapture, 2, Out::kNothing, Err::kUsage, "foo"},
    // The deck given both ways: the argument is refused and the deck not run.
    {"UnknownArgumentWithDeckOnInput", {"foo"}, true, ChildOutput::kCapture, 2, Out::kNothing,
     Err::kUsage, "foo"},
    {"DeckOnInput", {}, true, ChildOutput::kCapture, 0, Out::kExampleReport, Err::kNothing, ""},
    // An option with company is not an answer: the extra argument is named.
    {"HelpWithAnotherArgument", {"--help", "site.deck"}, true, ChildOutput::kCapture, 2,
     Out::kNothing, Err::kUsage, "site.deck"},
    {"VersionTwice", {"--version", "--version"}, false, ChildOutput::kCapture, 2, Out::kNothing,
     Err::kUsage, "--version"},
    {"EmptyArgument", {""}, true, ChildOutput::kCapture, 2, Out::kNothing, Err::kUsage, ""},
    // A line feed in the argument must not break the usage line in two.
    {"ArgumentWithLineFeed", {"a\nb"}, false, ChildOutput::kCapture, 2, Out::kNothing, Err::kUsage,
     "a?b"},
    // Help nobody can receive is a failure, told like a report that cannot be written.
    {"HelpToFullDevice", {"--help"}, false, ChildOutput::kFullDevice, 1, Out::kNothing,
     Err::kWriteFailure, ""},
};

class CommandLine : public ::testing::TestWithParam<std::tuple<Build, CommandLineCase>> {};

TEST_P(CommandLine, AnswersOrRunsWithTheExpectedStreamsAndStatus) {
  const auto& [build, c] = GetParam();
  ChildSetup setup;
  setup.arguments = c.arguments;
  setup.output = c.output;
  if (c.deck_on_input) {
    setup.input = ChildInput::kFile;
    setup.input_file = kExampleCase / "input.deck";
  }
  const ChildOutcome outcome = run_child(build.program, setup);
  ASSERT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
  EXPECT_EQ(outcome.status, c.status);

  switch (c.out) {
    case Out::kNothing:
      EXPECT_EQ(outcome.out, "");
      break;
    case Out::kVersion:
      EXPECT_EQ(outcome.out, "synthoseis " + std::string(synthoseis::program_version()) + "\n");
      break;
    case Out::kHelp:
      EXPECT_EQ(outcome.out.rfind("synthoseis: ", 0), 0u) << outcome.out;
      EXPECT_NE(outcome.out.find("\nUsage: synthoseis < DECK > REPORT\n"), std::string::npos)
          << outcome.out;
      EXPECT_EQ(outcome.out.back(), '\n');
      break;
    case Out::kExampleReport: {
      const std::string expected = read_file(kExampleCase / "report.txt");
      EXPECT_TRUE(outcome.out == expected) << first_difference(expected, outcome.out);
      break;
    }
  }

  switch (c.err) {
    case Err::kNothing:
      EXPECT_EQ(outcome.err, "");
      break;
    case Err::kUsage:
      ASSERT_FALSE(outcome.err.empty());
      EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "not one line: " << outcome.err;
      EXPECT_EQ(outcome.err.rfind("Usage: synthoseis < DECK > REPORT ", 0), 0u) << outcome.err;
      EXPECT_NE(outcome.err.find("standard input"), std::string::npos) << outcome.err;
      EXPECT_NE(outcome.err.find("'" + std::string(c.unexpected) + "'"), std::string::npos)
          << outcome.err;
      break;
    case Err::kWriteFailure:
      EXPECT_EQ(outcome.err,
                "ERROR: the help could not be written to standard output: No space left on device\n");
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine, ::testing::Combine(::testing::ValuesIn(kBuilds), ::testing::ValuesIn(kCases)),
    [](const ::testing::TestParamInfo<CommandLine::ParamType>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// Something that must not fail in the test process.
void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("terminal run: ") + what);
}

// Runs `program` without arguments as a person at a shell prompt starts it:
// its standard input is a terminal of which it is the foreground job. The
// person types `typed` (whole lines), then the end-of-file character.
ChildOutcome run_at_terminal(const std::string& program, const std::string& typed) {
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  require(terminal >= 0 && ::grantpt(terminal) == 0 && ::unlockpt(terminal) == 0,
          "pseudo-terminal");
  const std::string terminal_name = ::ptsname(terminal);
  int out_pipe[2], err_pipe[2];
  require(::pipe2(out_pipe, O_CLOEXEC) == 0 && ::pipe2(err_pipe, O_CLOEXEC) == 0, "pipe");

  const pid_t pid = ::fork();
  require(pid >= 0, "fork");
  if (pid == 0) {
    // A new session whose controlling terminal is this one: the session
    // leader's group is the terminal's foreground group.
    if (::setsid() < 0) _exit(125);
    const int fd = ::open(terminal_name.c_str(), O_RDWR);
    if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) < 0) _exit(125);
    if (::dup2(fd, 0) < 0 || ::dup2(out_pipe[1], 1) < 0 || ::dup2(err_pipe[1], 2) < 0) _exit(125);
    ::close(fd);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // The terminal keeps what is typed until the program reads it.
  const std::string keys = typed + "\x04";
  require(::write(terminal, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size()),
          "typing");

  ChildOutcome outcome;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  for (int open_count = 2; open_count > 0;) {
    if (::poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  ::close(terminal);
  outcome.exited = WIFEXITED(raw);
  outcome.status = outcome.exited ? WEXITSTATUS(raw) : -1;
  outcome.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  return outcome;
}

class AtTheTerminal : public ::testing::TestWithParam<Build> {};

// One line of hint, then the deck typed at the terminal gives the report,
// standard error and status it gives from a file.
TEST_P(AtTheTerminal, OneHintLineThenTheDeckIsReadAsFromAFile) {
  const fs::path deck_case = fs::path(SYNTHOSEIS_TEST_DATA_DIR) / "decks" / "stop-invalid-envelope-type";
  const ChildOutcome outcome = run_at_terminal(GetParam().program, read_file(deck_case / "input.deck"));
  ASSERT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
  EXPECT_EQ(outcome.status, 0);
  const std::string report = read_file(deck_case / "report.txt");
  EXPECT_TRUE(outcome.out == report) << first_difference(report, outcome.out);

  const std::string stop_line = read_file(deck_case / "stderr.txt");
  const std::size_t hint_end = outcome.err.find('\n');
  ASSERT_NE(hint_end, std::string::npos) << outcome.err;
  const std::string hint = outcome.err.substr(0, hint_end + 1);
  EXPECT_EQ(hint.rfind("synthoseis: ", 0), 0u) << hint;
  EXPECT_NE(hint.find("terminal"), std::string::npos) << hint;
  EXPECT_EQ(outcome.err.substr(hint_end + 1), stop_line);
}

INSTANTIATE_TEST_SUITE_P(Builds, AtTheTerminal, ::testing::ValuesIn(kBuilds),
                         [](const ::testing::TestParamInfo<Build>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
