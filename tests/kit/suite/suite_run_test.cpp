// Suites run on this machine: member decks and their seeds, the members'
// files, resuming, stopping members, interruption and shared best seeds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "kit/run/library_calls.h"
#include "kit/run/report_reader.h"
#include "kit/suite/suite_folder.h"
#include "kit/suite/suite_run.h"
#include "suite_support.h"

namespace {

using namespace synthoseis::kit;
using namespace kit_test;

// One way of writing the counts line, set as the deck's `seed_line`. The seed is the first value
// on the line: 12345 where it is spelled out, left empty in the null case.
struct SeedLineCase {
  const char* what;
  std::string seed_line;  // the counts line as written in the deck
  // True asks for a deck equal byte for byte apart from the seed's digits. False asks only that
  // the text before and after the counts line survives, because the line itself may be rewritten.
  bool line_kept;         // only the seed's token changes
};

// Each deck is read once as written and once per seed after `member_deck_text`. Comparing the two
// readings shows that a rewritten counts line still gives the same counts, damping ratios and
// target spectrum.
TEST(SuiteMemberDecks, EachMemberDeckReadsItsSeedAndEverythingElseAsWritten) {
  const SeedLineCase cases[] = {
      {"plain", "12345 1 1 1 11 3", true},
      {"blanks and tab before the seed", "  \t12345 1 1 1 11 3  trailing words", true},
      {"commas", "12345,1,1,1,11,3", true},
      {"a repeat count on the seed", "1*12345 1 1 1 11 3", false},
      {"a null seed", ",1,1,1,11,3", false},
      {"the counts over two lines", "12345 1 1\n1 11 3", false},
  };
  for (const SeedLineCase& c : cases) {
    SCOPED_TRACE(c.what);
    SuiteDeck deck;
    deck.seed_line = c.seed_line;
    const std::string original = deck.text();
    const PreparedDeck before = prepare_deck(original);
    // The original must be readable by itself; otherwise the comparisons below would have nothing
    // valid to compare with.
    ASSERT_EQ(before.status, PreparedDeck::Status::ready) << before.message;
    // The seeds differ from 12345 in length and sign: one digit, three digits, the ten digits of
    // the largest 32-bit seed, and a negative one. A replacement that assumed equal width would
    // show here.
    for (std::int32_t seed : {1, 777, 2147483647, -5}) {
      const std::string member = member_deck_text(original, seed);
      const PreparedDeck after = prepare_deck(member);
      ASSERT_EQ(after.status, PreparedDeck::Status::ready) << after.message;
      EXPECT_EQ(after.deck.RANDOM_SEED, seed);
      EXPECT_EQ(after.deck.N_DAMP_RATIOS, before.deck.N_DAMP_RATIOS);
      EXPECT_EQ(after.deck.N_ITER_MATCH, before.deck.N_ITER_MATCH);
      EXPECT_EQ(after.deck.N_MOTIONS, before.deck.N_MOTIONS);
      EXPECT_EQ(after.deck.N_PERIODS_SPECT, before.deck.N_PERIODS_SPECT);
      EXPECT_EQ(after.deck.N_PTS_TARGET_SPECT, before.deck.N_PTS_TARGET_SPECT);
      EXPECT_EQ(after.deck.DAMP_RATIOS, before.deck.DAMP_RATIOS);
      EXPECT_EQ(after.target_sv, before.target_sv);
      // Every line but the counts line is the deck's own.
      const auto counts = original.find(c.seed_line);
      EXPECT_EQ(member.substr(0, counts), original.substr(0, counts));
      // The tail is compared from the end of the text because a new seed moves everything after
      // it. With seed 1 the plain line shrinks from 16 to 12 characters, so equal offsets would
      // compare different text.
      const std::string tail = original.substr(counts + c.seed_line.size());
      EXPECT_EQ(member.substr(member.size() - tail.size()), tail);
      if (c.line_kept) {
        std::string expected = original;
        // The first 12345 in the whole deck is taken as the seed, so nothing before the counts
        // line may contain those digits.
        const auto token = expected.find("12345");
        expected.replace(token, 5, std::to_string(seed));
        EXPECT_EQ(member, expected);
      }
    }
  }
}

// The repeat count on the seed is one of the forms whose line is not kept, so the counts line here
// is written anew and must be given the deck's own line ending.
TEST(SuiteMemberDecks, LineEndingsOfACarriageReturnDeckAreKept) {
  SuiteDeck deck;
  deck.seed_line = "1*12345 1 1 1 11 3";
  std::string crlf;
  // Turns each newline into a carriage return and newline, which leaves the deck's words
  // untouched.
  for (char c : deck.text()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string member = member_deck_text(crlf, 42);
  // The search includes the line endings on both sides, so a rewritten line closed by a bare
  // newline would not match.
  EXPECT_NE(member.find("\r\n42 1 1 1 11 3\r\n"), std::string::npos);
  EXPECT_EQ(prepare_deck(member).deck.RANDOM_SEED, 42);
}

// The last seed of a range is base + members - 1. From 2147483645, three members end at 2147483647
// and fit, while four would need 2147483648. A range is also refused when it touches 0 or has no
// members.
TEST(SuiteSeeds, RangesInsideThe32BitSeedsWithoutZeroAreAccepted) {
  struct Case {
    // 64 bits wide, so that a base just outside the 32-bit seeds, such as -2147483649, can be
    // handed over and refused instead of wrapping round.
    std::int64_t base, members;
    bool accepted;
  } cases[] = {
      {1, 1, true},
      {2147483645, 3, true},    // ends at the largest 32-bit seed
      {2147483645, 4, false},   // one past it
      {2147483647, 1, true},
      {-2147483648LL, 1, true},  // the smallest 32-bit seed
      {-2147483649LL, 1, false},
      {-3, 3, true},             // -3 .. -1
      {-3, 4, false},            // reaches 0
      {0, 1, false},
      {-1, 2, false},
      {5, 0, false},
  };
  for (const auto& c : cases) {
    // An empty reason means the range is accepted; any other text is the refusal, printed when a
    // case fails.
    const std::string reason = seed_range_refusal(c.base, c.members);
    EXPECT_EQ(reason.empty(), c.accepted) << c.base << " + " << c.members << ": " << reason;
  }
}

// The cores are dealt out in equal whole shares. Four cores for two jobs give two each; four cores
// for three jobs give one each and leave core 3 unassigned. With more jobs than cores the third of
// three jobs starts again at core 0.
TEST(SuiteJobs, MembersRunSideBySideGetCoresOfTheirOwn) {
  struct Case {
    int jobs;
    std::vector<int> cores;
    // One list of core numbers for each job. The numbers come from `cores` and are not counted
    // from 0, which the case with cores 4 and 6 shows.
    std::vector<std::vector<int>> slots;
  } cases[] = {
      {1, {0, 1}, {{}}},                    // one member: every core, the program's choice
      {2, {0, 1}, {{0}, {1}}},
      {3, {0, 1}, {{0}, {1}, {0}}},         // more members than cores: round the machine
      {2, {0, 1, 2, 3}, {{0, 1}, {2, 3}}},
      {3, {0, 1, 2, 3}, {{0}, {1}, {2}}},
      {2, {4, 6}, {{4}, {6}}},              // only the cores this process may use
  };
  for (const auto& c : cases) {
    const JobPlan plan = job_plan(c.jobs, c.cores);
    EXPECT_EQ(plan.jobs, c.jobs);
    EXPECT_EQ(plan.slot_cores, c.slots) << c.jobs << " jobs on " << c.cores.size() << " cores";
  }
  // With no job count given, two usable cores lead to two jobs of one core each.
  const JobPlan automatic = default_job_plan({0, 1});
  EXPECT_EQ(automatic.jobs, 2);
  EXPECT_EQ(automatic.slot_cores, (std::vector<std::vector<int>>{{0}, {1}}));
}

// A suite folder of the small deck in a scratch folder.
class SuiteRun : public ::testing::Test {
 protected:
  // The scratch folder is named after the running test, which keeps the tests' files apart.
  // GoogleTest sets the current test before it constructs the fixture, so the name is already
  // available here.
  SuiteRun() : scratch_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

  // Returns the path for use on the command line. A second call with the same name writes to the
  // same path, so a test that needs two decks side by side passes a name of its own.
  fs::path write_deck(const SuiteDeck& deck, const std::string& name = "suite.deck") {
    write_file(scratch_ / name, deck.text());
    return scratch_ / name;
  }
  // Runs the real program with `--out` fixed to `suite()`. Repeated calls within one test
  // therefore meet the folder left by the earlier call, which is how the tests resume a suite.
  Outcome suite_run(const fs::path& deck, const std::string& extra) {
    return kit("suite run '" + deck.string() + "' --out '" + (scratch_ / "suite").string() + "' " + extra, scratch_);
  }
  // Only builds the path and creates nothing, so tests can check that a refused command left no
  // folder behind.
  fs::path suite() const { return scratch_ / "suite"; }

  Scratch scratch_;
};

// Identifies the file itself and not its contents. A report that was run again would have the same
// bytes, so comparing contents could not show that a finished member was left alone.
ino_t inode(const fs::path& path) {
  // Zeroed first, so that the result is 0 and not an arbitrary value if `stat` fails.
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_ino;
}

// The expected files are not stored with the test: each member's deck is run again directly
// through the program, and the suite's files must match that run byte for byte.
TEST_F(SuiteRun, EveryMemberKeepsItsDeckReportStandardErrorStatusAndExports) {
  const fs::path deck = write_deck(SuiteDeck{});
  const Outcome outcome = suite_run(deck, "--members 3 --base-seed 500 --jobs 2");
  // Stops the test on an unexpected status, since everything below reads folders that this run has
  // to have produced.
  ASSERT_EQ(outcome.status, kSuiteDeckRunStatus) << outcome.out << outcome.err;
  // Standard error is not a terminal: no progress; the members' warnings
  // counted.
  EXPECT_EQ(outcome.err, "synthoseis-kit suite run: warning: 3 of 3 motions have warnings (member-0000, member-0001, "
                         "member-0002): see the summary\n");
  EXPECT_NE(outcome.out.find("member-0001  seed 501  1 warning: 1 x WARNING (INTERPOLATE_LOG_LOG): EXTRAPOLATION ATTEMPTED."),
            std::string::npos)
      << outcome.out;
  // A member with warnings still counts as done; the warnings are only reported beside the count.
  EXPECT_NE(outcome.out.find("3 done (3 with warnings), 0 stopped, 0 failed, 0 not run"), std::string::npos) << outcome.out;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const fs::path member = member_folder(suite(), i);
    // Member i takes the base seed plus i, so the three decks hold 500, 501 and 502.
    EXPECT_EQ(prepare_deck(read_file(member / "member.deck")).deck.RANDOM_SEED, 500 + i);
    const Outcome direct = run_synthoseis(member / "member.deck", scratch_ / "direct.txt", scratch_);
    EXPECT_EQ(read_file(member / "report.txt"), read_file(scratch_ / "direct.txt"));
    // The program's standard error first, then the companion's warnings.
    const std::string errors = read_file(member / "stderr.txt");
    // `stderr.txt` is split at the length of the direct run's standard error: the first part must
    // equal it, and the rest must be exactly the companion's one warning line.
    EXPECT_EQ(errors.substr(0, direct.err.size()), direct.err);
    EXPECT_EQ(errors.substr(direct.err.size()),
              "synthoseis-kit run: warning: 1 x WARNING (INTERPOLATE_LOG_LOG): EXTRAPOLATION ATTEMPTED.\n");
    EXPECT_NE(read_file(member / "status.json").find("\"outcome\": \"done\""), std::string::npos);
    char stem[32];
    // Four digits with leading zeros, so member 1 gives `member-0001`. The exported files carry
    // this stem inside the member's folder.
    std::snprintf(stem, sizeof stem, "member-%04d", i);
    EXPECT_TRUE(fs::exists(member / (std::string(stem) + ".AT2")));
    EXPECT_TRUE(fs::exists(member / (std::string(stem) + ".json")));
  }
  EXPECT_EQ(read_file(suite() / "suite.deck"), read_file(deck));
  // Nothing temporary is left behind.
  for (const auto& entry : fs::directory_iterator(suite() / "members")) {
    // `rfind` with position 0 tests only the start of the name. A running member's folder begins
    // with a dot, as `running_member` relies on, so one left behind would fail here.
    EXPECT_EQ(entry.path().filename().string().rfind("member-", 0), 0u) << entry.path();
  }
}

// Three members from 2147483646 would end at 2147483648, one past the largest seed, and two from
// -1 would reach 0. Both are refused with status 2 before the suite folder exists.
TEST_F(SuiteRun, RangesLeavingThe32BitSeedsOrHoldingZeroAreRefused) {
  const fs::path deck = write_deck(SuiteDeck{});
  struct Case {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"--members 3 --base-seed 2147483646", "leave the 32-bit seeds"},
      {"--members 2 --base-seed -1", "include 0"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = suite_run(deck, c.arguments);
    EXPECT_EQ(outcome.status, 2) << c.arguments;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(suite())) << c.arguments;
  }
}

