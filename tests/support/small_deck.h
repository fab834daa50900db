// The one builder of small decks for the tests: a deck that runs in a
// moment (one motion, one iteration, no Phase 2, 11 spectrum periods, a
// flat-topped target), each field the text written on its line, so that a
// test changes only what it is about.
#pragma once

#include <string>

namespace synthoseis::testing_support {

struct SmallDeck {
  std::string title = "KIT TEST DECK";
  std::string unit = "m";
  std::string frequency_step = "0";    // REL_FREQ_INC; 0: the program's default
  std::string envelope = "1 0 0";      // ENV_TYPE, ENV_RISE_TIME, ENV_PLATEAU_TIME
  std::string duration = "1.000000";   // DURATION_SIGNAL
  std::string dt = "0.01";
  std::string pga = "3.0";
  std::string gravity = "9.81";
  int n_damping = 1;
  int n_periods = 11;
  // The counts line as written; "" for "12345 N_DAMP 1 1 N_PERIODS 3".
  std::string seed_line;
  std::string damping = "0.05";
  std::string states = "0 0.1";
  std::string points = "0.05 8.0\n0.5 8.0\n2.0 2.0";

  std::string text() const {
    const std::string counts = seed_line.empty() ? "12345 " + std::to_string(n_damping) + " 1 1 " +
                                                       std::to_string(n_periods) + " 3"
                                                 : seed_line;
    return title + "\nunit\n" + unit + "\nperiods\n0.05 2.0 0 0 " + frequency_step + "\nenvelope\n" + envelope + " " +
           duration + "\npower a0 alpha beta\n2.0 1.0 0.5 0.1\ntime step, pga\n" + dt + " " + pga + "\ngravity\n" +
           gravity + "\nseed etc\n" + counts + "\ndamping\n" + damping + "\nstates\n" + states + "\ntype\n0\npoints\n" +
           points + "\n";
  }
};

}  // namespace synthoseis::testing_support
