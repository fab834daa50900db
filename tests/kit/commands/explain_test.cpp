// The deck explainer: one deck per pitfall, each giving its warning, and
// the example deck giving none.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "kit/kit_runs.h"

namespace {

using namespace kit_test;

const fs::path kExampleDeck = fs::path(SYNTHOSEIS_TEST_DATA_DIR) / "decks" / "example-design-spectrum" / "input.deck";

// The example deck with some lines replaced (1-based) and lines appended.
std::string example_with(const std::vector<std::pair<int, std::string>>& replaced,
                         const std::string& appended = "") {
  std::istringstream in(read_file(kExampleDeck));
  std::string line, out;
  for (int n = 1; std::getline(in, line); ++n) {
    // The edits are scanned in full for each line: of two edits for the same line the later wins,
    // and a number past the end of the deck matches nothing and is dropped silently.
    for (const auto& [number, text] : replaced) {
      if (number == n) line = text;
    }
    out += line + "\n";
  }
  return out + appended;
}

// One deck with the exit status it must give: 0 without warnings, 1 with at least one, 2 when the
// deck is refused. The name also becomes the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct ExplainCase {
  const char* name;
  std::string deck;
  int status;
  std::vector<std::string> expected;  // texts of the output (or of the message)
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const ExplainCase& c, std::ostream* os) { *os << c.name; }

class Explain : public ::testing::TestWithParam<ExplainCase> {};

TEST_P(Explain, NamesThePitfall) {
  const ExplainCase& c = GetParam();
  Scratch scratch(c.name);
  write_file(scratch / "site.deck", c.deck);
  const Outcome outcome = kit("explain '" + (scratch / "site.deck").string() + "'", scratch);
  EXPECT_EQ(outcome.status, c.status) << outcome.out << outcome.err;
  // The expected status, not the actual one, picks the stream: a refused deck leaves its message
  // on standard error and nothing on standard output.
  const std::string& text = c.status == 2 ? outcome.err : outcome.out;
  for (const std::string& expected : c.expected) {
    EXPECT_NE(text.find(expected), std::string::npos) << "missing: " << expected << "\n" << text;
  }
  const std::size_t warnings = [&] {
    std::size_t count = 0;
    // Stepping one past each hit keeps the search from finding the same one forever. The match
    // needs capitals and a colon, so the line "No warnings." is not counted.
    for (std::size_t at = outcome.out.find("WARNING:"); at != std::string::npos; at = outcome.out.find("WARNING:", at + 1)) {
      ++count;
    }
    return count;
  }();
  // This holds both ways: a stray warning fails a case of status 0, and status 1 without a printed
  // warning fails too. The count itself is not pinned, so a second warning passes unnoticed.
  EXPECT_EQ(warnings > 0, c.status == 1) << outcome.out;
  if (c.status == 2) {
    EXPECT_EQ(outcome.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Decks, Explain,
    ::testing::Values(
        ExplainCase{"example_deck_is_clean", example_with({}), 0,
                    {"No warnings.", "N_PTS_SIGNAL          2001 samples", "0.01 (0 or less: default 0.5 x T_TARGET_MIN)",
                     "PARAM_A0_EXP          1              -        amplitude factor of the exponential envelope\n"
                     "            -> not used by envelope type 2",
                     "spectrum periods      100 from 0.02 s to 4 s"}},
        ExplainCase{"line_after_last_target_point", example_with({}, "8.0 0.9\n"), 1,
                    {"1 line(s) after the last of the 4 target points are never read, from line 27 \"8.0 0.9\""}},
        ExplainCase{"values_after_last_target_point", example_with({{26, "4.0 1.25 8.0 0.9"}}), 1,
                    {"line 26 holds 2 value(s) after the last of the 4 target points"}},
        ExplainCase{"short_line_swallows_numeric_comment",
                    example_with({{19, "3"}, {20, "0 = acceleration, 1 = velocity"}, {22, "0 period, value"}}, "5.0 1.0\n"), 1,
                    {"the values of the optimization states and threshold (deck line 19) ran short: the read went on to "
                     "line 20 \"0 = acceleration, 1 = velocity\""}},
        ExplainCase{"short_line_then_unreadable", example_with({{11, "0.01"}, {12, "3.0 = PGA, gravity below"}}), 2,
                    {"Error reading the input deck at line 14: Bad real number in item 1 of list input",
                     "probable cause: the values of the time step and target PGA (deck line 11) ran short"}},
        ExplainCase{"pga_written_in_g", example_with({{11, "0.01 0.3"}}), 1,
                    {"PGA_TARGET = 0.3 m/s2 looks written in g", "would probably be 2.943"}},
        ExplainCase{"time_step_too_coarse", example_with({{11, "0.02 3.0"}}), 1,
                    {"DT_SIGNAL = 0.02 s is too coarse for the shortest target period 0.02 s"}},
        ExplainCase{"target_range_narrowed", example_with({{5, "0.01 5.0 0 0 0"}}), 1,
                    {"the target range 0.01 to 5 s is narrowed to the target points given: spectra span 0.02 to 4 s"}},
        ExplainCase{"seed_replaced", example_with({{15, "0 2 5 3 100 4"}}), 1,
                    {"RANDOM_SEED = 0 is replaced by the program with 123459876"}},
        ExplainCase{"not_a_number", example_with({{11, "0.01 NaN"}, {25, "0.5 Inf"}}), 1,
                    {"PGA_TARGET on deck line 11 is written as NaN", "VALUE_TARG_USER(3) of the target points is written as Inf"}},
        ExplainCase{"unbounded_cost", example_with({{7, "2 2.0 10.0 1.0"}, {11, "1e6 3.0"}}), 1,
                    {"DT_SIGNAL = 1e+06 s with DURATION_SIGNAL = 1 s gives 1 sample(s), yet the run takes an estimated"}},
        ExplainCase{"envelope_completions", example_with({{7, "4 0 10.0 20.0"}, {9, "0.5 1.0 0.5 0.1"}}), 0,
                    {"            -> 5 (0 or less: a quarter of the duration, and the plateau becomes 0)",
                     "            -> 1 (a power below 1 becomes 1)"}},
        ExplainCase{"stop_names_its_line", example_with({{15, "12345 2 5 3 10 4"}}), 2,
                    {"STOP NUMBER OF PERIODS FOR RESPONSE SPECTRUM MUST BE > 10 (N_PERIODS_SPECT, deck line 15: \"12345 2 5 3 10 4\")",
                     "ERROR: N_PERIODS_SPECT (Number of periods for response spectrum) MUST BE > 10"}},
        ExplainCase{"stop_in_the_echo", example_with({{7, "7 2.0 10.0 20.0"}}), 2,
                    {"STOP INVALID ENVELOPE FUNCTION TYPE (ENV_TYPE) SPECIFIED (ENV_TYPE, deck line 7"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The deck is never written, so the command meets a path that does not exist; it must end with the
// same status 2 as a deck that is refused.
TEST(ExplainCommand, UnreadableFileIsUnusableInput) {
  Scratch scratch("missing");
  const Outcome outcome = kit("explain '" + (scratch / "no-such.deck").string() + "'", scratch);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("cannot read"), std::string::npos) << outcome.err;
}

}  // namespace