// The deck's own seed is 0 and the command gives no other, so no valid range can start there. The
// refusal has to name the option that supplies one.
TEST_F(SuiteRun, ADeckOfSeedZeroNeedsABaseSeed) {
  SuiteDeck zero;
  zero.seed_line = "0 1 1 1 11 3";
  const Outcome outcome = suite_run(write_deck(zero), "--members 2");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("--base-seed"), std::string::npos) << outcome.err;
}

// Member 1 is damaged in a different way each round, and the rerun restores it, so every round
// starts from a complete suite. Members 0 and 2 must keep their files throughout.
TEST_F(SuiteRun, ResumingRunsOnlyTheMemberWhoseReportWasDamaged) {
  struct Damage {
    const char* what;
    void (*apply)(const fs::path& report);
  } damages[] = {
      {"report deleted", [](const fs::path& report) { fs::remove(report); }},
      {"report truncated", [](const fs::path& report) { fs::resize_file(report, fs::file_size(report) / 2); }},
      {"report cut by one byte", [](const fs::path& report) { fs::resize_file(report, fs::file_size(report) - 1); }},
  };
  const fs::path deck = write_deck(SuiteDeck{});
  // The first run uses one job and the repairs use two: the number of jobs may change between runs
  // of the same suite.
  ASSERT_EQ(suite_run(deck, "--members 3 --jobs 1").status, kSuiteDeckRunStatus);
  const std::string intact = read_file(member_folder(suite(), 1) / "report.txt");
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    const ino_t first = inode(member_folder(suite(), 0) / "report.txt");
    const ino_t last = inode(member_folder(suite(), 2) / "report.txt");
    damage.apply(member_folder(suite(), 1) / "report.txt");
    const Outcome outcome = suite_run(deck, "--members 3 --jobs 2");
    ASSERT_EQ(outcome.status, kSuiteDeckRunStatus) << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find("1 run now, 2 already complete"), std::string::npos) << outcome.out;
    EXPECT_EQ(inode(member_folder(suite(), 0) / "report.txt"), first);
    EXPECT_EQ(inode(member_folder(suite(), 2) / "report.txt"), last);
    // The same deck and seed give the same bytes, so the repaired report cannot be told from the
    // one first written.
    EXPECT_EQ(read_file(member_folder(suite(), 1) / "report.txt"), intact);
  }
  // Finished work is not run again.
  const Outcome again = suite_run(deck, "--members 3");
  EXPECT_NE(again.out.find("0 run now, 3 already complete"), std::string::npos) << again.out;
}

