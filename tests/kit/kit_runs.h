// Running synthoseis and synthoseis-kit as a user does, in a scratch folder
// of the test's own.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kit_test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct Outcome {
  std::string out, err;
  int status = -1;
};

// A folder removed with everything in it when the test ends.
class Scratch {
 public:
  explicit Scratch(const std::string& name)
      : path_(fs::temp_directory_path() / ("synthoseis-kit-test-" + std::to_string(::getpid()) + "-" + name)) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Scratch() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Runs a shell command line with standard output and error captured
// (standard output into the given file when there is one).
inline Outcome run(const std::string& command_line, const Scratch& scratch, const fs::path& output = {}) {
  const fs::path out = output.empty() ? scratch / ".out" : output, err = scratch / ".err";
  const std::string command = command_line + " > '" + out.string() + "' 2> '" + err.string() + "'";
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.err = read_file(err);
  fs::remove(err);
  if (output.empty()) {
    outcome.out = read_file(out);
    fs::remove(out);
  }
  return outcome;
}

inline Outcome kit(const std::string& arguments, const Scratch& scratch) {
  return run(std::string("'") + SYNTHOSEIS_KIT_PROGRAM + "' " + arguments, scratch);
}

// Runs the program on a deck file and writes its report beside it.
inline Outcome run_synthoseis(const fs::path& deck, const fs::path& report, const Scratch& scratch) {
  return run(std::string("'") + SYNTHOSEIS_PROGRAM + "' < '" + deck.string() + "'", scratch, report);
}

// A small deck that runs in a moment: one motion, one iteration, no
// Phase 2, 11 spectrum periods.
struct SmallDeck {
  std::string title = "KIT TEST DECK";
  std::string unit = "m";
  double duration = 1.0;
  std::string dt = "0.01";
  std::string pga = "3.0";
  std::string gravity = "9.81";
  std::string damping = "0.05";
  int n_damping = 1;
  int n_periods = 11;
  std::string text() const {
    return title + "\nunit\n" + unit + "\nperiods\n0.05 2.0 0 0 0\nenvelope\n1 0 0 " +
           std::to_string(duration) + "\npower a0 alpha beta\n2.0 1.0 0.5 0.1\ntime step, pga\n" + dt + " " + pga +
           "\ngravity\n" + gravity + "\nseed etc\n12345 " + std::to_string(n_damping) +
           " 1 1 " + std::to_string(n_periods) + " 3\ndamping\n" + damping + "\nstates\n0 0.1\ntype\n0\npoints\n0.05 8.0\n0.5 8.0\n2.0 2.0\n";
  }
};

}  // namespace kit_test
