// Faults a suite meets on a flaky cluster or a busy machine, from outside
// the processes: tasks racing for one member, scales racing or killed at any
// moment, a full disk, too little memory, and runs, checks, pages and scales
// of one suite at once. Each ends with status 0, or 1 with its line (2 for a
// suite that cannot be judged), never a crash, and leaves a folder the next
// command reads as it is or mends.
//
// The long campaigns run the same tests with more rounds:
//   SYNTHOSEIS_RACE_ROUNDS=2000 SYNTHOSEIS_SCALE_KILLS=30 test_kit --gtest_filter='SuiteFaults*'
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "kit/run/text_fields.h"
#include "kit/suite/member_proof.h"
#include "kit/suite/suite_folder.h"
#include "kit/suite/suite_scale.h"
#include "suite_support.h"

namespace {

using namespace synthoseis::kit;
using namespace kit_test;
using synthoseis::testing_support::ChildSetup;
using synthoseis::testing_support::kAddressLimitsWork;
using synthoseis::testing_support::kMegabyte;
using synthoseis::testing_support::run_child;

int rounds(const char* variable, int fallback) {
  const char* value = std::getenv(variable);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

bool ci() {
  const char* value = std::getenv("CI");
  return value != nullptr && std::string(value) == "true";
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// What no command may leave in a suite folder once it has ended: a member's
// temporary or replaced folder, a file half written, a scale's journal or
// its temporary files.
std::vector<std::string> leftovers(const fs::path& suite) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(suite)) {
    const std::string name = entry.path().filename().string();
    if (name == ".suite.lock") continue;
    if (name.starts_with(".") || name == kScaleJournalName) found.push_back(entry.path().string());
  }
  return found;
}

class SuiteFaults : public ::testing::Test {
 protected:
  SuiteFaults() : scratch_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    write_file(scratch_ / "site.deck", SuiteDeck{}.text());
  }
  fs::path deck() const { return scratch_ / "site.deck"; }
  Outcome suite_run(const fs::path& suite, int members, const std::string& extra = "") {
    return kit("suite run " + quoted(deck()) + " --members " + std::to_string(members) + " --out " + quoted(suite) +
                   " " + extra,
               scratch_);
  }
  Scratch scratch_;
};

// One line on standard error at most, and a status of 0 or 1: the way every
// process that loses a race ends.
::testing::AssertionResult ended_cleanly(const Ending& ending, const fs::path& err) {
  const std::string text = read_file(err);
  if (!ending.exited) return ::testing::AssertionFailure() << "ended by signal " << ending.status << ": " << text;
  if (ending.status != 0 && ending.status != 1) {
    return ::testing::AssertionFailure() << "status " << ending.status << ": " << text;
  }
  if (std::count(text.begin(), text.end(), '\n') > 1) return ::testing::AssertionFailure() << "more than a line: " << text;
  return ::testing::AssertionSuccess();
}

// Four tasks of one missing member at once (a task requeued while the
// first still runs, twice over), and four of a member whose report was cut
// short: each ends with status 0 and its line, and one right member folder
// stays, its files those of its run.
TEST_F(SuiteFaults, FourTasksRacingForOneMemberEndCleanlyWithOneRightFolder) {
  const fs::path suite = scratch_ / "suite";
  ASSERT_EQ(suite_run(suite, 2).status, kSuiteDeckRunStatus);
  const std::string report = read_file(member_folder(suite, 1) / "report.txt");
  const int count = rounds("SYNTHOSEIS_RACE_ROUNDS", 12);
  for (int round = 0; round < count; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round % 2 == 0) {
      fs::remove_all(member_folder(suite, 1));
    } else {
      fs::resize_file(member_folder(suite, 1) / "report.txt", 100);
    }
    std::vector<pid_t> tasks;
    for (int t = 0; t < 4; ++t) {
      tasks.push_back(start_kit({"suite", "member", suite.string(), "--index", "1"},
                                scratch_ / ("out" + std::to_string(t)), scratch_ / ("err" + std::to_string(t))));
    }
    for (int t = 0; t < 4; ++t) {
      const Ending ending = wait_for_kit(tasks[static_cast<std::size_t>(t)]);
      ASSERT_TRUE(ended_cleanly(ending, scratch_ / ("err" + std::to_string(t))));
      EXPECT_EQ(ending.status, 0) << read_file(scratch_ / ("out" + std::to_string(t)));
      EXPECT_EQ(read_file(scratch_ / ("out" + std::to_string(t))).rfind("member-0001  seed 12346  done", 0), 0u);
    }
    EXPECT_TRUE(SuiteFolder(suite).complete_member(1).has_value());
    EXPECT_EQ(read_file(member_folder(suite, 1) / "report.txt"), report);
    EXPECT_EQ(leftovers(suite), std::vector<std::string>{});
    if (HasFatalFailure() || HasNonfatalFailure()) break;
  }
}

