// End-to-end cases: every folder under tests/decks holds a deck
// (input.deck), a one-line statement of what the case requires
// (requirement), and the expected outcome of running the program on it:
// the exact standard output (report.txt, or report.head when only the
// beginning of a long report is pinned), the exact standard error
// (stderr.txt, empty when absent) and the exit status (status, 0 when
// absent). Every case runs against both builds of the program: the
// program itself and its reference build, whose response spectrum is the
// plain scalar routine; both must meet the same expectations to the byte,
// whatever the thread setting (SYNTHOSEIS_THREADS unset, 1, 2, 4 or 15),
// pinned to one processor, and with a CPU-bound process competing for the
// processors, which makes the workers late or absent. (tools/
// check_thread_counts.sh runs every case at more thread counts.)
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "support/deck_cases.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;
using synthoseis::testing_support::ChildOutcome;
using synthoseis::testing_support::CpuHog;
using synthoseis::testing_support::first_difference;
using synthoseis::testing_support::read_file;
using synthoseis::testing_support::run_on_deck_file;

const fs::path kCasesDir = fs::path(SYNTHOSEIS_TEST_DATA_DIR) / "decks";

bool has_file(const fs::path& path) { return fs::exists(path); }

// The two builds of the program every case runs against.
struct Build {
  const char* name;
  const char* program;
};
const Build kBuilds[] = {{"fast", SYNTHOSEIS_PROGRAM},
                         {"reference", SYNTHOSEIS_REFERENCE_PROGRAM}};
void PrintTo(const Build& build, std::ostream* os) { *os << build.name; }

// How a case is run: the thread setting in the environment (none: the
// variable is removed), whether a CPU-bound process runs beside it, and
// whether it is pinned to one processor (with its own choice of threads).
struct Setting {
  const char* name;
  const char* threads;
  bool busy;
  bool one_processor = false;
};
const Setting kSettings[] = {{"default", nullptr, false},
                             {"threads1", "1", false},
                             {"threads2", "2", false},
                             {"threads4", "4", false},
                             {"threads15", "15", false},
                             {"threads2_busy", "2", true},
                             {"one_processor", nullptr, false, true}};
void PrintTo(const Setting& setting, std::ostream* os) { *os << setting.name; }

using CaseParam = std::tuple<std::string, Build, Setting>;
class DeckCase : public ::testing::TestWithParam<CaseParam> {};

TEST_P(DeckCase, ReportStandardErrorAndStatusAreExact) {
  const auto& [name, build, setting] = GetParam();
  const fs::path dir = kCasesDir / name;
  ASSERT_TRUE(has_file(dir / "requirement")) << "every case states what it requires";
  const std::string threads = setting.threads == nullptr
                                  ? std::string("SYNTHOSEIS_THREADS")
                                  : std::string("SYNTHOSEIS_THREADS=") + setting.threads;
  std::optional<CpuHog> hog;
  if (setting.busy) hog.emplace();
  const ChildOutcome outcome =
      run_on_deck_file(build.program, dir / "input.deck", {threads}, setting.one_processor);
  hog.reset();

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
                         ::testing::Combine(::testing::ValuesIn(synthoseis::testing_support::deck_case_names()),
                                            ::testing::ValuesIn(kBuilds),
                                            ::testing::ValuesIn(kSettings)),
                         [](const ::testing::TestParamInfo<CaseParam>& info) {
                           return synthoseis::testing_support::test_name_of(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param).name + "_" +
                                  std::get<2>(info.param).name;
                         });

}  // namespace
