// A motion depends only on its seed, the deck and the iteration count:
// rerunning with motion 2's seed as the deck seed and a single motion must
// reproduce motion 2's summary, line for line.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/small_deck.h"

namespace {

using synthoseis::testing_support::ChildOutcome;
using synthoseis::testing_support::run_on_deck_text;

std::string deck_with(const std::string& seed_line) {
  synthoseis::testing_support::SmallDeck deck;
  deck.title = "MOTION SEED PROPERTY";
  deck.envelope = "2 0.5 1.5";
  deck.duration = "4.0";
  deck.dt = "0.02";
  deck.pga = "2.5";
  deck.seed_line = seed_line;
  deck.points = "0.05 5.0\n0.2 9.0\n0.6 8.0\n2.0 2.0";
  return deck.text();
}

std::string run(const std::string& deck) {
  const ChildOutcome outcome = run_on_deck_text(SYNTHOSEIS_PROGRAM, deck);
  EXPECT_EQ(outcome.status, 0);
  return outcome.out;
}

// The lines of one motion's summary, from its motion-number line through
// its selected equivalent difference.
std::vector<std::string> motion_summary(const std::string& report, int motion) {
  std::istringstream in(report);
  std::vector<std::string> lines;
  std::string line;
  bool inside = false;
  const std::regex start("RESULTS FOR GENERATED GROUND MOTION \\.+ +" + std::to_string(motion) +
                         " \\[#\\]");
  while (std::getline(in, line)) {
    if (!inside && std::regex_search(line, start)) inside = true;
    if (inside) {
      lines.push_back(line);
      if (line.find("SELECTED EQUIVALENT DIFFERENCE THIS MOTION") != std::string::npos) break;
    }
  }
  return lines;
}

TEST(MotionSeed, RerunningWithMotionTwosSeedReproducesMotionTwo) {
  const std::string two_motions = run(deck_with("12345 1 3 2 15 4"));
  const std::vector<std::string> second = motion_summary(two_motions, 2);
  ASSERT_EQ(second.size(), 8u);

  std::smatch seed;
  ASSERT_TRUE(std::regex_search(second[2], seed, std::regex("USING INITIAL SEED \\.+ +([0-9]+)")));
  EXPECT_NE(seed[1].str(), "12346") << "the next seed is drawn, not the deck seed plus one";

  const std::string one_motion = run(deck_with(seed[1].str() + " 1 3 1 15 4"));
  std::vector<std::string> rerun = motion_summary(one_motion, 1);
  ASSERT_EQ(rerun.size(), 8u);
  // Only the motion number differs.
  EXPECT_EQ(rerun[0].substr(0, 50), second[0].substr(0, 50));
  for (std::size_t i = 1; i < rerun.size(); ++i) EXPECT_EQ(rerun[i], second[i]) << i;
}

}  // namespace
