// Phase 1: motions, iterations, selection and the report lines, on a small
// setup (8 s record, 11 periods, a few dozen harmonics).
#include "synthesis/phase1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "conditioning/pga.h"
#include "base/capacities.h"
#include "base/constants.h"
#include "support/report_capture.h"
#include "synthesis/envelope.h"
#include "synthesis/frequency_grid.h"
#include "synthesis/psdf.h"
#include "synthesis/random.h"

#include <bit>

#include "base/float_flags.h"
#include "base/helper_storage.h"
#include "base/worker_pool.h"

namespace synthoseis {
namespace {

using testing_support::CapturedReport;

// Splits captured text into lines. Empty lines are kept and a final newline adds no extra entry,
// so "a\n\nb\n" gives 3 lines. The exact line counts in the tests depend on both.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A labelled line: columns 11-55 label, 57-67 value text, 69- unit.
struct Labelled {
  std::string label, value, unit;
};

// Columns are 1-based in the layout and 0-based here: columns 11-55 are substr(10, 45), and the
// single blanks at columns 56 and 68 are indices 55 and 67. The checks are EXPECT because ASSERT
// cannot be used in a function that returns a value. A short line therefore returns empty fields,
// which keeps substr from throwing.
Labelled parse_labelled(const std::string& line) {
  EXPECT_GE(line.size(), 69u) << line;
  if (line.size() < 69) return {};
  EXPECT_EQ(line.substr(0, 10), std::string(10, ' ')) << line;
  EXPECT_EQ(line[55], ' ') << line;
  EXPECT_EQ(line[67], ' ') << line;
  return {line.substr(10, 45), line.substr(56, 11), line.substr(68)};
}

const std::string kHeading[] = {
    "",
    std::string(80, '*'),
    "    PHASE 1: GENERATION OF SEISMIC MOTIONS WITH FREQUENCY DOMAIN OPTIMIZATION",
    std::string(80, '*'),
};

class Phase1 : public ::testing::Test {
 protected:
  // Eleven is the smallest count COMPUTE_PSDF_FROM_SV accepts, since it stops at 10 points or
  // fewer.
  static constexpr int kPeriods = 11;
  // 401 samples span 400 steps of 0.02 s, which is the 8 s given to the envelope.
  static constexpr int kSamples = 401;
  static constexpr double kDt = 0.02;

  std::vector<double> periods = std::vector<double>(kPeriods);
  std::vector<double> sv_target = std::vector<double>(kPeriods);
  std::vector<double> omega_spect = std::vector<double>(kPeriods);
  std::vector<double> psdf_initial = std::vector<double>(kPeriods);
  std::vector<double> damping = {0.05};
  std::vector<double> omega_synth = std::vector<double>(MAX_FREQ_PTS + 1);
  std::vector<double> domega_synth = std::vector<double>(MAX_FREQ_PTS + 1);
  std::vector<double> initial_content = std::vector<double>(MAX_FREQ_PTS + 1);
  FrequencyGridSummary grid;
  Phase1Setup setup;