// The scaled exports of one factor on every member, recorded in suite.json:
// "" when so, else what differs.
std::string one_factor(const fs::path& suite, int members) {
  SuiteDescription description;
  const SuiteFolder folder(suite);
  // Read as a file: load() would settle a journal it finds.
  std::string text = read_file(suite / "suite.json"), reason = description_from_json(text, description);
  if (!reason.empty()) return reason;
  for (int i = 0; i < members; ++i) {
    const fs::path place = member_folder(suite, i);
    if (description.scale_factor == 1) {
      if (fs::exists(place / kScaledFolder / kScaleRecordName)) return place.string() + " holds scaled exports of a suite unscaled";
      continue;
    }
    reason = scaled_problem(place, description.scale_factor);
    if (!reason.empty()) return place.string() + ": " + reason;
    char stem[32];
    std::snprintf(stem, sizeof stem, "member-%04d", i);
    const std::string at2 = read_file(place / kScaledFolder / (std::string(stem) + ".AT2"));
    if (at2.find("scaled by " + exact_text(description.scale_factor) + ")") == std::string::npos) {
      return place.string() + ": its AT2 does not name the factor " + exact_text(description.scale_factor);
    }
  }
  return "";
}

// `suite scale` killed at moments spread over its run, then another command
// (a check, a page, a run, a member, another scale): afterwards every file
// has one factor, the one suite.json records, and nothing of the killed
// scale is left behind.
TEST_F(SuiteFaults, AScaleKilledAtAnyMomentLeavesOneFactorOnEveryFile) {
  const fs::path suite = scratch_ / "suite";
  constexpr int kMembers = 8;
  ASSERT_EQ(suite_run(suite, kMembers).status, kSuiteDeckRunStatus);
  ASSERT_EQ(kit("suite check " + quoted(suite) + " --rule mean --ratio 0.1", scratch_).status, 0);
  ASSERT_EQ(kit("suite scale " + quoted(suite) + " --factor 1.5", scratch_).status, 0);
  ASSERT_EQ(one_factor(suite, kMembers), "");
  // How long a scale takes here: the kills are spread over it.
  auto timed_scale = [&](const char* factor) {
    const auto began = std::chrono::steady_clock::now();
    const Ending ending = wait_for_kit(
        start_kit({"suite", "scale", suite.string(), "--factor", factor}, scratch_ / "scale.out", scratch_ / "scale.err"));
    EXPECT_TRUE(ending.exited && ending.status == 0) << read_file(scratch_ / "scale.err");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  };
  const double seconds = std::max(timed_scale("2.5"), timed_scale("1.5"));
  const std::vector<std::vector<std::string>> next_commands = {
      {"suite", "check", suite.string(), "--rule", "mean", "--ratio", "0.1"},
      {"page", suite.string(), "-o", (scratch_ / "page.html").string()},
      {"suite", "run", deck().string(), "--members", std::to_string(kMembers), "--out", suite.string()},
      {"suite", "member", suite.string(), "--index", "3"},
      {"suite", "scale", suite.string(), "--factor", "1.5"},
  };
  std::mt19937 random(27);
  const int kills = rounds("SYNTHOSEIS_SCALE_KILLS", 6);
  int rolled_back = 0, rolled_forward = 0;
  for (int k = 0; k < kills; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    const char* factor = k % 2 == 0 ? "2.5" : "1.5";
    const auto moment = std::chrono::microseconds(static_cast<long>(
        std::uniform_real_distribution<double>(0.0, 1.2 * seconds)(random) * 1e6));
    const pid_t scale = start_kit({"suite", "scale", suite.string(), "--factor", factor}, scratch_ / "scale.out",
                                  scratch_ / "scale.err");
    std::this_thread::sleep_for(moment);
    ::kill(scale, SIGKILL);
    const Ending killed = wait_for_kit(scale);
    const bool interrupted = !killed.exited && fs::exists(suite / kScaleJournalName);
    const std::vector<std::string>& command = next_commands[static_cast<std::size_t>(k) % next_commands.size()];
    const Ending next = wait_for_kit(start_kit(command, scratch_ / "next.out", scratch_ / "next.err"));
    ASSERT_TRUE(next.exited) << command[1];
    EXPECT_TRUE(next.status == 0 || next.status == 1) << command[1] << ": " << read_file(scratch_ / "next.err");
    EXPECT_EQ(one_factor(suite, kMembers), "") << command[1];
    EXPECT_EQ(leftovers(suite), std::vector<std::string>{}) << command[1];
    if (interrupted) {
      SuiteDescription now;
      description_from_json(read_file(suite / "suite.json"), now);
      (now.scale_factor == std::atof(factor) ? rolled_forward : rolled_back) += 1;
    }
  }
  // The summary of the campaign, for its report.
  std::printf("%d kills: %d scales rolled back, %d rolled forward by the next command\n", kills, rolled_back,
              rolled_forward);
}

