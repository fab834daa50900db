// Small decks and suite folders for the suite tests.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kit/kit_runs.h"

namespace kit_test {

// The suites' deck: the small deck of 2 s.
struct SuiteDeck : SmallDeck {
  SuiteDeck() {
    title = "SUITE TEST DECK";
    duration = "2.0";
  }
};

// What `suite run` of the suites' deck ends with: its members warn that the
// Housner intensity (0.1 to 2.5 s) reaches beyond the deck's 2 s
// (INTERPOLATE_LOG_LOG), and a suite with warnings ends with status 1.
inline constexpr int kSuiteDeckRunStatus = 1;

inline fs::path member_folder(const fs::path& suite, int index) {
  char name[32];
  std::snprintf(name, sizeof name, "member-%04d", index);
  return suite / "members" / name;
}

// synthoseis-kit started in the background, its standard output and error
// into files, so that several race for one suite folder.
inline pid_t start_kit(const std::vector<std::string>& arguments, const fs::path& out, const fs::path& err) {
  std::vector<std::string> words = {SYNTHOSEIS_KIT_PROGRAM};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// How a process started so ended.
struct Ending {
  bool exited = false;
  int status = -1;  // exit status, or the signal
};
inline Ending wait_for_kit(pid_t pid) {
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(raw) ? Ending{true, WEXITSTATUS(raw)} : Ending{false, WIFSIGNALED(raw) ? WTERMSIG(raw) : -1};
}

}  // namespace kit_test
