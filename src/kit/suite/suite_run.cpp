#include "kit/suite/suite_run.h"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <map>

#include "kit/run/text_fields.h"

#include "kit/files/output_files.h"
#include "kit/run/exit_status.h"
#include "kit/run/library_calls.h"
#include "kit/suite/member_proof.h"
#include "kit/suite/suite_scale.h"

namespace synthoseis::kit {

namespace fs = std::filesystem;

namespace {

constexpr int kDone = kExitDone;
constexpr int kMemberTrouble = kExitWarnings;
constexpr int kUnusable = kExitUnusable;
// Members with warnings named one by one in the summary; the others counted.
constexpr std::int64_t kWarnedShown = 20;

// Rounds to whole seconds first and picks the units afterwards, so a carry lands in the right
// unit: 89.6 becomes 90 and reads "1 min 30 s", 3599.6 becomes 3600 and reads "1 h 0 min". From
// one hour up the seconds are dropped.
std::string duration_text(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
  return std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min";
}

// The one progress line, rewritten in place on a terminal.
class Progress {
 public:
  Progress(bool shown, std::ostream& err) : shown_(shown), err_(err) {}
  void show(std::int64_t done, std::int64_t running, std::int64_t failed, std::int64_t total,
            std::optional<double> seconds_left) {
    if (!shown_) return;
    std::string line = "suite: " + std::to_string(done) + "/" + std::to_string(total) + " done, " +
                       std::to_string(running) + " running, " + std::to_string(failed) + " failed";
    if (seconds_left) line += ", about " + duration_text(*seconds_left) + " left";
    // The carriage return goes back to the start of the line and the escape sequence erases what
    // is left of the previous text, so a shorter line leaves no tail behind.
    err_ << "\r" << line << "\x1b[K" << std::flush;
  }
  // Erases the progress line so that the next message starts on an empty one. Call it before
  // writing anything else to the terminal.
  void close() {
    if (shown_) err_ << "\r\x1b[K" << std::flush;
  }

 private:
  bool shown_;
  std::ostream& err_;
};

bool executable(const fs::path& program) { return ::access(program.c_str(), X_OK) == 0; }

// The signal that interrupts a suite (Ctrl-C, a hang-up, kill), 0 while
// none came. The handler only records it: the loop that waits for the
// members stops them, says what is done and ends as the signal would.
volatile std::sig_atomic_t interrupted_by = 0;
extern "C" void note_interruption(int signal) { interrupted_by = signal; }

// The handlers for the time the members run, without SA_RESTART so that
// waiting for a member returns when the signal comes; the former ones
// back afterwards.
class InterruptionWatch {
 public:
  InterruptionWatch() {
    interrupted_by = 0;
    struct sigaction action {};
    action.sa_handler = note_interruption;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &former_[i]);
  }
  ~InterruptionWatch() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &former_[i], nullptr);
  }
  InterruptionWatch(const InterruptionWatch&) = delete;
  InterruptionWatch& operator=(const InterruptionWatch&) = delete;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction former_[std::size(kSignals)] {};
};

}  // namespace

// Asks for the affinity mask of this process, not the machine's core count, so limits set from
// outside are respected. The core numbers may have gaps, so use the entries and not their
// positions.
std::vector<int> usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cores;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    for (int core = 0; core < CPU_SETSIZE; ++core) {
      if (CPU_ISSET(core, &set)) cores.push_back(core);
    }
  }
  // The list is never empty, even when the mask cannot be read: job_plan takes a remainder by its
  // size.
  if (cores.empty()) cores.push_back(0);
  return cores;
}

// Zero or negative job counts become one. A single job keeps an empty core list, which stands for
// no restriction; with several jobs, cores must not be empty.
JobPlan job_plan(int jobs, const std::vector<int>& cores) {
  JobPlan plan;
  plan.jobs = std::max(1, jobs);
  plan.slot_cores.assign(static_cast<std::size_t>(plan.jobs), {});
  // One member alone gets every core; several share them out, each slot
  // its own cores (taken round the machine when there are more slots than
  // cores), so that no two members' threads compete for one core.
  if (plan.jobs == 1) return plan;
  // Rounded down, but at least one. With 8 cores and 3 jobs each slot gets 2: positions 0-1, 2-3
  // and 4-5, the last two being left over. With 2 cores and 5 jobs each slot gets 1, and the
  // remainder below deals them out as 0, 1, 0, 1, 0.
  const std::size_t per_slot = std::max<std::size_t>(1, cores.size() / static_cast<std::size_t>(plan.jobs));
  for (std::size_t slot = 0; slot < plan.slot_cores.size(); ++slot) {
    for (std::size_t k = 0; k < per_slot; ++k) {
      plan.slot_cores[slot].push_back(cores[(slot * per_slot + k) % cores.size()]);
    }
  }
  return plan;
}