// The folder is tied to both its deck and its base seed. Each is changed alone while the other
// stays the same, so each check is seen to refuse by itself with status 2.
TEST_F(SuiteRun, AFolderOfAnotherDeckOrBaseSeedIsRefused) {
  const fs::path deck = write_deck(SuiteDeck{});
  ASSERT_EQ(suite_run(deck, "--members 1 --base-seed 7").status, kSuiteDeckRunStatus);
  EXPECT_EQ(suite_run(deck, "--members 1 --base-seed 8").status, 2);
  SuiteDeck other;
  other.duration = "1.5";
  const Outcome outcome = suite_run(write_deck(other, "other.deck"), "--members 1 --base-seed 7");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("another deck"), std::string::npos) << outcome.err;
}

TEST_F(SuiteRun, AMemberThatStopsIsNamedWithTheProgramsMessage) {
  // A frequency step this small needs more synthesis frequencies than the
  // program holds: every member stops when its grid is built.
  SuiteDeck deck;
  deck.frequency_step = "0.00001";
  const Outcome outcome = suite_run(write_deck(deck), "--members 2 --base-seed 40");
  // The suite itself ran to its end, but stopped members turn its exit status to 1.
  EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
  EXPECT_NE(outcome.out.find("member-0000  seed 40  stopped: MAX_FREQ_PTS EXCEEDED"), std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find("member-0001  seed 41  stopped: MAX_FREQ_PTS EXCEEDED"), std::string::npos);
  EXPECT_NE(outcome.out.find("0 done, 2 stopped"), std::string::npos);
  // A stopped member is complete: a second run does not repeat it.
  const Outcome again = suite_run(write_deck(deck), "--members 2 --base-seed 40");
  // The status reflects the stored results as well as new work: nothing runs this time, and the
  // two stopped members still give 1.
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.out.find("0 run now, 2 already complete"), std::string::npos) << again.out;
}

