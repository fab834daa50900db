// Warnings about a deck that reads and passes every check: values written
// as NaN or Inf, and the estimated cost of its run.
#include "driver/deck_warnings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/capacities.h"
#include "base/constants.h"

namespace synthoseis {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The values of the sample design-spectrum deck as the reader leaves them:
// 20 s at 0.01 s (2001 samples), periods 0.02 to 4 s, 3 motions of 5
// iterations, 100 periods, 2 damping ratios, 3 optimization states.
DeckValues sample_deck() {
  DeckValues deck;
  deck.T_TARGET_MIN = 0.02;
  deck.T_TARGET_MAX = 4.0;
  deck.T_CONT_MIN = 0.02;
  deck.T_CONT_MAX = 4.0;
  deck.REL_FREQ_INC = 0.01;
  deck.ENV_TYPE = 2;
  deck.ENV_RISE_TIME = 2.0;
  deck.ENV_PLATEAU_TIME = 10.0;
  deck.DURATION_SIGNAL = 20.0;
  deck.PARAM_POWER_RISE = 2.0;
  deck.PARAM_A0_EXP = 1.0;
  deck.PARAM_ALPHA_EXP = 0.5;
  deck.PARAM_BETA_EXP = 0.1;
  deck.DT_SIGNAL = 0.01;
  deck.PGA_TARGET = 3.0;
  deck.GRAV_ACCEL = 9.81;
  deck.RANDOM_SEED = 12345;
  deck.N_DAMP_RATIOS = 2;
  deck.N_ITER_MATCH = 5;
  deck.N_MOTIONS = 3;
  deck.N_PERIODS_SPECT = 100;
  deck.N_PTS_TARGET_SPECT = 4;
  deck.DAMP_RATIOS = {0.05, 0.02};
  deck.MAX_STATES = 3;
  deck.TD_IMPROVE_THRESHOLD = 0.1;
  const double periods[] = {0.02, 0.1, 0.5, 4.0};
  const double values[] = {4.0, 10.0, 10.0, 1.25};
  for (int i = 0; i < 4; ++i) {
    deck.PERIOD_TARG_USER[i] = periods[i];
    deck.VALUE_TARG_USER[i] = values[i];
  }
  deck.N_PTS_SIGNAL = 2001;
  deck.OMEGA_CONT_MAX = TWO_PI / deck.T_CONT_MIN;
  deck.OMEGA_CONT_MIN = TWO_PI / deck.T_CONT_MAX;
  return deck;
}

TEST(NonFiniteDeckValues, NoneInAFiniteDeck) {
  EXPECT_TRUE(non_finite_deck_values(sample_deck()).empty());
}

// Every kind of value, named in deck order; elements past the counts the
// deck gives are not values of the deck and are not named.
TEST(NonFiniteDeckValues, NamedInDeckOrderWithTheirIndex) {
  DeckValues deck = sample_deck();
  deck.VALUE_TARG_USER[2] = -kInf;
  deck.T_TARGET_MIN = kNaN;
  deck.DAMP_RATIOS[1] = kInf;
  deck.DAMP_RATIOS[2] = kNaN;  // beyond N_DAMP_RATIOS = 2
  deck.PERIOD_TARG_USER[4] = kNaN;  // beyond N_PTS_TARGET_SPECT = 4
  deck.PGA_TARGET = kNaN;
  deck.TD_IMPROVE_THRESHOLD = kInf;
  deck.PERIOD_TARG_USER[1] = kNaN;
  const std::vector<std::string> expected = {"T_TARGET_MIN",         "PGA_TARGET",
                                             "DAMP_RATIOS(2)",       "TD_IMPROVE_THRESHOLD",
                                             "PERIOD_TARG_USER(2)", "VALUE_TARG_USER(3)"};
  EXPECT_EQ(non_finite_deck_values(deck), expected);
}

// The sample deck's shortest period, 0.02 s at 0.01 s, takes 5 sub-steps of
// 0.002 s per record step over 2001 samples and 4 steps of free vibration
// (two periods): 10025 sub-steps, more than the 2801 of the 4 s period (one
// sub-step, 800 steps of free vibration).
TEST(EstimatedRunCost, WorkedSubStepsOfTheSampleDeck) {
  EXPECT_EQ(estimated_run_cost(sample_deck()).substeps_per_oscillator, 10025.0);
}

struct CostCase {
  const char* name;
  std::function<void(DeckValues&)> edit;
  double at_least;  // bounds of the estimated total
  double at_most;
};

const CostCase kCostCases[] = {
    // 15 Phase 1 spectra, 3 states of nominal sweeps, one final spectrum
    // at each damping ratio, and 15 syntheses of ~530 frequencies.
    {"sample_deck", [](DeckValues&) {}, 1.0e9, 1.0e11},
    // A time step far beyond the duration leaves one sample, but the
    // shortest period still needs 5e7 sub-steps per step.
    {"time_step_far_beyond_the_duration",
     [](DeckValues& d) { d.DT_SIGNAL = 1.0e5; d.N_PTS_SIGNAL = 1; }, 1.0e13, kInf},
    // A NaN keeps Phase 2 sweeping to its limit: 100 times the nominal.
    {"nan_target_value", [](DeckValues& d) { d.VALUE_TARG_USER[1] = kNaN; }, 1.0e11, 1.0e13},
    {"no_motions", [](DeckValues& d) { d.N_MOTIONS = 0; }, 0.0, 0.0},
    {"no_phase2", [](DeckValues& d) { d.MAX_STATES = 0; }, 1.0e7, 1.0e9},
    // The capacity checks stop these runs before any spectrum.
    {"samples_beyond_capacity", [](DeckValues& d) { d.N_PTS_SIGNAL = MAX_ACC_PTS + 1; }, 0.0, 0.0},
    {"periods_beyond_capacity", [](DeckValues& d) { d.N_PERIODS_SPECT = MAX_SPECT_PTS + 1; }, 0.0,
     0.0},
};

class EstimatedRunCostCases : public ::testing::TestWithParam<CostCase> {};

TEST_P(EstimatedRunCostCases, WithinItsBounds) {
  DeckValues deck = sample_deck();
  GetParam().edit(deck);
  const RunCostEstimate cost = estimated_run_cost(deck);
  EXPECT_GE(cost.total, GetParam().at_least);
  EXPECT_LE(cost.total, GetParam().at_most);
}

INSTANTIATE_TEST_SUITE_P(Decks, EstimatedRunCostCases, ::testing::ValuesIn(kCostCases),
                         [](const ::testing::TestParamInfo<CostCase>& info) {
                           return std::string(info.param.name);
                         });

// Phase 1 synthesis: 15 iterations over 2001 samples of a grid from 0.25 to
// 50 Hz in steps of 1 %, ln(200) / ln(1.01) + 1 = 533 frequencies.
TEST(EstimatedRunCost, SynthesisTermsOfTheSampleDeck) {
  EXPECT_EQ(estimated_run_cost(sample_deck()).synthesis_terms, 15.0 * 533.0 * 2001.0);
}

}  // namespace
}  // namespace synthoseis