  void SetUp() override {
    // Periods 0.1 .. 2 s, a target spectral acceleration of 6 m/s^2 with a
    // drop at long periods, as pseudo-velocity.
    for (int i = 0; i < kPeriods; ++i) {
      // Logarithmic spacing: i = 0 gives 0.1 s, i = 5 about 0.447 s and i = 10 gives 2 s.
      periods[i] = 0.1 * std::pow(20.0, i / 10.0);
      // Above 0.6 s the acceleration falls as 1/T, down to 1.8 at 2 s, so the pseudo-velocity T *
      // sa / 2 pi stays constant there at about 0.573.
      const double sa = periods[i] < 0.6 ? 6.0 : 6.0 * 0.6 / periods[i];
      sv_target[i] = periods[i] * sa / TWO_PI;
    }
    // Periods ascend, so they are read backwards to make the frequencies ascend: omega_spect[0] =
    // 2 pi / 2 s and omega_spect[10] = 2 pi / 0.1 s. sv_target stays in period order, which is the
    // pairing COMPUTE_PSDF_FROM_SV expects.
    for (int k = 0; k < kPeriods; ++k) omega_spect[k] = TWO_PI / periods[kPeriods - 1 - k];
    double variance, wc, q;
    // Only psdf_initial is used further; the three scalar outputs are discarded.
    COMPUTE_PSDF_FROM_SV(kPeriods, omega_spect, psdf_initial, sv_target, 6.0, damping[0],
                         variance, wc, q);
    // The limits correspond to periods of 2.5 s and 0.08 s, so the harmonics reach a little beyond
    // the target's 0.1 to 2 s on both sides.
    grid = BUILD_FREQUENCY_GRID(TWO_PI / 2.5, TWO_PI / 0.08, 0.1, kPeriods, omega_spect,
                                psdf_initial, omega_synth, domega_synth, initial_content);

    const MatchTarget target{kSamples, kDt, 3.0, grid.T_RMS, kPeriods, periods, sv_target, damping};
    // Trapezoid: rise 1 s, plateau 3 s over the 8 s record.
    const Envelope envelope = COMPLETE_ENVELOPE(2, 8.0, 1.0, 3.0, 0.0, 0.0, 0.0, 1.0);
    setup = Phase1Setup{2,           3,            target,
                        omega_spect, psdf_initial, grid.N_FREQ_PTS_ACTUAL,
                        omega_synth, domega_synth, envelope};
  }

  struct Run {
    Phase1Result result;
    std::int32_t seed_after = 0;
    std::vector<std::string> lines;
    RunWarnings warnings;  // kept as the report's warning lines are written
    // Storage as the run driver leaves it before Phase 1: PSDF_CURRENT is
    // the initial PSDF and PSDF_CONTENT its linear discretisation; every
    // other element holds -1, so a value Phase 1 fails to write cannot pass
    // for a computed one.
    Phase1Storage arrays{-1.0};
    unsigned flags = 0;
  };

  // Phase 1 with `threads` threads (1: no budget, as a run on one thread).
  Run run(std::int32_t seed, const Phase1Setup& s, int threads = 1, double t_pga_before = -1.0) {
    Run r;
    std::copy(psdf_initial.begin(), psdf_initial.end(), r.arrays.PSDF_CURRENT.begin());
    std::copy(initial_content.begin(), initial_content.end(), r.arrays.PSDF_CONTENT.begin());
    r.arrays.T_PGA_BEFORE = t_pga_before;
    RandomGenerator generator;
    r.seed_after = seed;
    ThreadBudget budget(threads);
    const BudgetScope scope(threads > 1 ? &budget : nullptr);
    CapturedReport report;
    take_float_flags();
    r.result = RUN_PHASE1(s, r.arrays, generator, r.seed_after, r.warnings);
    r.flags = take_float_flags().bits & 0x1Fu;
    r.lines = lines_of(report.text());
    return r;
  }
  Run run(std::int32_t seed) { return run(seed, setup); }