// Here the deck itself is at fault, with a duration of 0.5 below the program's minimum of 1.0. The
// command is refused with status 2 and the program's message, unlike members that stop one by one
// and give status 1.
TEST_F(SuiteRun, ADeckThatStopsBeforeAnyMotionIsRefusedAsAWhole) {
  SuiteDeck deck;
  deck.duration = "0.5";
  const Outcome outcome = suite_run(write_deck(deck), "--members 2");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("DURATION SIGNAL MUST BE >= 1.0"), std::string::npos) << outcome.err;
}

// The suite is killed without a chance to tidy up. Whatever stands under a member's final name
// afterwards must be complete, and a resumed run must do only the rest.
TEST_F(SuiteRun, AnInterruptedSuiteLeavesNoMemberThatLooksCompleteButIsNot) {
  // Members long enough to be caught running.
  SuiteDeck deck;
  deck.duration = "40.0";
  deck.seed_line = "12345 1 3 1 60 3";
  const fs::path deck_path = write_deck(deck);
  // The child replaces itself with the program directly, with no shell between, so `pid` is the
  // suite's own process and the signal reaches it.
  const pid_t pid = ::fork();
  // `execl` returns only on failure. `_exit` then ends the child at once, so it cannot go on
  // running the tests as a second copy of this process.
  if (pid == 0) {
    const std::string out = (scratch_ / "interrupted.out").string();
    std::freopen(out.c_str(), "w", stdout);
    std::freopen(out.c_str(), "w", stderr);
    ::execl(SYNTHOSEIS_KIT_PROGRAM, SYNTHOSEIS_KIT_PROGRAM, "suite", "run", deck_path.c_str(), "--members", "4",
            "--jobs", "2", "--out", suite().c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Kill the suite as soon as the first member has finished, while others
  // are still being written.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // With two jobs, member 0 or member 1 may finish first, so either folder ends the wait. If
  // neither appears within 120 seconds the loop gives up, and the count of complete members shows
  // it below.
  while (!fs::exists(member_folder(suite(), 0)) && !fs::exists(member_folder(suite(), 1)) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  // Waiting for the killed process makes sure it is gone before its folder is examined.
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the children end with their parent

  const SuiteFolder folder(suite());
  int complete = 0;
  for (int i = 0; i < 4; ++i) {
    // A missing folder is fine, since that member had not finished. One that exists must pass both
    // the suite folder's own check and the report reader's.
    if (fs::exists(member_folder(suite(), i))) {
      EXPECT_TRUE(folder.complete_member(i).has_value()) << i;
      const std::string report = read_file(member_folder(suite(), i) / "report.txt");
      EXPECT_TRUE(read_report(report).complete) << i;
      ++complete;
    }
  }
  EXPECT_GE(complete, 1);
  // All four complete would mean the kill came too late to interrupt anything, and the test would
  // have shown nothing.
  EXPECT_LT(complete, 4);
  const Outcome resumed = suite_run(deck_path, "--members 4 --jobs 2");
  ASSERT_EQ(resumed.status, kSuiteDeckRunStatus) << resumed.out << resumed.err;
  // The resumed run has to make up the difference: with one member complete before the kill, it
  // reports `3 run now`.
  EXPECT_NE(resumed.out.find(std::to_string(4 - complete) + " run now"), std::string::npos) << resumed.out;
  for (const auto& entry : fs::directory_iterator(suite() / "members")) {
    // Temporary folders left by the killed run must also be gone once the suite has been resumed.
    EXPECT_EQ(entry.path().filename().string().rfind("member-", 0), 0u) << entry.path();
  }
}

TEST_F(SuiteRun, MembersThatKeptTheSameBestSeedAreFlagged) {
  // With two motions per run, the member of seed 36632 draws 36633 for its
  // second motion and keeps it; the member of seed 36633 keeps its first.
  // Both hand the same motion to Phase 2.
  SuiteDeck deck;
  // The fourth value is the number of motions, raised here from 1 to 2 so that a member can move
  // on to a second seed.
  deck.seed_line = "12345 1 1 2 11 3";
  const Outcome outcome = suite_run(write_deck(deck), "--members 3 --base-seed 36632");
  // Every member runs, yet the status is 1, because two members with the same motion are not
  // independent results.
  EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
  EXPECT_NE(outcome.out.find("member-0000 and member-0001 kept the same Phase 1 best seed 36633"), std::string::npos)
      << outcome.out;
  // The third member, seed 36634, shares its best seed with neither of the others and must not be
  // flagged along with them.
  EXPECT_EQ(outcome.out.find("member-0002 kept"), std::string::npos) << outcome.out;
  const Report first = read_report(read_file(member_folder(suite(), 0) / "report.txt"));
  const Report second = read_report(read_file(member_folder(suite(), 1) / "report.txt"));
  // Two empty histories would compare as equal, so the loop below needs at least one point to
  // prove anything.
  ASSERT_FALSE(first.history.empty());
  ASSERT_EQ(first.history.size(), second.history.size());
  for (std::size_t i = 0; i < first.history.size(); ++i) {
    // Compared exactly, without a tolerance, because both members should hold the same motion. The
    // assertion ends the test at the first difference instead of reporting every later point.
    ASSERT_EQ(first.history[i].acceleration, second.history[i].acceleration) << i;
  }
}

// A member run alone through `suite member` must give the same report as within the whole suite,
// and a second call must find it complete and leave it untouched.
TEST_F(SuiteRun, OneMemberAtATimeIsIdempotent) {
  const fs::path deck = write_deck(SuiteDeck{});
  ASSERT_EQ(suite_run(deck, "--members 3 --base-seed 900 --jobs 1").status, kSuiteDeckRunStatus);
  const std::string all_at_once = read_file(member_folder(suite(), 2) / "report.txt");
  fs::remove_all(member_folder(suite(), 2));

  // Neither deck nor base seed is passed: the command takes both from the suite folder, and so
  // arrives at seed 900 + 2 = 902.
  const std::string member = "suite member '" + suite().string() + "' --index 2";
  const Outcome first = kit(member, scratch_);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "member-0002  seed 902  done\n");
  EXPECT_EQ(read_file(member_folder(suite(), 2) / "report.txt"), all_at_once);
  const ino_t written = inode(member_folder(suite(), 2) / "report.txt");
  const Outcome second = kit(member, scratch_);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, "member-0002  seed 902  done  (already complete)\n");
  EXPECT_EQ(inode(member_folder(suite(), 2) / "report.txt"), written);

  // The suite has members 0 to 2, so 3 is one past the end and is refused against the suite, while
  // -1 is refused as a value of the option.
  for (const auto& [index, message] : {std::pair{"3", "is not a member"}, std::pair{"-1", "--index must be"}}) {
    const Outcome outside = kit("suite member '" + suite().string() + "' --index " + index, scratch_);
    EXPECT_EQ(outside.status, 2) << index;
    EXPECT_NE(outside.err.find(message), std::string::npos) << outside.err;
  }
  EXPECT_EQ(kit("suite member '" + (scratch_ / "nothing").string() + "' --index 0", scratch_).status, 2);
}

// The process of a running member of the suite in `suite`: the
// companion's `run` on the member's temporary folder there (other tests'
// suites have members of the same names).
pid_t running_member(const fs::path& suite, const std::string& member) {
  // On Linux each process has a folder in `/proc` named by its number; the names with other
  // characters are skipped.
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // Any process may end while its command line is read: it is no member.
    std::string line;
    try {
      std::ifstream in(entry.path() / "cmdline", std::ios::binary);
      // These iterators read the stream's buffer directly, so a read error can arrive as an
      // exception and not as a stream state, hence the `try`. A file that could not be opened just
      // gives an empty line.
      line.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
      continue;
    }
    // The arguments in `cmdline` end in a zero byte, which is added as a character because a
    // string literal would be cut there. The suite's own process also has `run` among its
    // arguments, so the member's temporary folder is what tells the two apart.
    if (line.find(std::string("run") + '\0') != std::string::npos &&
        line.find((suite / "members" / ("." + member + ".partial.")).string()) != std::string::npos) {
      return static_cast<pid_t>(std::stol(name));
    }
  }
  // No such process at this moment. The caller asks again until its deadline, since the member may
  // not have started yet.
  return -1;
}