JobPlan default_job_plan(const std::vector<int>& cores) {
  // As many members at a time as there are cores, one core each: with the
  // example deck on two cores this finished several times as many members
  // per minute as one member at a time on every core
  // (bench/suite_throughput.sh, figures in docs/suites.md). A member is
  // more than its response spectra: synthesis, conditioning and the
  // report run on one thread, and the spectrum's threads wait for each
  // other at every call, which a loaded machine makes long.
  return job_plan(static_cast<int>(cores.size()), cores);
}

// Pairs each repeat with the first member that kept the seed, not with the one before it: the same
// seed at indices 1, 4 and 6 gives (1, 4) and (1, 6). Members without a best seed are skipped.
std::vector<SharedBestSeed> shared_best_seeds(const std::vector<std::optional<std::int64_t>>& best_seeds) {
  std::vector<SharedBestSeed> shared;
  std::map<std::int64_t, std::int64_t> first_with_seed;
  for (std::size_t i = 0; i < best_seeds.size(); ++i) {
    if (!best_seeds[i]) continue;
    const auto [place, inserted] = first_with_seed.emplace(*best_seeds[i], static_cast<std::int64_t>(i));
    if (!inserted) shared.push_back({place->second, static_cast<std::int64_t>(i), *best_seeds[i]});
  }
  return shared;
}

int write_member_summary(const SuiteFolder& folder, const SuiteDescription& suite, std::ostream& out,
                         std::ostream* err) {
  std::int64_t done = 0, stopped = 0, failed = 0, missing = 0, warned = 0;
  std::string first_warned;  // the first few members with warnings, for standard error
  // A member that did not end normally is named, one line each, up to a
  // few of each kind: a suite of a million members half run is a count and
  // its first members, not a million lines.
  constexpr std::int64_t kNamed = 10;
  std::int64_t unnamed_missing = 0, unnamed_trouble = 0;
  std::vector<std::optional<std::int64_t>> best_seeds;
  for (std::int64_t i = 0; i < suite.runs(); ++i) {
    const MemberReading reading = read_member(folder.member_folder(i), folder.seed_of(i), folder.deck_sha256_of(i), false);
    const std::string name = folder.member_name(i);
    const std::int64_t seed = suite.base_seed + i;
    const bool proven = reading.state == MemberReading::State::proven;
    best_seeds.push_back(proven ? reading.status.best_seed : std::nullopt);
    if (!proven) {
      if (++missing > kNamed) {
        ++unnamed_missing;
        continue;
      }
      out << name << "  seed " << seed
          << (reading.state == MemberReading::State::missing ? "  not run\n" : "  incomplete: " + reading.problem + "\n");
      continue;
    }
    const MemberStatus& status = reading.status;
    if (status.outcome == MemberStatus::Outcome::done) {
      ++done;
      if (status.warning_count > 0) {
        ++warned;
        std::string line = std::to_string(status.warning_count) + (status.warning_count == 1 ? " warning: " : " warnings: ");
        for (std::size_t k = 0; k < status.warnings.size(); ++k) line += (k == 0 ? "" : "; ") + status.warnings[k];
        if (warned <= kWarnedShown) out << name << "  seed " << seed << "  " << line << "\n";
        if (warned <= 3) first_warned += (first_warned.empty() ? "" : ", ") + name;
      }
      continue;
    }
    (status.outcome == MemberStatus::Outcome::stopped ? stopped : failed) += 1;
    if (stopped + failed > kNamed) {
      ++unnamed_trouble;
      continue;
    }
    out << name << "  seed " << seed << "  " << outcome_name(status.outcome) << ": " << status.message << "\n";
  }
  if (unnamed_missing > 0) out << "... and " << unnamed_missing << " more not run or incomplete\n";
  if (unnamed_trouble > 0) out << "... and " << unnamed_trouble << " more stopped or failed\n";
  if (warned > kWarnedShown) {
    out << "and " << warned - kWarnedShown << " more members with warnings (check/records.csv and the page mark them all)\n";
  }
  if (warned > 0 && err != nullptr) {
    *err << "synthoseis-kit suite run: warning: " << warned << " of " << suite.runs() << " motions have warnings ("
         << first_warned << (warned > 3 ? ", ..." : "") << "): see the summary\n";
  }
  // Across components too: two motions drawn from the same phases are not
  // independent, whatever their targets.
  const auto shared = shared_best_seeds(best_seeds);
  for (const SharedBestSeed& pair : shared) {
    out << folder.member_name(pair.first) << " and " << folder.member_name(pair.second)
        << " kept the same Phase 1 best seed " << pair.seed << ": they may be the same motion\n";
  }
  const std::vector<std::string> former = folder.former_members(suite.members);
  if (!former.empty()) {
    std::string names;
    for (const std::string& name : former) names += (names.empty() ? "" : ", ") + name;
    out << names << (former.size() == 1 ? " is" : " are") << " no longer a member of the suite (it has "
        << suite.members << (suite.components == 1 ? " members" : " sets") << "): left in place, never counted\n";
  }
  const std::int64_t last_seed = suite.base_seed + suite.runs() - 1;
  if (suite.components == 1) {
    out << suite.members << " members (seeds " << suite.base_seed << " .. " << last_seed << "): ";
  } else {
    out << suite.members << " sets of " << suite.components << " components, " << suite.runs() << " motions (seeds "
        << suite.base_seed << " .. " << last_seed << "): ";
  }
  out << done << " done";
  if (warned > 0) out << " (" << warned << " with warnings)";
  out << ", " << stopped << " stopped, " << failed << " failed, " << missing << " not run\n";
  return done == suite.runs() && shared.empty() && warned == 0 ? kDone : kMemberTrouble;
}