  // The seed drawn after the phases of a motion.
  std::int32_t seed_after(std::int32_t seed) const {
    // Recomputes the seed chain independently of RUN_PHASE1. One phase is drawn per harmonic
    // before the seed, so the count must equal the one the run uses; a setup with another
    // N_FREQ_PTS_ACTUAL would follow a different chain.
    RandomGenerator generator;
    std::vector<double> phases(grid.N_FREQ_PTS_ACTUAL);
    GENERATE_PHASES(generator, seed, grid.N_FREQ_PTS_ACTUAL, phases);
    return NEXT_SEED(generator);
  }

// Bit for bit, element by element.
  template <typename Array>
  static void expect_same_values(const Array& expected, const Array& actual, std::size_t count,
                        const char* what) {
  for (std::size_t i = 0; i < count; ++i) {
    if (std::bit_cast<std::uint64_t>(expected[i]) != std::bit_cast<std::uint64_t>(actual[i])) {
      ADD_FAILURE() << what << "[" << i << "]: " << expected[i] << " against " << actual[i];
      return;
    }
  }
}

// Everything Phase 1 leaves behind, against the run on one thread: the
// report, the result, the seed after it, the flags, and the arrays as the
// last motion left them.
  static void expect_same_run(const Phase1Setup& setup, const Run& one, const Run& many) {
  EXPECT_EQ(one.lines, many.lines);
  EXPECT_EQ(testing_support::kept_lines(one.warnings), testing_support::kept_lines(many.warnings));
  EXPECT_EQ(one.seed_after, many.seed_after);
  EXPECT_EQ(one.flags, many.flags);
  const Phase1Result& a = one.result;
  const Phase1Result& b = many.result;
  EXPECT_EQ(a.MOTION_BEST, b.MOTION_BEST);
  EXPECT_EQ(a.ITER_BEST_PHASE1, b.ITER_BEST_PHASE1);
  EXPECT_EQ(a.SEED_BEST, b.SEED_BEST);
  const std::vector<double> ra{a.EQUIV_BEST_PHASE1, a.PGA_BEFORE_PHASE1, a.T_PGA_BEFORE_PHASE1,
                               a.RESULT_BEST_PHASE1.DIFF_MEAN_OVERALL, a.RESULT_BEST_PHASE1.DIFF_STD};
  const std::vector<double> rb{b.EQUIV_BEST_PHASE1, b.PGA_BEFORE_PHASE1, b.T_PGA_BEFORE_PHASE1,
                               b.RESULT_BEST_PHASE1.DIFF_MEAN_OVERALL, b.RESULT_BEST_PHASE1.DIFF_STD};
  expect_same_values(ra, rb, ra.size(), "result");
  const Phase1Storage& x = one.arrays;
  const Phase1Storage& y = many.arrays;
  const auto n_acc = static_cast<std::size_t>(setup.target.N_PTS_SIGNAL);
  const auto n_spect = static_cast<std::size_t>(setup.target.N_PERIODS_SPECT);
  const auto n_freq = static_cast<std::size_t>(MAX_FREQ_PTS + 1);
  expect_same_values(x.ACC_BEST_PHASE1, y.ACC_BEST_PHASE1, n_acc, "ACC_BEST_PHASE1");
  expect_same_values(x.ACC_BEST_MOTION, y.ACC_BEST_MOTION, n_acc, "ACC_BEST_MOTION");
  expect_same_values(x.ACC_SYNTH, y.ACC_SYNTH, n_acc, "ACC_SYNTH");
  expect_same_values(x.PSDF_CURRENT, y.PSDF_CURRENT, n_spect, "PSDF_CURRENT");
  expect_same_values(x.PSDF_UPDATED, y.PSDF_UPDATED, n_spect, "PSDF_UPDATED");
  expect_same_values(x.PSDF_CONTENT, y.PSDF_CONTENT, n_freq, "PSDF_CONTENT");
  expect_same_values(x.AMP2_SYNTH, y.AMP2_SYNTH, n_freq, "AMP2_SYNTH");
  expect_same_values(x.PHASE_SYNTH, y.PHASE_SYNTH, n_freq, "PHASE_SYNTH");
  expect_same_values(x.SV_SPECT, y.SV_SPECT, x.SV_SPECT.size(), "SV_SPECT");
  const std::vector<double> sa{x.PGA_BEFORE, x.T_PGA_BEFORE, x.PFA_MAX, x.PFA_PERIOD};
  const std::vector<double> sb{y.PGA_BEFORE, y.T_PGA_BEFORE, y.PFA_MAX, y.PFA_PERIOD};
  expect_same_values(sa, sb, sa.size(), "scalars");
}

};

// Lines of one motion summary, starting at its first (empty) line.
void expect_motion_summary_shape(const std::vector<std::string>& lines, std::size_t at) {
  // A failed ASSERT leaves only this helper, not the calling test. The summary itself ends at
  // index at + 11, so the bound also demands a line after it, which the next summary supplies.
  ASSERT_GE(lines.size(), at + 13);
  EXPECT_EQ(lines[at], "");
  std::string separator = " ";
  for (int i = 0; i < 40; ++i) separator += "= ";
  EXPECT_EQ(lines[at + 1], separator);
  EXPECT_EQ(lines[at + 2], "");
  // The null entry stands for the empty line between the three identifying numbers and the five
  // percentages.
  const char* labels[] = {"RESULTS FOR GENERATED GROUND MOTION .........",
                          "SELECTED FROM ITERATION CYCLE ...............",
                          "USING INITIAL SEED ..........................",
                          nullptr,
                          "NORMALIZED MEAN DIFFERENCE - OVERALL ........",
                          "NORMALIZED MEAN DIFFERENCE - TOP 5% .........",
                          "NORMALIZED STANDARD DEVIATION ...............",
                          "SELECTED EQUIVALENT DIFFERENCE THIS MOTION ..",
                          "BEST-KNOWN EQUIVALENCE DIFFERENCE ..........."};
  for (int i = 0; i < 9; ++i) {
    const std::string& line = lines[at + 3 + i];
    if (labels[i] == nullptr) {
      EXPECT_EQ(line, "");
      continue;
    }
    const Labelled l = parse_labelled(line);
    EXPECT_EQ(l.label, labels[i]);
    EXPECT_EQ(l.unit, i < 3 ? "[#]" : "[%]");
  }
}

// Returns the value as printed, padding included, so comparing two values also compares their
// formatting.
std::string value_at(const std::vector<std::string>& lines, std::size_t index) {
  return parse_labelled(lines[index]).value;
}

int int_value_at(const std::vector<std::string>& lines, std::size_t index) {
  return std::stoi(value_at(lines, index));
}

TEST_F(Phase1, ReportLinesOfTwoMotionsAndTheSummary) {
  ASSERT_GT(grid.N_FREQ_PTS_ACTUAL, 20);
  const Run r = run(12345);
  // Heading, two summaries of 12 lines and the phase summary of 11.
  ASSERT_EQ(r.lines.size(), 4u + 12 + 12 + 11);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.lines[i], kHeading[i]);
  expect_motion_summary_shape(r.lines, 4);
  expect_motion_summary_shape(r.lines, 16);

