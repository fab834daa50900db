#include "driver/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/stop.h"
#include "base/version.h"
#include "driver/run_driver.h"

namespace synthoseis {

namespace {

// A wrong argument is unusable input, like a deck that cannot be read.
constexpr int kExitWrongArgument = kExitUnreadableInput;

enum class Request {
  kRunDeck,  // no argument: read the deck on standard input
  kHelp,
  kVersion,
  kMisuse,
};

// The command line as one value, before anything is done with it.
struct CommandLine {
  Request request = Request::kRunDeck;
  std::string unexpected;  // the first argument not understood (kMisuse)
};

CommandLine read_command_line(int argc, const char* const argv[]) {
  if (argc <= 1) return {};
  const std::string_view first = argv[1];
  if (argc == 2 && first == "--help") return {Request::kHelp, {}};
  if (argc == 2 && first == "--version") return {Request::kVersion, {}};
  // The first argument that has no place: with --help or --version, the
  // one after it.
  const bool known = first == "--help" || first == "--version";
  return {Request::kMisuse, known ? argv[2] : argv[1]};
}

// The first line is the program's name and purpose, then the usage lines,
// then paragraphs and "Heading:" blocks of indented entries: the manual page
// synthoseis(1) is made from this text at build time.
constexpr std::string_view kHelp =
    R"(synthoseis: artificial earthquake ground motion matching a target design spectrum
Usage: synthoseis < DECK > REPORT
       synthoseis --help | --version

Reads one input deck on standard input: the target spectrum (spectral
accelerations or pseudo-velocities at a few periods), the duration and time
step of the record, an intensity envelope, the target peak ground
acceleration and the damping ratios. Synthesises candidate motions from a
power spectral density derived from the target, refines them in the
frequency domain (Phase 1), improves the best one with corrective wavelets
in the time domain (Phase 2), and writes a fixed-layout report on standard
output: every parameter, both phases, the final motion's peak values and
intensity measures, its response spectra at every damping ratio and its
full time history. The program opens no file and takes no argument but
the two options below.

Options:
  --help     print this help on standard output and exit
  --version  print the version on standard output and exit

Exit status:
  0  the run ended normally, or stopped on one of its own checks; a stop
     writes one line beginning with "STOP " on standard error
  1  the report could not be written, or the system refused what the run
     needs (one line on standard error names the cause)
  2  the deck could not be read (standard error names the deck line and
     the item), or an argument other than the options above was given

Environment:
  SYNTHOSEIS_THREADS  the number of threads of a run, a whole number from
                      1 (above 16 counts as 16); by default as many as the
                      deck's spectra pay for, within the processors the
                      run may use that other work leaves free. It never
                      changes the report.

Example:
  synthoseis < design-spectrum.deck > report.txt 2> stderr.txt
  synthoseis-kit explain design-spectrum.deck
)";

constexpr std::string_view kUsage = "Usage: synthoseis < DECK > REPORT";

// An argument as it may appear inside one line of standard error.
std::string printable(std::string_view argument) {
  std::string text(argument);
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return text;
}

void write_standard_error(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Help and version go to standard output; a failure to write them is told
// like a report that cannot be written.
int answer_on_standard_output(std::string_view what, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return kExitNormal;
  write_standard_error("ERROR: the " + std::string(what) +
                       " could not be written to standard output: " + std::strerror(errno) + "\n");
  return kExitRunFailure;
}

// A person at the terminal, not a script: standard input is the terminal
// and this process is its foreground job. A background job could not read
// the terminal anyway; its failure to read is reported like any other.
bool deck_awaited_from_terminal() {
  return ::isatty(STDIN_FILENO) == 1 && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

}  // namespace

int run_from_command_line(int argc, const char* const argv[]) {
  const CommandLine command_line = read_command_line(argc, argv);
  switch (command_line.request) {
    case Request::kHelp:
      return answer_on_standard_output("help", kHelp);
    case Request::kVersion:
      return answer_on_standard_output("version",
                                       "synthoseis " + std::string(program_version()) + "\n");
    case Request::kMisuse:
      write_standard_error(std::string(kUsage) + " (the deck comes on standard input; '" +
                           printable(command_line.unexpected) +
                           "' is not an argument of synthoseis, see synthoseis --help)\n");
      return kExitWrongArgument;
    case Request::kRunDeck:
      break;
  }
  if (deck_awaited_from_terminal()) {
    write_standard_error("synthoseis: reading the input deck from the terminal, end it with "
                         "Ctrl-D (" + std::string(kUsage) + ")\n");
  }
  return RUN_PROGRAM();
}

}  // namespace synthoseis
