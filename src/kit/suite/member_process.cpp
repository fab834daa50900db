/*
 * Forks and executes a child with redirected standard streams and, on request, a fixed set of
 * cores, and answers small questions of machine and process identity. The argument vector, core
 * mask and paths are built in the parent, so the child finds them ready between fork and exec. A
 * failed fork reaches the caller as text, while a later failure shows in the child's exit status.
 */
#include "kit/suite/member_process.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace synthoseis::kit {

StartedProcess start_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& standard_error, const std::vector<int>& cores) {
  StartedProcess started;
  // Everything the child needs is made before the fork: after it, the
  // child only calls what is safe there.
  const std::string threads_text = std::to_string(cores.size());
  cpu_set_t own_cores;
  CPU_ZERO(&own_cores);
  for (int core : cores) CPU_SET(core, &own_cores);
  const std::string program_text = program.string(), error_path = standard_error.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program_text.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    started.failure = std::string("cannot start a member: ") + std::strerror(errno);
    return started;
  }
  if (pid == 0) {
    // The child ends with the suite: an interrupted suite leaves no
    // member running on.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that died between the fork and prctl would never trigger the death signal; the
    // changed parent id gives that case away.
    if (::getppid() != parent) ::_exit(127);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    const int err = ::open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(in);
    ::close(out);
    ::close(err);
    if (!cores.empty()) {
      ::sched_setaffinity(0, sizeof own_cores, &own_cores);
      ::setenv("SYNTHOSEIS_THREADS", threads_text.c_str(), 1);
    }
    ::execv(program_text.c_str(), argv.data());
    // Reached only when execv fails; descriptor 2 already points at the error file, so the message
    // lands there.
    const char* message = "cannot run synthoseis-kit\n";
    (void)!::write(2, message, std::strlen(message));
    ::_exit(127);
  }
  started.pid = pid;
  return started;
}

std::string host_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "host";
  return name;
}

long process_id() { return static_cast<long>(::getpid()); }

// Signal 0 delivers nothing and only tests for the process; ESRCH alone means gone, so a refusal
// with EPERM counts as alive.
bool process_alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

}  // namespace synthoseis::kit