  EXPECT_EQ(int_value_at(r.lines, 7), 1);
  EXPECT_EQ(int_value_at(r.lines, 19), 2);
  EXPECT_EQ(int_value_at(r.lines, 9), 12345);
  const std::int32_t second_seed = seed_after(12345);
  EXPECT_EQ(int_value_at(r.lines, 21), second_seed);
  EXPECT_EQ(r.seed_after, seed_after(second_seed));
  // Motion 1's best-known difference is its own.
  EXPECT_EQ(value_at(r.lines, 14), value_at(r.lines, 15));

  const std::size_t s = 28;
  EXPECT_EQ(r.lines[s], "");
  EXPECT_EQ(r.lines[s + 1], std::string(" ").append(80, '='));
  EXPECT_EQ(r.lines[s + 2], "");
  const char* labels[] = {"RESULTS FOR BEST MOTION (PHASE 1) ...........",
                          "SELECTED FROM ITERATION CYCLE ...............",
                          "USING INITIAL SEED ..........................",
                          nullptr,
                          "NORMALIZED MEAN DIFFERENCE - OVEALL .........",
                          "NORMALIZED MEAN DIFFERENCE - TOP 5% .........",
                          "NORMALIZED STANDARD DEVIATION ...............",
                          "EQUIVALENT DIFFERENCE (BEST OF PHASE 1) ....."};
  for (int i = 0; i < 8; ++i) {
    if (labels[i] == nullptr) {
      EXPECT_EQ(r.lines[s + 3 + i], "");
      continue;
    }
    const Labelled l = parse_labelled(r.lines[s + 3 + i]);
    EXPECT_EQ(l.label, labels[i]);
    EXPECT_EQ(l.unit, i < 3 ? "[#]" : "[%]");
  }

  // The phase summary repeats the selected motion's values.
  const int best = r.result.MOTION_BEST;
  ASSERT_TRUE(best == 1 || best == 2);
  const std::size_t m = best == 1 ? 4 : 16;
  EXPECT_EQ(int_value_at(r.lines, s + 3), best);
  EXPECT_EQ(value_at(r.lines, s + 4), value_at(r.lines, m + 4));
  EXPECT_EQ(value_at(r.lines, s + 5), value_at(r.lines, m + 5));
  for (int i = 7; i <= 10; ++i) EXPECT_EQ(value_at(r.lines, s + i), value_at(r.lines, m + i));
  EXPECT_EQ(value_at(r.lines, s + 10), value_at(r.lines, 27));  // best-known after motion 2

