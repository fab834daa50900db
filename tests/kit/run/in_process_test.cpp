// The in-process run, the run value's first source: on every deck case the
// program's report, standard error and status; the warnings the run kept
// are the report's WARNING lines; the stop message is the stop's; the deck,
// read once, is what a separate reading of it gives; and the numbers are
// those of a fresh process whatever floating-point state the caller left.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cfenv>
#include <sstream>
#include <string>
#include <vector>

#include "kit/kit_runs.h"
#include "support/deck_cases.h"
#include "kit/run/in_process.h"
#include "kit/run/library_calls.h"
#include "support/report_capture.h"

namespace {

using namespace kit_test;
namespace sk = synthoseis::kit;
using synthoseis::DeckGroup;

const fs::path kCases = fs::path(SYNTHOSEIS_TEST_DATA_DIR) / "decks";

// The report's WARNING lines, as a run's warnings word them.
std::vector<std::string> warning_lines(const std::string& report) {
  std::vector<std::string> warnings;
  for (const std::string& line : synthoseis::testing_support::trimmed_lines(report)) {
    if (line.starts_with("WARNING")) warnings.push_back(line);
  }
  return warnings;
}

class InProcessDeckCase : public ::testing::TestWithParam<std::string> {};

TEST_P(InProcessDeckCase, IsTheProgramWithItsWarningsStopAndDeckAsValues) {
  const fs::path dir = kCases / GetParam();
  const std::string deck = read_file(dir / "input.deck");
  const sk::FinishedRun run = sk::run_in_process("input.deck", deck);

  EXPECT_EQ(run.exit_status, fs::exists(dir / "status") ? std::stoi(read_file(dir / "status")) : 0);
  EXPECT_EQ(run.standard_error, fs::exists(dir / "stderr.txt") ? read_file(dir / "stderr.txt") : "");
  if (fs::exists(dir / "report.txt")) {
    EXPECT_TRUE(run.report == read_file(dir / "report.txt"));
  } else {
    const std::string head = read_file(dir / "report.head");
    EXPECT_TRUE(run.report.starts_with(head));
  }

  // The warnings kept as the run wrote them, in the report's order.
  if (run.end == sk::RunEnd::complete) {
    EXPECT_EQ(run.warnings, warning_lines(run.report));
  } else {
    EXPECT_TRUE(run.warnings.empty());
  }
  // The stop's message, as its line gives it.
  if (run.end == sk::RunEnd::stopped) {
    EXPECT_NE(run.standard_error.find("STOP " + run.stop_message + "\n"), std::string::npos) << run.stop_message;
    EXPECT_FALSE(run.stop_message.empty());
  } else {
    EXPECT_EQ(run.stop_message, "");
  }

  // The deck read once by the run is the deck a reading of its own gives.
  const sk::PreparedDeck alone = sk::prepare_deck(deck);
  EXPECT_EQ(run.deck.status, alone.status);
  EXPECT_EQ(run.deck.message, alone.message);
  EXPECT_EQ(run.deck.target_periods, alone.target_periods);
  EXPECT_EQ(run.deck.target_sa, alone.target_sa);
  EXPECT_EQ(run.deck.target_sv, alone.target_sv);
  EXPECT_EQ(run.deck.spectrum_periods, alone.spectrum_periods);
  EXPECT_EQ(run.deck.spectrum_target_sv, alone.spectrum_target_sv);
  for (int g = 0; g < synthoseis::kDeckGroups; ++g) {
    EXPECT_EQ(run.deck.layout.groups[g].first_line, alone.layout.groups[g].first_line) << g;
    EXPECT_EQ(run.deck.layout.groups[g].last_line, alone.layout.groups[g].last_line) << g;
  }
  const synthoseis::DeckValues& a = run.deck.deck;
  const synthoseis::DeckValues& b = alone.deck;
  EXPECT_EQ(a.TITLE, b.TITLE);
  EXPECT_EQ(a.RANDOM_SEED, b.RANDOM_SEED);  // before Phase 1 moves it on
  EXPECT_EQ(run.seed_given, b.RANDOM_SEED);
  EXPECT_EQ(a.N_PTS_SIGNAL, b.N_PTS_SIGNAL);
  EXPECT_EQ(a.ENV_RISE_TIME, b.ENV_RISE_TIME);
  EXPECT_EQ(a.T_TARGET_MIN, b.T_TARGET_MIN);
  EXPECT_EQ(a.T_TARGET_MAX, b.T_TARGET_MAX);
  if (alone.status == sk::PreparedDeck::Status::ready) {
    EXPECT_EQ(run.deck.echo, alone.echo);
    EXPECT_TRUE(run.report.starts_with(alone.echo));
  }
}

INSTANTIATE_TEST_SUITE_P(Decks, InProcessDeckCase, ::testing::ValuesIn(synthoseis::testing_support::deck_case_names()), [](const auto& info) {
  return synthoseis::testing_support::test_name_of(info.param);
});

// A run starts as in a fresh process: flags the caller raised are not in
// its note, and a caller's flush-to-zero and rounding change no bit; the
// caller's environment is back afterwards.
TEST(InProcessRun, RunsInAFreshFloatingPointEnvironment) {
  const std::string stop_deck = read_file(kCases / "stop-duration-below-1" / "input.deck");
  const sk::FinishedRun clean = sk::run_in_process("a.deck", stop_deck);
  const sk::FinishedRun plain = sk::run_in_process("a.deck", SmallDeck().text());

  const unsigned control = _mm_getcsr();
  std::feraiseexcept(FE_INVALID | FE_DIVBYZERO);
  _mm_setcsr(_mm_getcsr() | 0x8040u);  // flush-to-zero, denormals-are-zero
  std::fesetround(FE_UPWARD);
  const sk::FinishedRun stopped = sk::run_in_process("a.deck", stop_deck);
  const sk::FinishedRun computed = sk::run_in_process("a.deck", SmallDeck().text());
  const unsigned after = _mm_getcsr();
  const int round_after = std::fegetround();
  const bool flags_after = std::fetestexcept(FE_INVALID) != 0;
  std::fesetround(FE_TONEAREST);
  _mm_setcsr(control);
  std::feclearexcept(FE_ALL_EXCEPT);

  EXPECT_EQ(stopped.standard_error, clean.standard_error);
  EXPECT_EQ(computed.report, plain.report);
  EXPECT_EQ(computed.acceleration, plain.acceleration);
  EXPECT_EQ(after & 0x8040u, 0x8040u);
  EXPECT_EQ(round_after, FE_UPWARD);
  EXPECT_TRUE(flags_after);
}

}  // namespace
