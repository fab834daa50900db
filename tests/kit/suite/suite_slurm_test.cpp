// Suites on a SLURM cluster: the job scripts, and a real single-node
// cluster started for the test that runs a suite's array and its check.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "kit/suite/suite_slurm.h"
#include "suite_support.h"

namespace {

using namespace synthoseis::kit;
using namespace kit_test;

// The scripts are checked as plain text returned by slurm_scripts, so neither a suite folder nor a
// cluster is involved. Where an expected string ends in its line break, a longer value that merely
// begins the same way does not match.
TEST(SuiteSlurmScripts, ArrayOfMembersAndACheckWithTheRequestedRule) {
  SlurmOptions options;
  options.max_running = 20;
  options.partition = "batch";
  options.cpus_per_task = 2;
  options.account = "quake";
  options.time = "1:00:00";
  options.memory = "2G";
  options.sbatch_options = {"--qos=high"};
  options.check.rule = "ec8";
  options.check.t1 = 0.75;
  const SlurmScripts scripts = slurm_scripts(options, 1000, "/scratch/site suite", "/opt/bin/synthoseis-kit");
  // These directives must stand in both scripts, since the array and the check are separate jobs
  // and each needs its own account, limits and extra options. The entry from sbatch_options
  // appears as given, without added quotes.
  for (const char* line : {"#SBATCH --account=\"quake\"\n", "#SBATCH --time=\"1:00:00\"\n", "#SBATCH --mem=\"2G\"\n",
                           "#SBATCH --qos=high\n"}) {
    EXPECT_NE(scripts.members.find(line), std::string::npos) << line << scripts.members;
    EXPECT_NE(scripts.check.find(line), std::string::npos) << line << scripts.check;
  }
  // Indices start at 0, so 1000 motions give 0-999, and max_running becomes the %20 suffix, which
  // lets at most 20 tasks run at once. SLURM fills in %A with the array's job id and %a with the
  // task index. The space in the folder name is covered by double quotes in the directive and
  // single quotes in the command, while the task id stays in double quotes so that the job's shell
  // expands it.
  for (const char* line : {"#SBATCH --array=0-999%20\n", "#SBATCH --cpus-per-task=2\n", "#SBATCH --partition=\"batch\"\n",
                           "#SBATCH --output=\"/scratch/site suite/slurm/logs/member_%A_%a.out\"\n",
                           "exec '/opt/bin/synthoseis-kit' suite member '/scratch/site suite' --index \"$SLURM_ARRAY_TASK_ID\"\n"}) {
    EXPECT_NE(scripts.members.find(line), std::string::npos) << line << "\n" << scripts.members;
  }
  EXPECT_NE(scripts.check.find("exec '/opt/bin/synthoseis-kit' suite check '/scratch/site suite' --rule ec8 --T1 0.75\n"),
            std::string::npos)
      << scripts.check;
  // Searching backwards from position 0 can match only at the very start, so this requires the
  // interpreter line to come first, as sbatch demands.
  EXPECT_EQ(scripts.members.rfind("#!/bin/sh\n", 0), 0u);

  // With max_running and partition left at their defaults, the array range has no % suffix (3
  // motions give 0-2) and the partition directive is absent.
  SlurmOptions plain;
  plain.check.rule = "mean";
  const SlurmScripts unlimited = slurm_scripts(plain, 3, "/s", "/k");
  EXPECT_NE(unlimited.members.find("#SBATCH --array=0-2\n"), std::string::npos);
  EXPECT_EQ(unlimited.members.find("--partition"), std::string::npos);
}

TEST(SuiteSlurmScripts, SlurmCommandPrintsTheSubmissionAndRefusesBadSeeds) {
  Scratch scratch("slurm-command");
  write_file(scratch / "site.deck", SuiteDeck{}.text());
  const Outcome outcome = kit("suite slurm '" + (scratch / "site.deck").string() + "' --members 4 --out '" +
                                  (scratch / "suite").string() + "' --rule mean --ratio 0.8",
                              scratch);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // The parsable output of sbatch may be "12;name" on a named cluster; ${jobid%%;*} cuts it at the
  // first semicolon and leaves 12. With afterok the check starts only once every task of the array
  // has exited with 0.
  EXPECT_EQ(outcome.out, "jobid=$(sbatch --parsable '" + (scratch / "suite/slurm/members.sbatch").string() +
                             "') && sbatch --dependency=afterok:${jobid%%;*} '" +
                             (scratch / "suite/slurm/check.sbatch").string() + "'\n");
  EXPECT_TRUE(fs::is_directory(scratch / "suite/slurm/logs"));
  EXPECT_NE(read_file(scratch / "suite/slurm/check.sbatch").find("--rule mean --ratio 0.8"), std::string::npos);
  // Two members from base seed -1 would take the seeds -1 and 0, and a range that contains 0 is
  // refused.
  const Outcome refused = kit("suite slurm '" + (scratch / "site.deck").string() +
                                  "' --members 2 --base-seed -1 --out '" + (scratch / "other").string() + "'",
                              scratch);
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("include 0"), std::string::npos) << refused.err;
  // A directive value cannot end its line; a programs folder must hold the
  // companion.
  const Outcome injected = kit("suite slurm '" + (scratch / "site.deck").string() + "' --members 2 --out '" +
                                   (scratch / "third").string() + "' --partition \"$(printf 'batch\\n#SBATCH --uid=0')\"",
                               scratch);
  EXPECT_EQ(injected.status, 2);
  EXPECT_NE(injected.err.find("no line break or double quote"), std::string::npos) << injected.err;
  const Outcome nowhere = kit("suite slurm '" + (scratch / "site.deck").string() + "' --members 2 --out '" +
                                  (scratch / "fourth").string() + "' --programs '" + (scratch / "none").string() + "'",
                              scratch);
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_NE(nowhere.err.find("holds no synthoseis-kit"), std::string::npos) << nowhere.err;
  EXPECT_FALSE(fs::exists(scratch / "fourth"));
}