int run_suite(const SuiteRunOptions& options, std::ostream& out, std::ostream& err) {
  const std::string command = "synthoseis-kit suite run: ";
  SuiteDescription suite;
  bool system_failure = false;
  std::string reason = open_suite(options.request, options.folder, suite, &system_failure);
  if (!reason.empty()) {
    err << command << reason << "\n";
    if (!system_failure) return kUnusable;
    out << "Suite " << options.folder.string() << ": nothing run (the same command runs it once its folder can be written)\n";
    return kExitWarnings;
  }
  const fs::path program = kit_program();
  if (!executable(program)) {
    err << command << "cannot find the running synthoseis-kit to run the members (" << program.string() << ")\n";
    return kExitWarnings;
  }
  const SuiteFolder folder(options.folder, suite.components);
  folder.remove_abandoned_work();

  const std::vector<int> cores = usable_cores();
  const JobPlan plan = options.jobs > 0 ? job_plan(options.jobs, cores) : default_job_plan(cores);
  std::vector<bool> slot_busy(plan.slot_cores.size(), false);

  std::vector<std::int64_t> to_run;
  std::int64_t done = 0, failed = 0;
  for (std::int64_t i = 0; i < suite.runs(); ++i) {
    if (auto status = folder.complete_member(i)) {
      (status->outcome == MemberStatus::Outcome::done ? done : failed) += 1;
    } else {
      to_run.push_back(i);
    }
  }

  using Clock = std::chrono::steady_clock;
  const auto began = Clock::now();
  std::int64_t finished_now = 0;
  Progress progress(options.progress, err);
  std::map<int, SuiteFolder::Started> running;
  std::size_t next = 0;
  auto seconds_left = [&]() -> std::optional<double> {
    if (finished_now == 0) return std::nullopt;
    const double per_member = std::chrono::duration<double>(Clock::now() - began).count() / finished_now;
    const auto left = static_cast<double>(to_run.size() - next + running.size());
    return per_member * left;
  };
  bool start_failed = false;
  InterruptionWatch watch;
  while (next < to_run.size() || !running.empty()) {
    if (interrupted_by != 0) break;
    while (!start_failed && next < to_run.size() && static_cast<int>(running.size()) < plan.jobs) {
      const auto slot = static_cast<std::size_t>(std::find(slot_busy.begin(), slot_busy.end(), false) - slot_busy.begin());
      auto started = folder.start(suite, to_run[next], program, plan.slot_cores[slot]);
      started.slot = slot;
      ++next;
      if (!started.failure.empty()) {
        progress.close();
        err << command << started.failure << "\n";
        start_failed = true;
        break;
      }
      slot_busy[slot] = true;
      running.emplace(started.pid, std::move(started));
    }
    if (running.empty()) break;
    progress.show(done, static_cast<std::int64_t>(running.size()), failed, suite.runs(), seconds_left());
    int wait_status = 0;
    const pid_t pid = ::waitpid(-1, &wait_status, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;
    }
    const auto found = running.find(pid);
    if (found == running.end()) continue;
    // A member ended by the same interruption is not a failed member: its
    // work is thrown away, and the next run runs it.
    if (interrupted_by != 0 && WIFSIGNALED(wait_status)) {
      std::error_code ignored;
      fs::remove_all(found->second.work, ignored);
      slot_busy[found->second.slot] = false;
      running.erase(found);
      continue;
    }
    const MemberStatus status = folder.finish(found->second, wait_status);
    slot_busy[found->second.slot] = false;
    running.erase(found);
    ++finished_now;
    (status.outcome == MemberStatus::Outcome::done ? done : failed) += 1;
  }
  progress.close();
  if (interrupted_by != 0) {
    // The members still running end with the suite; what they did is
    // thrown away. Then the suite says where it stands, and ends as the
    // signal ends a program, for the shell that waits for it.
    for (const auto& [pid, started] : running) ::kill(pid, SIGTERM);
    for (const auto& [pid, started] : running) {
      int ignored_status = 0;
      while (::waitpid(pid, &ignored_status, 0) < 0 && errno == EINTR) {
      }
      std::error_code ignored;
      fs::remove_all(started.work, ignored);
    }
    const int signal = interrupted_by;
    err << command << "interrupted (" << strsignal(signal) << "): " << done << " of " << suite.runs()
        << " motions are done; the same command again runs the " << suite.runs() - done
        << " left, and keeps what is done\n";
    out.flush();
    err.flush();
    std::fflush(nullptr);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return 128 + signal;
  }
  // Members that are complete get the scaled exports of the suite's factor
  // when they lack them (members of a suite scaled by an earlier version).
  SuiteDescription now;
  std::int64_t mended = 0;
  std::string unmended = folder.load(now);
  if (unmended.empty()) unmended = mend_scaled_exports(folder, now, mended);
  out << "Suite " << options.folder.string() << ", " << suite_size_text(suite) << ": " << finished_now
      << " run now, " << suite.runs() - static_cast<std::int64_t>(to_run.size()) << " already complete, "
      << plan.jobs << " at a time\n";
  if (mended > 0) out << mended << " members given the scaled exports of the factor " << exact_text(now.scale_factor) << "\n";
  const int summary = write_member_summary(folder, suite, out, &err);
  // A member that could not be started (a full disk, no more processes):
  // the summary says what was done, and the same command goes on from there.
  if (start_failed || !unmended.empty()) {
    if (!unmended.empty()) err << command << unmended << "\n";
    out << "Stopped early: run the same command again to finish the suite\n";
    return kExitWarnings;
  }
  return summary;
}

