// Running a built program from outside, as a user or a parent process
// would: its standard input, output and error and its resource limits set
// up per case, its outcome collected whole.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace synthoseis::testing_support {

std::string read_file(const std::filesystem::path& path);

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer reserves far more address space than any limit a
// test sets: cases with an address-space limit cannot run under it.
inline constexpr bool kAddressLimitsWork = false;
#else
inline constexpr bool kAddressLimitsWork = true;
#endif

inline constexpr rlim_t kMegabyte = 1024 * 1024;

// How the child's standard input is set up.
enum class ChildInput {
  kText,            // `input_text`, from a file
  kFile,            // `input_file`, opened for reading
  kClosed,          // no descriptor 0 at all
  kWriteOnly,       // a descriptor open for writing only
  kBackgroundTerminal,  // a terminal read from outside its foreground group: reads fail with EIO
};

// How the child's standard output is set up.
enum class ChildOutput {
  kCapture,                // a pipe read as fast as it fills
  kFullDevice,             // /dev/full: every write fails
  kNonBlockingSlowReader,  // a small non-blocking pipe read slowly
};

struct ChildSetup {
  std::vector<std::string> arguments;
  ChildInput input = ChildInput::kText;
  std::string input_text;
  std::filesystem::path input_file;
  ChildOutput output = ChildOutput::kCapture;
  std::optional<rlim_t> address_space_limit;  // bytes (ulimit -v)
  std::optional<rlim_t> stack_limit;          // bytes, also the default thread stack
  bool one_processor = false;                 // pinned to the first processor it may use
  // Environment changes in the child: NAME=VALUE sets a variable, a bare
  // NAME removes it.
  std::vector<std::string> environment;
};

struct ChildOutcome {
  std::string out, err;
  bool exited = false;  // ended by exit (not by a signal)
  int status = -1;      // exit status when exited
  int signal = 0;       // the ending signal otherwise
  double seconds = 0;   // wall-clock time from start to end
};

ChildOutcome run_child(const std::string& program, const ChildSetup& setup);

// The program on a deck given as text or as a file, standard output and
// error captured.
ChildOutcome run_on_deck_text(const std::string& program, const std::string& deck);
ChildOutcome run_on_deck_file(const std::string& program, const std::filesystem::path& deck,
                              const std::vector<std::string>& environment = {},
                              bool one_processor = false);

// A process that only burns processor time while the object lives, to
// compete with a program under test for the cores.
class CpuHog {
 public:
  CpuHog();
  ~CpuHog();
  CpuHog(const CpuHog&) = delete;
  CpuHog& operator=(const CpuHog&) = delete;

 private:
  pid_t pid_ = -1;
};

// The first line where two texts differ, for a readable failure.
std::string first_difference(const std::string& expected, const std::string& actual);

}  // namespace synthoseis::testing_support
