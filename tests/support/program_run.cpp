/*
 * Runs a program as a child process under chosen conditions and captures its output, its exit
 * status or signal, and the time it took. The parent prepares input and pipes, then forks; the
 * child rearranges its own descriptors, environment, limits and processor mask before execv. The
 * parent then drains the pipes before it waits, because a child blocked on a full pipe would never
 * end. Status 125 marks a setup step that failed in the child and 127 a failed execv, unless the
 * program itself returns those values.
 */
#include "support/program_run.h"

#include <sched.h>
#include <sys/prctl.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace synthoseis::testing_support {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string; binary mode keeps line ends as they are.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

// Something that must not fail in the parent; a test cannot go on without it.
void require(bool ok, const char* what) {
  // Meant for the parent: the forked child uses _exit instead, since an exception there would
  // unwind a second copy of the test process.
  if (!ok) throw std::runtime_error(std::string("test support: ") + what);
}

// Only makes a name, without creating the file. The process id separates test processes running
// side by side, the counter the calls within one.
fs::path scratch_file(const char* role) {
  static int counter = 0;
  return fs::temp_directory_path() / ("synthoseis-run-" + std::to_string(::getpid()) + "-" +
                                      std::to_string(++counter) + "-" + role);
}

void set_limit(int resource, const std::optional<rlim_t>& limit) {
  if (!limit) return;
  // Soft and hard limit are set together, so an unprivileged program cannot raise its own limit
  // again.
  const rlimit value{*limit, *limit};
  if (::setrlimit(resource, &value) != 0) _exit(125);
}

// Sets up descriptor 0 in the child; `ready_input` is prepared by the parent.
void child_input(const ChildSetup& setup, int ready_input) {
  switch (setup.input) {
    case ChildInput::kClosed:
      ::close(0);
      return;
    default:
      if (ready_input < 0 || ::dup2(ready_input, 0) < 0) _exit(125);
      if (ready_input != 0) ::close(ready_input);
  }
}

// Makes the terminal the controlling terminal of a new session and goes on
// in a child outside its foreground group, with SIGTTIN ignored: the kernel
// then fails every read of the terminal with EIO. The session leader waits
// and ends as its child did.
void read_terminal_from_background(const char* terminal) {
  if (::setsid() < 0) _exit(125);
  const int fd = ::open(terminal, O_RDWR);
  if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) < 0) _exit(125);
  const pid_t reader = ::fork();
  if (reader < 0) _exit(125);
  // The session leader stays in this branch until it ends; only the reader returns to run_child
  // and goes on to execv.
  if (reader > 0) {
    int raw = 0;
    while (::waitpid(reader, &raw, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(raw)) _exit(WEXITSTATUS(raw));
    // A reader killed by a signal is mirrored by dying of the same one, so run_child sees that
    // signal rather than an exit status.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    ::sigaction(WTERMSIG(raw), &default_action, nullptr);
    ::raise(WTERMSIG(raw));
    _exit(125);
  }
  // The reader's new process group is a background one, as the foreground group is still the
  // leader's.
  if (::setpgid(0, 0) < 0) _exit(125);
  struct sigaction ignore {};
  // An ignored signal stays ignored across execv, so this holds for the program too.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGTTIN, &ignore, nullptr);
  if (::dup2(fd, 0) < 0) _exit(125);
  ::close(fd);
}

// Reads the child's standard output and error until both close. A slow
// reader takes a little at a time with pauses, so that the child's writes
// find the pipe full.
void collect(int out_fd, int err_fd, bool slow, ChildOutcome& outcome) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open_count = 2;
  char buffer[65536];
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // poll skips negative descriptors, so a stream already closed stays in the array without
      // effect.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      // Only standard output is read slowly; standard error is drained at full speed even then.
      const std::size_t chunk = slow && i == 0 ? 1024 : sizeof buffer;
      const ssize_t got = ::read(fds[i].fd, buffer, chunk);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
        if (slow && i == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

}  // namespace