int run_one_member(const fs::path& root, std::int64_t index, std::ostream& out, std::ostream& err) {
  const std::string command = "synthoseis-kit suite member: ";
  const SuiteFolder folder(root);
  SuiteDescription suite;
  if (!folder.load_for(command, suite, err)) return kUnusable;
  if (!suite.records.empty()) {
    err << command << root.string() << " is a suite of records (" << suite.records
        << "): its members are made by suite from-records, not run from seeds\n";
    return kUnusable;
  }
  if (index < 0 || index >= suite.runs()) {
    err << command << "index " << index << " is not a member of the suite (0 .. " << suite.runs() - 1 << ")\n";
    return kUnusable;
  }
  const fs::path program = kit_program();
  if (!executable(program)) {
    err << command << "cannot find the running synthoseis-kit to run the member (" << program.string() << ")\n";
    return kExitWarnings;
  }
  auto status = folder.complete_member(index);
  const bool already = status.has_value();
  if (!already) {
    folder.remove_abandoned_work();
    const auto started = folder.start(suite, index, program, {});
    if (!started.failure.empty()) {
      err << command << started.failure << "\n";
      return kExitWarnings;
    }
    int wait_status = 0;
    while (::waitpid(started.pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    status = folder.finish(started, wait_status);
  }
  out << folder.member_name(index) << "  seed " << status->seed << "  " << outcome_name(status->outcome)
      << (status->message.empty() ? "" : ": " + status->message) << (already ? "  (already complete)" : "") << "\n";
  return status->outcome == MemberStatus::Outcome::done ? kDone : kMemberTrouble;
}

}  // namespace synthoseis::kit
