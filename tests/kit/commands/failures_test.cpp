// The companion never reports a failure as success and never aborts: odd
// inputs (a folder, a file too large to be a deck or report, a file that
// cannot be read), standard output that cannot take the result, and a
// report made from another deck each end in one line naming the cause and
// the file, with the exit status of their kind, and leave no file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>


#include "kit/kit_runs.h"

namespace {

using namespace kit_test;

struct FailureCase {
  const char* name;
  std::string command;  // DECK, REPORT, SCRATCH are replaced
  int status;
  std::string message;  // part of the one line on standard error
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class CompanionFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CompanionFailure, EndsInOneLineWithTheStatusOfItsKind) {
  const FailureCase& c = GetParam();
  Scratch scratch(c.name);
  write_file(scratch / "site.deck", SmallDeck().text());
  ASSERT_EQ(run_synthoseis(scratch / "site.deck", scratch / "site.txt", scratch).status, 0);
  fs::create_directories(scratch / "folder");
  // A file larger than the companion reads, without using the disk.
  { std::ofstream(scratch / "huge.deck"); }
  fs::resize_file(scratch / "huge.deck", (256ull << 20) + 1);
  std::string command = c.command;
  for (const auto& [word, value] : {std::pair<std::string, std::string>{"DECK", (scratch / "site.deck").string()},
                                    {"REPORT", (scratch / "site.txt").string()},
                                    {"SCRATCH", scratch.path().string()}}) {
    for (std::size_t at = command.find(word); at != std::string::npos; at = command.find(word, at + value.size())) {
      command.replace(at, word.size(), value);
    }
  }
  // Standard output goes where the case sends it, else to a file.
  const bool redirected = command.find("> /dev/full") != std::string::npos || command.find(">&-") != std::string::npos;
  const Outcome outcome = run(std::string("'") + SYNTHOSEIS_KIT_PROGRAM + "' " + command +
                                  (redirected ? "" : " > '" + (scratch / "out.txt").string() + "'"),
                              scratch);
  EXPECT_EQ(outcome.status, c.status) << outcome.err;
  EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_FALSE(fs::exists(scratch / "out.html"));
  if (fs::exists(scratch / "x")) {
    EXPECT_TRUE(fs::is_empty(scratch / "x"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompanionFailure,
    ::testing::Values(
        FailureCase{"folder_as_deck", "explain SCRATCH/folder", 2, "/folder is a folder, not a file"},
        FailureCase{"folder_as_report", "page DECK SCRATCH/folder -o SCRATCH/out.html", 2, "folder is a folder, not a file"},
        FailureCase{"folder_without_a_run", "export SCRATCH/folder --to SCRATCH/x", 2, "is a folder without a run.json"},
        FailureCase{"deck_over_the_size_limit", "explain SCRATCH/huge.deck", 2, "more than the 256 MiB the companion reads"},
        FailureCase{"report_over_the_size_limit", "page DECK SCRATCH/huge.deck -o SCRATCH/out.html", 2,
                    "more than the 256 MiB"},
        // Reading a process's memory at its start fails (EIO), even for root.
        FailureCase{"unreadable_file", "explain /proc/self/mem", 2, "cannot read /proc/self/mem: Input/output error"},
        FailureCase{"explain_to_a_full_device", "explain DECK > /dev/full", 1,
                    "cannot write to standard output: No space left on device"},
        FailureCase{"spectra_to_a_full_device", "spectra DECK REPORT > /dev/full", 1,
                    "cannot write to standard output: No space left on device"},
        FailureCase{"export_listing_to_a_full_device", "export DECK REPORT --to SCRATCH/y > /dev/full", 1,
                    "cannot write to standard output"},
        FailureCase{"explain_to_a_closed_output", "explain DECK >&-", 1, "cannot write to standard output: Bad file descriptor"},
        FailureCase{"arguments_swapped", "export REPORT DECK --to SCRATCH/x", 2, "the arguments look swapped"},
        FailureCase{"report_without_its_deck", "page REPORT -o SCRATCH/out.html", 2, "is a report, not a deck"},
        FailureCase{"unknown_command", "expalin DECK", 2, "unknown command \"expalin\"; did you mean \"explain\"?"},
        FailureCase{"unknown_suite_command", "suite chek SCRATCH", 2, "did you mean \"check\"?"}),
    [](const auto& info) { return std::string(info.param.name); });

// A report is accepted only with the deck it was made from: every value its
// echo shows must be the deck's, and the first that is not is named.
struct PairingCase {
  const char* name;
  std::function<void(SmallDeck&)> change;  // the deck the report was made from
  std::string message;
};
void PrintTo(const PairingCase& c, std::ostream* os) { *os << c.name; }

class ReportPairing : public ::testing::TestWithParam<PairingCase> {};

TEST_P(ReportPairing, AReportOfAnotherDeckIsRefusedNamingTheValue) {
  const PairingCase& c = GetParam();
  Scratch scratch(c.name);
  write_file(scratch / "site.deck", SmallDeck().text());
  SmallDeck other;
  c.change(other);
  write_file(scratch / "other.deck", other.text());
  ASSERT_EQ(run_synthoseis(scratch / "other.deck", scratch / "other.txt", scratch).status, 0);
  for (const char* command : {"export", "page", "spectra"}) {
    const std::string tail = std::string(command) == "export" ? " --to '" + (scratch / "x").string() + "'"
                             : std::string(command) == "page" ? " -o '" + (scratch / "out.html").string() + "'"
                                                              : "";
    const Outcome outcome = kit(std::string(command) + " '" + (scratch / "site.deck").string() + "' '" +
                                    (scratch / "other.txt").string() + "'" + tail,
                                scratch);
    EXPECT_EQ(outcome.status, 2) << command;
    EXPECT_NE(outcome.err.find("the report belongs to another deck: " + c.message), std::string::npos)
        << command << ": " << outcome.err;
    EXPECT_EQ(outcome.out, "") << command;
    EXPECT_FALSE(fs::exists(scratch / "x")) << command;
    EXPECT_FALSE(fs::exists(scratch / "out.html")) << command;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportPairing,
    ::testing::Values(
        PairingCase{"gravity", [](SmallDeck& d) { d.gravity = "9.80665"; },
                    "GRAVITATIONAL ACCELERATION - FOR ARIAS_I is 9.8066 [m/s2] in the report, 9.8100 [m/s2] in the deck"},
        PairingCase{"unit", [](SmallDeck& d) { d.unit = "cm"; }, "TARGET PEAK GROUND ACCELERATION (PGA) is 3.0000 [cm/s2]"},
        PairingCase{"time_step", [](SmallDeck& d) { d.dt = "0.005"; },
                    "TIME INCREMENT FOR SIGNAL is 0.0050 [s] in the report, 0.0100 [s] in the deck"},
        PairingCase{"damping", [](SmallDeck& d) { d.damping = "0.02"; }, "its damping ratios are DAMP1=0.02 in the report, DAMP1=0.05 in the deck"},
        PairingCase{"pga", [](SmallDeck& d) { d.pga = "2.5"; },
                    "TARGET PEAK GROUND ACCELERATION (PGA) is 2.5000 [m/s2] in the report, 3.0000 [m/s2] in the deck"},
        PairingCase{"title", [](SmallDeck& d) { d.title = "ELSEWHERE"; }, "its title is \"ELSEWHERE\""}),
    [](const auto& info) { return std::string(info.param.name); });

// A gravity or time step that is not a number runs through the program to
// a report, but no motion in g or on a time axis can be made of it.
TEST(ExportRefusal, NotANumberInAValueTheFilesDependOnIsRefused) {
  struct Case {
    std::string gravity, dt, message;
  } cases[] = {{"NaN", "0.01", "gravity GRAV_ACCEL is not a positive number (NaN)"},
               {"Inf", "0.01", "gravity GRAV_ACCEL is not a positive number (Inf)"},
               {"-9.81", "0.01", "gravity GRAV_ACCEL is not a positive number (-9.81)"}};
  for (const Case& c : cases) {
    Scratch scratch("nan-gravity");
    SmallDeck deck;
    deck.gravity = c.gravity;
    deck.dt = c.dt;
    write_file(scratch / "site.deck", deck.text());
    ASSERT_EQ(run_synthoseis(scratch / "site.deck", scratch / "site.txt", scratch).status, 0);
    // In process: the deck's value is named. From the report: the report
    // already shows a value that is not a number, or the deck's is named.
    const Outcome here = kit("export '" + (scratch / "site.deck").string() + "' --to '" + (scratch / "x").string() + "'", scratch);
    EXPECT_EQ(here.status, 2) << c.gravity;
    EXPECT_NE(here.err.find(c.message), std::string::npos) << here.err;
    const Outcome read_back = kit("export '" + (scratch / "site.deck").string() + "' '" + (scratch / "site.txt").string() +
                                      "' --to '" + (scratch / "x").string() + "'",
                                  scratch);
    EXPECT_EQ(read_back.status, 2) << c.gravity;
    EXPECT_TRUE(read_back.err.find(c.message) != std::string::npos ||
                read_back.err.find("holds a value that is not a number") != std::string::npos)
        << read_back.err;
    EXPECT_FALSE(fs::exists(scratch / "x"));
  }
}

}  // namespace