// A member killed while it runs (the out-of-memory killer, scancel, a lost
// node) is failed, named with its cause, never counted, and run again by a
// resumed suite: the suite ends as if nothing had happened.
TEST_F(SuiteRun, AMemberKilledMidRunIsFailedNamedAndRunAgain) {
  SuiteDeck deck;
  // A longer motion keeps the member running long enough for the polling below, every 5
  // milliseconds, to catch it.
  deck.duration = "20.0";
  deck.seed_line = "12345 1 2 1 40 3";
  const fs::path deck_path = write_deck(deck);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const std::string out = (scratch_ / "killed.out").string();
    std::freopen(out.c_str(), "w", stdout);
    // Standard error goes to a file of its own, so the summary read later from `killed.out` is
    // free of progress and warnings.
    std::freopen((scratch_ / "killed.err").c_str(), "w", stderr);
    ::execl(SYNTHOSEIS_KIT_PROGRAM, SYNTHOSEIS_KIT_PROGRAM, "suite", "run", deck_path.c_str(), "--members", "3",
            "--jobs", "1", "--base-seed", "70", "--out", suite().c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  pid_t member = -1;
  while ((member = running_member(suite(), "member-0001")) < 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // This has to come before the kill: `running_member` returns -1 when it finds nothing, and
  // `kill` with -1 signals every process this user may signal.
  ASSERT_GT(member, 0) << "member-0001 never seen running";
  ::kill(member, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The suite must have ended by itself, not by a signal; only then does `WEXITSTATUS` have a
  // meaning.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string summary = read_file(scratch_ / "killed.out");
  EXPECT_NE(summary.find("member-0001  seed 71  failed: ended by signal 9"), std::string::npos) << summary;
  // Two done and none left out shows that the suite went on to member 2 after member 1 was killed,
  // even with a single job.
  EXPECT_NE(summary.find("2 done (2 with warnings), 0 stopped, 1 failed, 0 not run"), std::string::npos) << summary;
  EXPECT_FALSE(SuiteFolder(suite()).complete_member(1).has_value());
  const Outcome check = kit("suite check '" + suite().string() + "' --rule mean", scratch_);
  // The check gives no verdict on an incomplete suite: it ends with status 2 and names the missing
  // member with its cause.
  EXPECT_EQ(check.status, 2);
  EXPECT_NE(check.err.find("member-0001 (failed: ended by signal 9"), std::string::npos) << check.err;

  // A finished report cut short afterwards is not complete either.
  const fs::path cut = member_folder(suite(), 2) / "report.txt";
  fs::resize_file(cut, fs::file_size(cut) - 100);

  const Outcome resumed = suite_run(deck_path, "--members 3 --jobs 1 --base-seed 70");
  ASSERT_EQ(resumed.status, kSuiteDeckRunStatus) << resumed.out << resumed.err;
  // The two are member 1, which was killed, and member 2, whose report was just cut. Only member 0
  // is kept.
  EXPECT_NE(resumed.out.find("2 run now, 1 already complete"), std::string::npos) << resumed.out;

  // The same suite, undisturbed, elsewhere: every report the same bytes.
  const Outcome undisturbed = kit("suite run '" + deck_path.string() + "' --members 3 --jobs 2 --base-seed 70 --out '" +
                                      (scratch_ / "undisturbed").string() + "'",
                                  scratch_);
  ASSERT_EQ(undisturbed.status, kSuiteDeckRunStatus) << undisturbed.out << undisturbed.err;
  // The undisturbed suite ran two jobs at a time and the other only one, so equal reports also
  // show that the number of jobs does not affect the results.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(read_file(member_folder(suite(), i) / "report.txt"),
              read_file(member_folder(scratch_ / "undisturbed", i) / "report.txt"))
        << i;
  }
}

// Counts and seeds are read into their ranges without overflow; a wrong
// value is named in the domain's words and nothing is written.
TEST_F(SuiteRun, CountsAndSeedsOutsideTheirRangesAreRefusedBeforeAnythingIsWritten) {
  const fs::path deck = write_deck(SuiteDeck{});
  struct Case {
    // `DECK` and `OUT` stand for paths known only while the test runs; the loop puts them in.
    const char* command;
    const char* message;
  } cases[] = {
      {"suite run DECK --out OUT --members 0", "--members must be a whole number between 1 and 1000000, not 0"},
      {"suite run DECK --out OUT --members=-1", "--members must be a whole number between 1 and 1000000, not -1"},
      {"suite run DECK --out OUT --members 99999999999999999999", "not 99999999999999999999"},
      {"suite run DECK --out OUT --members 3 --jobs 0", "--jobs must be a whole number between 1 and 4096, not 0"},
      {"suite run DECK --out OUT --members 3 --base-seed 4294967296", "--base-seed must be a whole number between"},
      {"suite run DECK --out OUT --members 3 --base-seed 2147483646", "leave the 32-bit seeds"},
      {"suite slurm DECK --out OUT --members 99999999999999999999", "--members must be"},
      {"suite slurm DECK --out OUT --members 1000000 --base-seed 2147000000", "leave the 32-bit seeds"},
      {"suite slurm DECK --out OUT --members 3 --max-running 0", "--max-running must be"},
  };
  for (const Case& c : cases) {
    std::string command = c.command;
    command.replace(command.find("DECK"), 4, "'" + deck.string() + "'");
    // The search takes the first match and minds capitals, so the deck's path, already inserted
    // ahead of it, must not contain `OUT` in capitals.
    command.replace(command.find("OUT"), 3, "'" + suite().string() + "'");
    const Outcome outcome = kit(command, scratch_);
    EXPECT_EQ(outcome.status, 2) << c.command;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << c.command << ": " << outcome.err;
    // Exactly one newline: the refusal is a single line, with no usage text or second message
    // after it.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_FALSE(fs::exists(suite())) << c.command;
  }
}

}  // namespace