// Several scales and a check of one suite at once: each ends 0, and the
// suite is left with one factor on every file.
TEST_F(SuiteFaults, ScalesRacingForOneSuiteEndCleanlyWithOneFactor) {
  const fs::path suite = scratch_ / "suite";
  ASSERT_EQ(suite_run(suite, 4).status, kSuiteDeckRunStatus);
  for (int round = 0; round < rounds("SYNTHOSEIS_RACE_ROUNDS", 12) / 4 + 1; ++round) {
    std::vector<pid_t> processes;
    const char* factors[] = {"1.25", "1.5", "2", "0.8"};
    for (int t = 0; t < 4; ++t) {
      processes.push_back(start_kit({"suite", "scale", suite.string(), "--factor", factors[t]},
                                    scratch_ / ("out" + std::to_string(t)), scratch_ / ("err" + std::to_string(t))));
    }
    processes.push_back(start_kit({"suite", "check", suite.string(), "--rule", "mean", "--ratio", "0.1"},
                                  scratch_ / "out4", scratch_ / "err4"));
    for (int t = 0; t < 5; ++t) {
      const Ending ending = wait_for_kit(processes[static_cast<std::size_t>(t)]);
      ASSERT_TRUE(ended_cleanly(ending, scratch_ / ("err" + std::to_string(t))));
      EXPECT_EQ(ending.status, 0) << read_file(scratch_ / ("err" + std::to_string(t)));
    }
    EXPECT_EQ(one_factor(suite, 4), "");
    EXPECT_EQ(leftovers(suite), std::vector<std::string>{});
  }
}

