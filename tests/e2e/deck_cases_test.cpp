// End-to-end cases: every folder under tests/decks holds a deck
// (input.deck), a one-line statement of what the case requires
// (requirement), and the expected outcome of running the program on it:
// the exact standard output (report.txt, or report.head when only the
// beginning of a long report is pinned), the exact standard error
// (stderr.txt, empty when absent) and the exit status (status, 0 when
// absent). Every case runs against both builds of the program: the
// program itself and its reference build, whose response spectrum is the
// plain scalar routine; both must meet the same expectations to the byte,
// whatever the thread setting (SYNTHOSEIS_THREADS unset, 1 or 2) and with
// a CPU-bound process competing for the processors, which makes the
// workers of the response spectrum late or absent.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kCasesDir = fs::path(SYNTHOSEIS_TEST_DATA_DIR) / "decks";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool has_file(const fs::path& path) { return fs::exists(path); }

struct RunOutcome {
  std::string out, err;
  int status = -1;
};

// The two builds of the program every case runs against.
struct Build {
  const char* name;
  const char* program;
};
const Build kBuilds[] = {{"fast", SYNTHOSEIS_PROGRAM},
                         {"reference", SYNTHOSEIS_REFERENCE_PROGRAM}};
void PrintTo(const Build& build, std::ostream* os) { *os << build.name; }

// How a case is run: the thread setting in the environment (none: the
// variable is removed) and whether a CPU-bound process runs beside it.
struct Setting {
  const char* name;
  const char* threads;
  bool busy;
};
const Setting kSettings[] = {{"default", nullptr, false},
                             {"threads1", "1", false},
                             {"threads2", "2", false},
                             {"threads2_busy", "2", true}};
void PrintTo(const Setting& setting, std::ostream* os) { *os << setting.name; }

// A process that only burns CPU while it lives.
class CpuHog {
 public:
  CpuHog() {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::alarm(900);
      volatile unsigned long spin = 0;
      while (true) spin = spin + 1;
    }
  }
  ~CpuHog() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  CpuHog(const CpuHog&) = delete;
  CpuHog& operator=(const CpuHog&) = delete;

 private:
  pid_t pid_ = -1;
};

RunOutcome run_program(const char* program, const fs::path& deck, const Setting& setting) {
  const fs::path scratch = fs::temp_directory_path() /
                           ("synthoseis-e2e-" + std::to_string(::getpid()) + "-" +
                            deck.parent_path().filename().string());
  fs::create_directories(scratch);
  const fs::path out = scratch / "out", err = scratch / "err";
  const std::string environment =
      setting.threads == nullptr ? std::string("env -u SYNTHOSEIS_THREADS ")
                                 : std::string("env SYNTHOSEIS_THREADS=") + setting.threads + " ";
  const std::string command = environment + "'" + program + "' < '" + deck.string() +
                              "' > '" + out.string() + "' 2> '" + err.string() + "'";
  std::optional<CpuHog> hog;
  if (setting.busy) hog.emplace();
  const int raw = std::system(command.c_str());
  hog.reset();
  RunOutcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = read_file(out);
  outcome.err = read_file(err);
  fs::remove_all(scratch);
  return outcome;
}

// The first line where two texts differ, for a readable failure.
std::string first_difference(const std::string& expected, const std::string& actual) {
  std::istringstream e(expected), a(actual);
  std::string le, la;
  for (int line = 1;; ++line) {
    const bool more_e = static_cast<bool>(std::getline(e, le));
    const bool more_a = static_cast<bool>(std::getline(a, la));
    if (!more_e && !more_a) return "texts differ only in their final line end";
    if (!more_e || !more_a || le != la) {
      return "line " + std::to_string(line) + "\n  expected: [" + (more_e ? le : "<end>") +
             "]\n  actual:   [" + (more_a ? la : "<end>") + "]";
    }
  }
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  if (!fs::exists(kCasesDir)) return names;
  for (const auto& entry : fs::directory_iterator(kCasesDir)) {
    if (entry.is_directory() && fs::exists(entry.path() / "input.deck")) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

class DeckCase : public ::testing::TestWithParam<std::tuple<std::string, Build, Setting>> {};

TEST_P(DeckCase, ReportStandardErrorAndStatusAreExact) {
  const auto& [name, build, setting] = GetParam();
  const fs::path dir = kCasesDir / name;
  ASSERT_TRUE(has_file(dir / "requirement")) << "every case states what it requires";
  const RunOutcome outcome = run_program(build.program, dir / "input.deck", setting);

  const int expected_status =
      has_file(dir / "status") ? std::stoi(read_file(dir / "status")) : 0;
  EXPECT_EQ(outcome.status, expected_status);

  if (has_file(dir / "report.txt")) {
    const std::string expected = read_file(dir / "report.txt");
    EXPECT_TRUE(outcome.out == expected) << first_difference(expected, outcome.out);
  } else {
    ASSERT_TRUE(has_file(dir / "report.head")) << "a case pins its report or its beginning";
    const std::string head = read_file(dir / "report.head");
    const std::string actual_head = outcome.out.substr(0, head.size());
    EXPECT_TRUE(actual_head == head) << first_difference(head, actual_head);
  }

  const std::string expected_err = has_file(dir / "stderr.txt") ? read_file(dir / "stderr.txt") : "";
  EXPECT_EQ(outcome.err, expected_err);
}

INSTANTIATE_TEST_SUITE_P(Decks, DeckCase,
                         ::testing::Combine(::testing::ValuesIn(case_names()),
                                            ::testing::ValuesIn(kBuilds),
                                            ::testing::ValuesIn(kSettings)),
                         [](const ::testing::TestParamInfo<std::tuple<std::string, Build, Setting>>&
                                info) {
                           std::string name = std::get<0>(info.param);
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return name + "_" + std::get<1>(info.param).name + "_" +
                                  std::get<2>(info.param).name;
                         });

}  // namespace
