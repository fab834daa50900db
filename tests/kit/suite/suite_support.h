// Small decks and suite folders for the suite tests.
#pragma once

#include <string>

#include "kit/kit_runs.h"

namespace kit_test {

// A deck that runs in a fraction of a second: 2 s of motion, one
// iteration, no Phase 2, 11 spectrum periods, a flat-topped target.
struct SuiteDeck {
  std::string seed_line = "12345 1 1 1 11 3";
  std::string frequency_step = "0";  // 0: the program's default
  std::string duration = "2.0";
  std::string text() const {
    return "SUITE TEST DECK\nunit\nm\nperiods\n0.05 2.0 0 0 " + frequency_step + "\nenvelope\n1 0 0 " + duration +
           "\npower a0 alpha beta\n2.0 1.0 0.5 0.1\ntime step, pga\n0.01 3.0\ngravity\n9.81\nseed etc\n" +
           seed_line + "\ndamping\n0.05\nstates\n0 0.1\ntype\n0\npoints\n0.05 8.0\n0.5 8.0\n2.0 2.0\n";
  }
};

inline fs::path member_folder(const fs::path& suite, int index) {
  char name[32];
  std::snprintf(name, sizeof name, "member-%04d", index);
  return suite / "members" / name;
}

}  // namespace kit_test