ChildOutcome run_child(const std::string& program, const ChildSetup& setup) {
  fs::path input_path;
  int ready_input = -1;
  int terminal_master = -1;
  std::string terminal_name;
  switch (setup.input) {
    case ChildInput::kText:
      input_path = scratch_file("deck");
      // The temporary stream is destroyed at the end of this statement, so the text is flushed and
      // closed before the file is opened for reading.
      std::ofstream(input_path, std::ios::binary) << setup.input_text;
      ready_input = ::open(input_path.c_str(), O_RDONLY | O_CLOEXEC);
      break;
    case ChildInput::kFile:
      ready_input = ::open(setup.input_file.c_str(), O_RDONLY | O_CLOEXEC);
      break;
    case ChildInput::kWriteOnly:
      input_path = scratch_file("write-only");
      ready_input = ::open(input_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      break;
    case ChildInput::kBackgroundTerminal:
      terminal_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      require(terminal_master >= 0 && ::grantpt(terminal_master) == 0 &&
                  ::unlockpt(terminal_master) == 0,
              "pseudo-terminal");
      terminal_name = ::ptsname(terminal_master);
      break;
    case ChildInput::kClosed:
      break;
  }
  require(setup.input == ChildInput::kClosed || setup.input == ChildInput::kBackgroundTerminal ||
              ready_input >= 0,
          "standard input");

  int out_pipe[2] = {-1, -1}, err_pipe[2];
  // Close-on-exec drops the original pipe ends at execv, while the dup2 copies on 1 and 2 stay
  // open.
  require(::pipe2(err_pipe, O_CLOEXEC) == 0, "pipe");
  const bool slow = setup.output == ChildOutput::kNonBlockingSlowReader;
  if (setup.output != ChildOutput::kFullDevice) {
    require(::pipe2(out_pipe, O_CLOEXEC) == 0, "pipe");
    // The pipe is made small and its write end non-blocking. That flag belongs to the open file
    // description, which the child's descriptor 1 shares, so a write to the full pipe fails with
    // EAGAIN instead of waiting.
    if (slow) {
      ::fcntl(out_pipe[1], F_SETPIPE_SZ, 4096);
      ::fcntl(out_pipe[1], F_SETFL, ::fcntl(out_pipe[1], F_GETFL) | O_NONBLOCK);
    }
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : setup.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  require(pid >= 0, "fork");
  if (pid == 0) {
    // Output first, so that no descriptor opened here lands on a closed 0.
    const int out_fd = setup.output == ChildOutput::kFullDevice
                           ? ::open("/dev/full", O_WRONLY | O_CLOEXEC)
                           : out_pipe[1];
    if (out_fd < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_pipe[1], 2) < 0) _exit(125);
    if (setup.input == ChildInput::kBackgroundTerminal) {
      read_terminal_from_background(terminal_name.c_str());
    } else {
      child_input(setup, ready_input);
    }
    for (const std::string& change : setup.environment) {
      // "NAME=value" sets and a bare "NAME" removes. Only the first equals sign splits: "A=b=c"
      // gives A the value "b=c".
      const auto equals = change.find('=');
      if (equals == std::string::npos) {
        ::unsetenv(change.c_str());
      } else {
        ::setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
      }
    }
    set_limit(RLIMIT_AS, setup.address_space_limit);
    set_limit(RLIMIT_STACK, setup.stack_limit);
    if (setup.one_processor) {
      cpu_set_t mask;
      CPU_ZERO(&mask);
      if (::sched_getaffinity(0, sizeof(mask), &mask) != 0) _exit(125);
      // Takes the lowest processor in the inherited mask, which need not be 0: with 2 and 3
      // allowed, first ends at 2.
      int first = 0;
      while (first < CPU_SETSIZE && !CPU_ISSET(first, &mask)) ++first;
      CPU_ZERO(&mask);
      CPU_SET(first, &mask);
      if (::sched_setaffinity(0, sizeof(mask), &mask) != 0) _exit(125);
    }
    ::execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (ready_input >= 0) ::close(ready_input);
  // The parent must give up its own write ends, or collect would never see end of file.
  if (out_pipe[1] >= 0) ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  ChildOutcome outcome;
  if (out_pipe[0] >= 0) {
    collect(out_pipe[0], err_pipe[0], slow, outcome);
  } else {
    // With no output pipe, /dev/null stands in: it reports end of file at once, so collect still
    // counts two streams and outcome.out stays empty.
    collect(::open("/dev/null", O_RDONLY), err_pipe[0], false, outcome);
  }
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  outcome.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.exited = WIFEXITED(raw);
  outcome.status = outcome.exited ? WEXITSTATUS(raw) : -1;
  outcome.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  if (terminal_master >= 0) ::close(terminal_master);
  // Only scratch files set input_path, so a caller's own input_file is never removed.
  if (!input_path.empty()) fs::remove(input_path);
  return outcome;
}

ChildOutcome run_on_deck_text(const std::string& program, const std::string& deck) {
  ChildSetup setup;
  setup.input_text = deck;
  return run_child(program, setup);
}

ChildOutcome run_on_deck_file(const std::string& program, const fs::path& deck,
                              const std::vector<std::string>& environment,
                              bool one_processor) {
  ChildSetup setup;
  setup.input = ChildInput::kFile;
  setup.input_file = deck;
  setup.environment = environment;
  setup.one_processor = one_processor;
  return run_child(program, setup);
}

CpuHog::CpuHog() {
  pid_ = ::fork();
  // The child never leaves this branch; it spins until a signal ends it, with the alarm as a limit
  // of 900 seconds.
  if (pid_ == 0) {
    // Never outlives the test, even when the test process dies.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::alarm(900);
    volatile unsigned long spin = 0;
    while (true) spin = spin + 1;
  }
}

CpuHog::~CpuHog() {
  // After a failed fork pid_ is -1, and kill(-1) would signal every process the user may signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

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

}  // namespace synthoseis::testing_support