// What held before and holds still: two runs of one suite at once, with a
// check, a page and a scale while they run, and the suite grown and shrunk
// between runs. Every process ends cleanly, and the suite is then whole.
TEST_F(SuiteFaults, RunsChecksPagesAndScalesOfOneSuiteAtOnceEndCleanly) {
  const fs::path suite = scratch_ / "suite";
  ASSERT_EQ(suite_run(suite, 2).status, kSuiteDeckRunStatus);
  ASSERT_EQ(kit("suite check " + quoted(suite) + " --rule mean --ratio 0.1", scratch_).status, 0);
  const std::vector<std::vector<std::string>> commands = {
      {"suite", "run", deck().string(), "--members", "8", "--out", suite.string(), "--jobs", "2"},
      {"suite", "run", deck().string(), "--members", "8", "--out", suite.string(), "--jobs", "3"},
      {"suite", "check", suite.string(), "--rule", "mean", "--ratio", "0.1"},
      {"page", suite.string(), "-o", (scratch_ / "page.html").string()},
      {"suite", "scale", suite.string(), "--factor", "1.5"},
  };
  std::vector<pid_t> processes;
  for (std::size_t c = 0; c < commands.size(); ++c) {
    processes.push_back(
        start_kit(commands[c], scratch_ / ("out" + std::to_string(c)), scratch_ / ("err" + std::to_string(c))));
  }
  for (std::size_t c = 0; c < commands.size(); ++c) {
    SCOPED_TRACE(commands[c][0] + " " + commands[c][1]);
    const Ending ending = wait_for_kit(processes[c]);
    ASSERT_TRUE(ending.exited) << read_file(scratch_ / ("err" + std::to_string(c)));
    // A check or a page during a run may find members not yet run (2); a
    // scale may find them too (2); the runs end as the suite's deck ends
    // them.
    if (c < 2) {
      EXPECT_EQ(ending.status, kSuiteDeckRunStatus) << read_file(scratch_ / ("out" + std::to_string(c)));
    } else {
      EXPECT_TRUE(ending.status == 0 || ending.status == 2) << read_file(scratch_ / ("err" + std::to_string(c)));
    }
    const std::string err = read_file(scratch_ / ("err" + std::to_string(c)));
    EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  EXPECT_EQ(leftovers(suite), std::vector<std::string>{});
  // Whole: every member complete, the scaled exports of the factor on each
  // (the members run after the scale got theirs when they were placed).
  const Outcome again = suite_run(suite, 8);
  EXPECT_EQ(again.status, kSuiteDeckRunStatus) << again.out << again.err;
  EXPECT_NE(again.out.find("0 run now, 8 already complete"), std::string::npos) << again.out;
  EXPECT_EQ(one_factor(suite, 8), "");
  const Outcome check = kit("suite check " + quoted(suite) + " --rule mean --ratio 0.1", scratch_);
  EXPECT_EQ(check.status, 0) << check.err;
  // Shrunk and grown again: the former members are named, never counted.
  const Outcome shrunk = suite_run(suite, 5);
  EXPECT_EQ(shrunk.status, kSuiteDeckRunStatus);
  EXPECT_NE(shrunk.out.find("member-0005, member-0006, member-0007 are no longer a member"), std::string::npos)
      << shrunk.out;
  EXPECT_EQ(suite_run(suite, 8).status, kSuiteDeckRunStatus);
}

// A member run again, or a new member, after the suite was scaled gets the
// scaled exports of its factor; a member that lacks them is named by the
// check, and suite run gives them to it.
TEST_F(SuiteFaults, MembersRunAfterAScaleGetTheScaledExportsAndACheckNamesAMemberWithout) {
  const fs::path suite = scratch_ / "suite";
  ASSERT_EQ(suite_run(suite, 2).status, kSuiteDeckRunStatus);
  ASSERT_EQ(kit("suite scale " + quoted(suite) + " --factor 1.25", scratch_).status, 0);
  fs::remove_all(member_folder(suite, 1));
  ASSERT_EQ(suite_run(suite, 3).status, kSuiteDeckRunStatus);  // member 1 again, member 2 new
  EXPECT_EQ(one_factor(suite, 3), "");
  fs::remove_all(member_folder(suite, 2) / kScaledFolder);
  const Outcome check = kit("suite check " + quoted(suite) + " --rule mean --ratio 0.1", scratch_);
  EXPECT_EQ(check.status, 2);
  EXPECT_NE(check.err.find("members without the scaled exports of the factor 1.25: 1 of 3: member-0002 (no scaled "
                           "exports)"),
            std::string::npos)
      << check.err;
  const Outcome mended = suite_run(suite, 3);
  EXPECT_EQ(mended.status, kSuiteDeckRunStatus) << mended.out << mended.err;
  EXPECT_NE(mended.out.find("1 members given the scaled exports of the factor 1.25"), std::string::npos) << mended.out;
  EXPECT_EQ(kit("suite check " + quoted(suite) + " --rule mean --ratio 0.1", scratch_).status, 0);
}

// A small tmpfs, filled to leave `room` bytes free.
class FullDisk {
 public:
  explicit FullDisk(const fs::path& place) : place_(place) {
    fs::create_directories(place_);
    mounted_ = ::mount("tmpfs", place_.c_str(), "tmpfs", 0, "size=8m") == 0;
  }
  ~FullDisk() {
    if (mounted_) ::umount2(place_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Leaves about `room` bytes free (none: 0).
  void fill(std::uintmax_t room) {
    empty();
    struct statvfs info {};
    ::statvfs(place_.c_str(), &info);
    const std::uintmax_t free = static_cast<std::uintmax_t>(info.f_bavail) * info.f_frsize;
    std::ofstream filler(place_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    for (std::uintmax_t written = 0; written + room + block.size() <= free; written += block.size()) filler << block;
  }
  void empty() { fs::remove(place_ / "filler"); }

 private:
  fs::path place_;
  bool mounted_ = false;
};

// A full disk during a run, a scale, an export, a page and a deck written:
// status 1, the summary of what was done, nothing half written, and the
// same command finishes the work once there is room.
TEST_F(SuiteFaults, AFullDiskEndsEachCommandWithStatusOneAndTheWorkResumes) {
  if (::geteuid() != 0) {
    if (ci()) FAIL() << "the full-disk test mounts a tmpfs: root is needed under CI";
    GTEST_SKIP() << "mounting a tmpfs needs root";
  }
  FullDisk disk(scratch_ / "disk");
  ASSERT_TRUE(disk.mounted());
  const fs::path suite = scratch_ / "disk" / "suite";

  // Room for a few members of six.
  const std::uintmax_t member_bytes = [&] {
    const Outcome one = suite_run(scratch_ / "measure", 1);
    EXPECT_EQ(one.status, kSuiteDeckRunStatus);
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(member_folder(scratch_ / "measure", 0))) {
      if (entry.is_regular_file()) bytes += (entry.file_size() + 4095) / 4096 * 4096;
    }
    return bytes;
  }();
  disk.fill(member_bytes * 5 / 2);
  const Outcome run = suite_run(suite, 6, "--jobs 1");
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("members (seeds 12345 .. 12350): "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("No space left on device"), std::string::npos) << run.out;
  EXPECT_EQ(leftovers(suite), std::vector<std::string>{});
  int complete = 0;
  for (int i = 0; i < 6; ++i) complete += SuiteFolder(suite).complete_member(i) ? 1 : 0;
  EXPECT_GE(complete, 1);
  EXPECT_LT(complete, 6);
  disk.empty();
  const Outcome resumed = suite_run(suite, 6);
  EXPECT_EQ(resumed.status, kSuiteDeckRunStatus) << resumed.out << resumed.err;
  EXPECT_NE(resumed.out.find(std::to_string(6 - complete) + " run now"), std::string::npos) << resumed.out;
  ASSERT_EQ(kit("suite check " + quoted(suite) + " --rule mean --ratio 0.1", scratch_).status, 0);

  // A scale: nothing scaled, the factor kept; then scaled.
  disk.fill(member_bytes / 2);
  const Outcome scale = kit("suite scale " + quoted(suite) + " --factor 1.5", scratch_);
  EXPECT_EQ(scale.status, 1) << scale.err;
  EXPECT_NE(scale.out.find("nothing scaled; it keeps its factor 1"), std::string::npos) << scale.out;
  EXPECT_NE(scale.err.find("No space left on device"), std::string::npos) << scale.err;
  EXPECT_EQ(one_factor(suite, 6), "");
  EXPECT_EQ(leftovers(suite), std::vector<std::string>{});

  // An export, a suite's export, a page, a deck: refused by the disk,
  // nothing written.
  disk.fill(0);
  struct Case {
    std::string command;
    fs::path written;
  } cases[] = {
      {"export " + quoted(member_folder(suite, 0)) + " --to " + quoted(scratch_ / "disk" / "export"),
       scratch_ / "disk" / "export"},
      {"suite export " + quoted(suite) + " --to " + quoted(scratch_ / "disk" / "delivered"), scratch_ / "disk" / "delivered"},
      {"page " + quoted(suite) + " -o " + quoted(scratch_ / "disk" / "page.html"), scratch_ / "disk" / "page.html"},
      {"page " + quoted(member_folder(suite, 0)) + " -o " + quoted(scratch_ / "disk" / "member.html"),
       scratch_ / "disk" / "member.html"},
      {"target ec8 --type 1 --ground C --ag 0.25g -o " + quoted(scratch_ / "disk" / "ec8.deck"),
       scratch_ / "disk" / "ec8.deck"},
      {"suite check " + quoted(suite) + " --rule single", suite / "check" / "single.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const Outcome outcome = kit(c.command, scratch_);
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_TRUE(!fs::exists(c.written) || fs::is_empty(c.written)) << c.written;
  }
  for (const auto& entry : fs::recursive_directory_iterator(scratch_ / "disk")) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
  disk.empty();
  EXPECT_EQ(kit("suite scale " + quoted(suite) + " --factor 1.5", scratch_).status, 0);
  EXPECT_EQ(one_factor(suite, 6), "");
  for (const Case& c : cases) {
    const int status = kit(c.command, scratch_).status;
    EXPECT_TRUE(status == 0 || (status == 1 && c.command.starts_with("suite check"))) << c.command;
  }
}

// Memory: a check of the example deck's suite under an address-space limit
// gives the same verdict with sixteen threads as with one (threads that
// cannot get memory are not started, as in the program); under limits too
// small for it, it ends in "not enough memory" with status 1, never a
// crash or a member called damaged.
TEST(SuiteMemory, ACheckUnderAnAddressSpaceLimitGoesOnWithFewerThreadsOrSaysNotEnoughMemory) {
  if (!kAddressLimitsWork) GTEST_SKIP() << "address-space limits cannot be set under the address sanitizer";
  Scratch scratch("suite-memory");
  const fs::path suite = scratch / "suite";
  const Outcome made = kit("suite run '" + std::string(SYNTHOSEIS_TEST_DATA_DIR) +
                               "/../examples/design-spectrum.deck' --members 3 --out '" + suite.string() + "'",
                           scratch);
  ASSERT_EQ(made.status, 0) << made.err;
  auto check = [&](std::optional<rlim_t> limit, int threads) {
    ChildSetup setup;
    setup.arguments = {"suite", "check", suite.string(), "--rule", "ec8", "--T1", "0.8"};
    setup.input = synthoseis::testing_support::ChildInput::kFile;
    setup.input_file = "/dev/null";
    setup.address_space_limit = limit;
    setup.environment = {"SYNTHOSEIS_THREADS=" + std::to_string(threads)};
    return run_child(SYNTHOSEIS_KIT_PROGRAM, setup);
  };
  const auto free = check(std::nullopt, 1);
  ASSERT_TRUE(free.exited);
  for (rlim_t megabytes : {250, 300}) {
    for (int threads : {1, 16}) {
      SCOPED_TRACE(std::to_string(megabytes) + " MB, " + std::to_string(threads) + " threads");
      const auto limited = check(megabytes * kMegabyte, threads);
      EXPECT_TRUE(limited.exited);
      EXPECT_EQ(limited.status, free.status) << limited.err;
      EXPECT_EQ(limited.out, free.out);
    }
  }
  // From the least address space the companion starts in, upwards: each
  // check passes as without a limit, or says there is not enough memory.
  rlim_t least = 4;
  ChildSetup version;
  version.arguments = {"--version"};
  version.input = synthoseis::testing_support::ChildInput::kFile;
  version.input_file = "/dev/null";
  for (; least < 64; ++least) {
    version.address_space_limit = least * kMegabyte;
    if (run_child(SYNTHOSEIS_KIT_PROGRAM, version).status == 0) break;
  }
  int short_of_memory = 0;
  for (rlim_t megabytes = least; megabytes < least + 24; megabytes += 2) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB");
    const auto limited = check(megabytes * kMegabyte, 16);
    ASSERT_TRUE(limited.exited) << "signal " << limited.signal;
    if (limited.err == "synthoseis-kit: not enough memory\n") {
      EXPECT_EQ(limited.status, 1);
      ++short_of_memory;
    } else {
      EXPECT_EQ(limited.status, free.status) << limited.err;
      EXPECT_EQ(limited.out, free.out) << limited.err;
    }
  }
  EXPECT_GT(short_of_memory, 0);
}

}  // namespace