// ---- A real cluster -------------------------------------------------------

bool on_path(const char* program) {
  return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

// system() returns a wait status, not an exit code. A command that did not exit normally yields
// -1, which differs from every real exit code, so comparisons with 0 treat it as a failure.
int shell(const std::string& command) {
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Text that is empty or does not start with a number gives 0, meaning no process. Callers must
// test for a positive value before signalling, because kill() with 0 would reach the test's own
// process group.
long pid_in(const fs::path& file) {
  const std::string text = read_file(file);
  return text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
}

// Polls four times a second at most, then tries once more after the deadline, so a condition that
// became true during the last sleep still counts. The time the condition itself takes comes on top
// of the limit.
template <class Condition>
bool wait_for(Condition condition, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return condition();
}

// munged (unless one already runs), slurmctld and slurmd on this machine,
// configured in a scratch folder on ports away from the defaults; stopped
// by their process ids when the test ends. The ports and munged are the
// machine's, so one cluster runs at a time: a lock file held for the
// cluster's life keeps a second test run (another build tree) waiting.
class LocalCluster {
 public:
  // A failed step is recorded in failure_ and the constructor returns normally, so the destructor
  // still runs and stops whatever had started. The test must look at failure() before using the
  // cluster.
  explicit LocalCluster(const Scratch& scratch) : dir_(scratch / "cluster") {
    // The lock belongs to the open file, and a child that inherited the descriptor would keep it
    // held. O_CLOEXEC closes it in the daemons started below, so they cannot hold the lock beyond
    // the test.
    lock_ = ::open("/tmp/synthoseis-slurm-cluster.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock_ >= 0) ::flock(lock_, LOCK_EX);
    fs::create_directories(dir_ / "state");
    fs::create_directories(dir_ / "spool");
    // A credential made and decoded in one pipe succeeds only if a munged answers. In that case
    // munged_ stays 0 and the destructor leaves that daemon running.
    if (shell("munge -n 2>/dev/null | unmunge > /dev/null 2>&1") != 0) {
      shell("mkdir -p /run/munge && chown munge:munge /run/munge && "
            "chown -R munge:munge /var/log/munge /var/lib/munge /etc/munge");
      if (shell("runuser -u munge -- /usr/sbin/munged") != 0) {
        failure_ = "munged did not start";
        return;
      }
      munged_ = pid_in("/run/munge/munged.pid");
    }
    const std::string d = dir_.string();
    // The process id files go into the scratch folder, where the destructor looks for them. Two
    // CPUs allow two single-CPU tasks side by side, and the 500M the test requests per job fits
    // the node's 1000 MB.
    write_file(dir_ / "slurm.conf",
               "ClusterName=suitetest\nSlurmctldHost=localhost\nSlurmUser=root\nSlurmdUser=root\n"
               "AuthType=auth/munge\nProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
               "JobAcctGatherType=jobacct_gather/none\nSelectType=select/cons_tres\nSelectTypeParameters=CR_CPU\n"
               "StateSaveLocation=" + d + "/state\nSlurmdSpoolDir=" + d + "/spool\n"
               "SlurmctldPidFile=" + d + "/slurmctld.pid\nSlurmdPidFile=" + d + "/slurmd.pid\n"
               "SlurmctldLogFile=" + d + "/ctld.log\nSlurmdLogFile=" + d + "/d.log\n"
               "SlurmctldPort=26817\nSlurmdPort=26818\nReturnToService=2\nMpiDefault=none\n"
               "NodeName=localhost CPUs=2 RealMemory=1000 State=UNKNOWN\n"
               "PartitionName=debug Nodes=localhost Default=YES MaxTime=INFINITE State=UP\n");
    ::setenv("SLURM_CONF", (dir_ / "slurm.conf").c_str(), 1);
    // Both daemons get the configuration by name; sinfo, sbatch and squeue find the same cluster
    // through SLURM_CONF, set just above. Success here means the daemons launched, not that the
    // node can take jobs, hence the wait that follows.
    if (shell("slurmctld -f '" + d + "/slurm.conf'") != 0 || shell("slurmd -f '" + d + "/slurm.conf'") != 0) {
      failure_ = "slurmctld or slurmd did not start; see " + d;
      return;
    }
    if (!wait_for([] { return shell("sinfo -h -o %t 2>/dev/null | grep -q idle") == 0; }, 60)) {
      failure_ = "the node did not become idle";
    }
  }
  // The SLURM daemons are signalled before munged, which they use for authentication. The pause
  // gives them time to exit, and the lock is released last so that a waiting test run does not
  // start while these still hold the ports.
  ~LocalCluster() {
    for (const char* daemon : {"slurmd.pid", "slurmctld.pid"}) {
      const long pid = pid_in(dir_ / daemon);
      if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
    }
    if (munged_ > 0) ::kill(static_cast<pid_t>(munged_), SIGTERM);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::unsetenv("SLURM_CONF");
    if (lock_ >= 0) ::close(lock_);
  }
  const std::string& failure() const { return failure_; }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
  int lock_ = -1;
  long munged_ = 0;
  std::string failure_;
};

TEST(SuiteSlurmCluster, ArrayAndCheckOnASingleNodeClusterMatchALocalSuite) {
  // Under CI a missing cluster is a failure, since a skip would let the comparison silently go
  // unrun; elsewhere the test is skipped.
  const bool ci = std::getenv("CI") != nullptr && std::string(std::getenv("CI")) == "true";
  const bool available = on_path("slurmctld") && on_path("slurmd") && on_path("sbatch") && on_path("munged") &&
                         ::geteuid() == 0;
  if (!available) {
    if (ci) FAIL() << "slurm-wlm and munge (and root) are needed under CI";
    GTEST_SKIP() << "no SLURM or munge on this machine (apt-get install slurm-wlm munge), or not root";
  }
  Scratch scratch("slurm-cluster");
  write_file(scratch / "site.deck", SuiteDeck{}.text());
  // Declared after the scratch folder and so destroyed before it: the daemons are stopped while
  // their files still have an owner.
  LocalCluster cluster(scratch);
  ASSERT_EQ(cluster.failure(), "");

  // Sets of two components, with the programs named by their folder and
  // the jobs' time and memory given.
  const std::string programs = fs::path(SYNTHOSEIS_KIT_PROGRAM).parent_path().string();
  // Two sets of two components make four motions, seeds 300 to 303, which the script must list as
  // array 0-3. The space in the folder name passes through the directives, the job commands and
  // the printed submission.
  const Outcome written = kit("suite slurm '" + (scratch / "site.deck").string() +
                                  "' --members 2 --components 2 --base-seed 300 --out '" +
                                  (scratch / "cluster suite").string() + "' --programs '" + programs +
                                  "' --time 0:10:00 --mem 500M --rule mean --ratio 0.2",
                              scratch);
  ASSERT_EQ(written.status, 0) << written.err;
  const std::string script = read_file(scratch / "cluster suite/slurm/members.sbatch");
  EXPECT_NE(script.find("#SBATCH --array=0-3\n"), std::string::npos) << script;
  EXPECT_NE(script.find("exec '" + std::string(SYNTHOSEIS_KIT_PROGRAM) + "' suite member"), std::string::npos) << script;
  write_file(scratch / "submit.sh", written.out);
  // The printed line is run exactly as a user would paste it. Its two submissions are joined by
  // &&, so status 0 means that both were accepted.
  ASSERT_EQ(shell("bash '" + (scratch / "submit.sh").string() + "' > '" + (scratch / "sbatch.out").string() + "' 2>&1"), 0)
      << read_file(scratch / "sbatch.out");
  const fs::path verdict = scratch / "cluster suite/check/mean.txt";
  EXPECT_TRUE(wait_for([&] { return fs::exists(verdict); }, 300))
      << read_file(scratch / "sbatch.out") << read_file(cluster.dir() / "ctld.log");
  // The verdict file can exist before the check job has finished with it, so the queue must be
  // empty before the file is read.
  EXPECT_TRUE(wait_for([] { return shell("test -z \"$(squeue -h 2>/dev/null)\"") == 0; }, 60));
  EXPECT_NE(read_file(verdict).find("Verdict: PASS"), std::string::npos) << read_file(verdict);

  const Outcome local = kit("suite run '" + (scratch / "site.deck").string() +
                                "' --members 2 --components 2 --base-seed 300 --out '" +
                                (scratch / "local-suite").string() + "'",
                            scratch);
  ASSERT_EQ(local.status, kSuiteDeckRunStatus) << local.out << local.err;
  // Same deck, same seeds: the reports must match character for character although the suites lie
  // in different folders. The check for emptiness comes first because two empty texts would also
  // compare equal.
  for (int set = 0; set < 2; ++set) {
    for (const char* component : {"h1", "h2"}) {
      const std::string on_cluster = read_file(member_folder(scratch / "cluster suite", set) / component / "report.txt");
      EXPECT_FALSE(on_cluster.empty()) << set << component;
      EXPECT_EQ(on_cluster, read_file(member_folder(scratch / "local-suite", set) / component / "report.txt"))
          << set << component;
    }
  }
  // Each task logged under the array's job id and its task id.
  int logs = 0;
  for (const auto& entry : fs::directory_iterator(scratch / "cluster suite/slurm/logs")) {
    logs += entry.path().filename().string().rfind("member_", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(logs, 8);  // .out and .err of four tasks
}

}  // namespace