  EXPECT_EQ(r.result.SEED_BEST, best == 1 ? 12345 : second_seed);
  EXPECT_EQ(r.result.ITER_BEST_PHASE1, int_value_at(r.lines, m + 4));
  EXPECT_EQ(r.result.RESULT_BEST_PHASE1.DIFF_EQUIV, r.result.EQUIV_BEST_PHASE1);
  EXPECT_GT(r.result.PGA_BEFORE_PHASE1, 0.0);
}

// With no motion to select, the result keeps its starting values: index 0 for motion and
// iteration, and 1e10 as a difference. The seed is returned untouched because nothing was drawn.
TEST_F(Phase1, NoMotionsWritesOnlyTheHeading) {
  setup.N_MOTIONS = 0;
  const Run r = run(777);
  ASSERT_EQ(r.lines.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.lines[i], kHeading[i]);
  EXPECT_EQ(r.result.MOTION_BEST, 0);
  EXPECT_EQ(r.result.ITER_BEST_PHASE1, 0);
  EXPECT_EQ(r.result.EQUIV_BEST_PHASE1, 1.0e10);
  EXPECT_EQ(r.seed_after, 777);
}

TEST_F(Phase1, SingleIterationStillCorrectsThePsdf) {
  setup.N_ITER_MATCH = 1;
  setup.N_MOTIONS = 3;
  const Run r = run(4242);
  ASSERT_EQ(r.lines.size(), 4u + 3 * 12 + 11);
  for (int motion = 0; motion < 3; ++motion) {
    EXPECT_EQ(int_value_at(r.lines, 4 + 12 * motion + 4), 1) << "motion " << motion + 1;
  }
  EXPECT_EQ(r.result.ITER_BEST_PHASE1, 1);
  for (int k = 0; k < kPeriods; ++k) {
    // A positive value rules out the -1 fill, and the inequality below rules out a plain copy of
    // the initial PSDF. The correction must therefore run even after the last iteration.
    EXPECT_GT(r.arrays.PSDF_UPDATED[k], 0.0);
    EXPECT_NE(r.arrays.PSDF_UPDATED[k], psdf_initial[k]);
  }
}

// Motion 2 must start from the initial PSDF and not from what motion 1's iterations left behind;
// otherwise running it alone from its seed would give other metrics.
TEST_F(Phase1, RerunningWithMotionTwosSeedReproducesIt) {
  setup.N_MOTIONS = 3;
  const Run three = run(31337);
  const std::int32_t seed2 = seed_after(31337);
  Phase1Setup one_motion = setup;
  one_motion.N_MOTIONS = 1;
  const Run alone = run(seed2, one_motion);
  ASSERT_EQ(alone.lines.size(), 4u + 12 + 11);
  // Iteration, seed, empty line and the four metrics of the summary.
  for (std::size_t i = 8; i <= 14; ++i) {
    EXPECT_EQ(alone.lines[i], three.lines[i + 12]) << "line " << i;
  }
  EXPECT_EQ(alone.seed_after, seed_after(seed2));
}

// Finds the expected winner by running each of the four motions alone along the same seed chain.
// The strict comparison lets the earlier motion win a tie, the rule RUN_PHASE1 is held to.
TEST_F(Phase1, BestMotionIsTheFirstWithTheSmallestDifference) {
  setup.N_MOTIONS = 4;
  const Run all = run(2718);
  Phase1Setup one_motion = setup;
  one_motion.N_MOTIONS = 1;
  std::int32_t seed = 2718;
  double smallest = std::numeric_limits<double>::infinity();
  int expected_best = 0;
  for (int motion = 1; motion <= 4; ++motion) {
    const Run alone = run(seed, one_motion);
    if (alone.result.EQUIV_BEST_PHASE1 < smallest) {
      smallest = alone.result.EQUIV_BEST_PHASE1;
      expected_best = motion;
    }
    // The stored motion and its metrics are compared exactly, so a later, worse motion that
    // overwrote the kept arrays would show up here.
    if (motion == all.result.MOTION_BEST) {
      EXPECT_EQ(alone.result.ITER_BEST_PHASE1, all.result.ITER_BEST_PHASE1);
      EXPECT_EQ(alone.result.SEED_BEST, all.result.SEED_BEST);
      EXPECT_EQ(alone.result.PGA_BEFORE_PHASE1, all.result.PGA_BEFORE_PHASE1);
      EXPECT_EQ(alone.result.T_PGA_BEFORE_PHASE1, all.result.T_PGA_BEFORE_PHASE1);
      for (int j = 0; j < kSamples; ++j) {
        ASSERT_EQ(alone.arrays.ACC_BEST_PHASE1[j], all.arrays.ACC_BEST_PHASE1[j]) << j;
      }
    }
    seed = seed_after(seed);
  }
  EXPECT_EQ(all.result.MOTION_BEST, expected_best);
  EXPECT_EQ(all.result.EQUIV_BEST_PHASE1, smallest);
}

TEST_F(Phase1, KeptIterationIsTheFirstBestAndItsMotionIsKept) {
  setup.N_MOTIONS = 1;
  // With seed 99 the fit improves up to iteration 8, not at 9, again at 10.
  double previous_best = 0;
  int previous_iteration = 0;
  int improved = 0, kept_earlier = 0;
  // Each pass restarts from seed 99, so a run of n iterations repeats the run of n - 1 and adds
  // one. The best difference can then only fall or stay exactly equal.
  for (int iterations = 1; iterations <= 12; ++iterations) {
    setup.N_ITER_MATCH = iterations;
    const Run r = run(99);
    const double best = r.result.EQUIV_BEST_PHASE1;
    if (iterations == 1) {
      EXPECT_EQ(r.result.ITER_BEST_PHASE1, 1);
    } else if (best < previous_best) {
      EXPECT_EQ(r.result.ITER_BEST_PHASE1, iterations);
      ++improved;
    } else {
      ++kept_earlier;
      EXPECT_EQ(best, previous_best);
      EXPECT_EQ(r.result.ITER_BEST_PHASE1, previous_iteration);
    }
    // The kept motion is the one the kept iteration synthesised.
    if (r.result.ITER_BEST_PHASE1 == iterations) {
      for (int j = 0; j < kSamples; ++j) {
        ASSERT_EQ(r.arrays.ACC_BEST_PHASE1[j], r.arrays.ACC_SYNTH[j]) << j;
      }
    }
    double peak = 0;
    for (int j = 0; j < kSamples; ++j) {
      peak = std::max(peak, std::fabs(r.arrays.ACC_BEST_PHASE1[j]));
    }
    EXPECT_LE(peak, setup.target.PGA_TARGET);
    EXPECT_GT(peak, 0.5 * setup.target.PGA_TARGET);
    previous_best = best;
    previous_iteration = r.result.ITER_BEST_PHASE1;
  }
  // Both outcomes must occur at least once, or the loop would have tested only one branch.
  EXPECT_GT(improved, 0);
  EXPECT_GT(kept_earlier, 0);
}

TEST_F(Phase1, IdenticallyZeroMotionsTieAndKeepTheEarliest) {
  // An empty grid: every motion is zero, every iteration fits equally.
  setup.N_FREQ_PTS_ACTUAL = 0;
  setup.N_MOTIONS = 3;
  const Run r = run(5);
  ASSERT_EQ(r.lines.size(), 4u + 3 * 12 + 11);
  for (int motion = 0; motion < 3; ++motion) {
    EXPECT_EQ(int_value_at(r.lines, 4 + 12 * motion + 4), 1);
  }
  // A tie does not replace the earlier choice, so iteration 1 of motion 1 with the initial seed 5
  // survives.
  EXPECT_EQ(r.result.MOTION_BEST, 1);
  EXPECT_EQ(r.result.ITER_BEST_PHASE1, 1);
  EXPECT_EQ(r.result.SEED_BEST, 5);
  EXPECT_EQ(r.result.PGA_BEFORE_PHASE1, 0.0);
  // Zero response everywhere: 100 % mean difference against its own peak.
  EXPECT_GT(r.result.RESULT_BEST_PHASE1.DIFF_MEAN_OVERALL, 0.0);
  // Zeros instead of the -1 fill show that the kept motion was really written.
  for (int j = 0; j < kSamples; ++j) EXPECT_EQ(r.arrays.ACC_BEST_PHASE1[j], 0.0);
}

TEST_F(Phase1, DifferenceThatIsNotANumberNeverReplacesButFirstOnesAreTaken) {
  // Set after SetUp, so the test relies on setup.target referring to the fixture's vector rather
  // than to a copy.
  sv_target[5] = std::numeric_limits<double>::quiet_NaN();
  setup.N_MOTIONS = 2;
  setup.N_ITER_MATCH = 2;
  const Run r = run(11);
  // Comparisons with NaN are false, so a bare "smaller than 1e10" test would leave MOTION_BEST at
  // 0. The first iteration and the first motion must be taken unconditionally, and later NaN
  // values then replace nothing.
  EXPECT_TRUE(std::isnan(r.result.EQUIV_BEST_PHASE1));
  EXPECT_EQ(r.result.MOTION_BEST, 1);
  EXPECT_EQ(r.result.ITER_BEST_PHASE1, 1);
  EXPECT_EQ(r.result.SEED_BEST, 11);
  EXPECT_EQ(int_value_at(r.lines, 4 + 12 + 4), 1);
}

// The motions computed at once (two, three, several batches of them), each
// from the seed drawn after its predecessor's phases, judged and reported
// in their order.
TEST_F(Phase1, EveryThreadCountGivesTheOneThreadRun) {
  setup.N_MOTIONS = 5;
  const Run one = run(2718, setup);
  for (const int threads : {2, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    expect_same_run(setup, one, run(2718, setup, threads));
  }
}

// ADJUST_PGA leaves T_PGA_BEFORE as it was for a motion that comes out
// zero: every motion of an empty grid keeps the value the one before it
// left, here the one Phase 1 started with, however many are computed at
// once.
TEST_F(Phase1, UntouchedPgaTimeCarriesOverFromMotionToMotion) {
  setup.N_FREQ_PTS_ACTUAL = 0;
  setup.N_MOTIONS = 3;
  const Run one = run(5, setup, 1, 4.5);
  EXPECT_EQ(one.result.T_PGA_BEFORE_PHASE1, 4.5);
  EXPECT_EQ(one.arrays.T_PGA_BEFORE, 4.5);
  EXPECT_EQ(one.result.PGA_BEFORE_PHASE1, 0.0);
  expect_same_run(setup, one, run(5, setup, 3, 4.5));
}

// With a window shorter than half a step, ADJUST_PGA brings one sample a
// pass down to a low target and runs out of passes in every iteration: the
// warning lines stay with their motions, in order.
TEST_F(Phase1, WarningsOfMotionsComputedAtOnceStayInTheirPlaces) {
  Phase1Setup fine = setup;
  fine.N_MOTIONS = 3;
  fine.N_ITER_MATCH = 2;
  fine.target.N_PTS_SIGNAL = 1601;
  fine.target.DT_SIGNAL = 0.005;
  fine.target.PGA_TARGET = 0.05;
  fine.target.T_RMS = 0.001;
  const Run one = run(77, fine);
  const std::string warning = " WARNING (ADJUST_PGA): PGA adjustment loop exceeded 1000 iterations.";
  EXPECT_EQ(std::count(one.lines.begin(), one.lines.end(), warning), 6);
  for (const int threads : {2, 3}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    expect_same_run(fine, one, run(77, fine, threads));
  }
}

// Memory refused to the arrays of motions computed beside the first: the
// motions come one after another, with the same result.
bool refuse_motion_lanes(HelperStorage what, int index) {
  return what != HelperStorage::kMotionLane || index < 2;
}

TEST_F(Phase1, RefusedMotionArraysLeaveFewerMotionsAtOnce) {
  setup.N_MOTIONS = 4;
  const Run one = run(31337, setup);
  set_helper_storage_hook(refuse_motion_lanes);
  const Run refused = run(31337, setup, 4);
  set_helper_storage_hook(nullptr);
  expect_same_run(setup, one, refused);
}

}  // namespace
}  // namespace synthoseis
