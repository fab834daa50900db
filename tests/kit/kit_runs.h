// Running synthoseis and synthoseis-kit as a user does, in a scratch folder
// of the test's own, through the tests' one process runner
// (support/program_run.h).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/program_run.h"
#include "support/small_deck.h"

namespace kit_test {

namespace fs = std::filesystem;

using synthoseis::testing_support::read_file;
using synthoseis::testing_support::SmallDeck;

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
inline Outcome run(const std::string& command_line, const Scratch& /*scratch*/, const fs::path& output = {}) {
  synthoseis::testing_support::ChildSetup setup;
  setup.arguments = {"-c", command_line};
  setup.input = synthoseis::testing_support::ChildInput::kFile;
  setup.input_file = "/dev/null";
  const synthoseis::testing_support::ChildOutcome child = synthoseis::testing_support::run_child("/bin/sh", setup);
  Outcome outcome;
  outcome.status = child.exited ? child.status : -1;
  outcome.err = child.err;
  if (output.empty()) {
    outcome.out = child.out;
  } else {
    write_file(output, child.out);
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

}  // namespace kit_test
