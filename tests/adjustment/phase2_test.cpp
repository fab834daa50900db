/*
 * Drives the time-domain adjustment and the least-squares rescale on a small synthetic motion and
 * checks both the motion handed back and the text of the report. The fixture builds motion and
 * target once per test; run() then changes the motion in place while the report is captured as
 * text. The tests read printed values back by label and compare them with spectra recomputed from
 * the resulting motion, so report and data must agree. A derived fixture repeats the baseline
 * correction and calls the rescale directly.
 */
#include "adjustment/phase2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "conditioning/baseline.h"
#include "conditioning/pga.h"
#include "base/capacities.h"
#include "base/constants.h"
#include "report/report_stream.h"
#include "report/value_text.h"
#include "spectrum/response_spectrum.h"
#include "synthesis/match_metrics.h"
#include "support/report_capture.h"

namespace synthoseis {
namespace {

// Stride of the spectrum arrays: the value for period j sits at j * kLd, the slots between
// belonging to damping values that are not used here.
constexpr std::int32_t kLd = MAX_DAMP_VALS;

// A leading newline gives an empty first entry, while the newline that ends the text adds no
// entry, so indexes match the printed lines one for one.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The labelled line "(T11, A45, 1X, A, 1X, A)" written out by hand.
std::string labelled(const std::string& label, const std::string& value, const std::string& unit) {
  // The label is cut to 45 characters as A45 does, so a longer constant still matches the printed
  // line. Numeric values must come already padded to their 11 columns.
  return std::string(10, ' ') + label.substr(0, 45) + " " + value + " " + unit;
}

// A short record and eleven periods, enough for Phase 2 to find real work:
// a Phase 1-like motion (enveloped harmonics, baseline-corrected, brought to
// the target PGA) and a target that differs from its spectrum in shape.
class Phase2 : public ::testing::Test {
 protected:
  // 401 samples at 0.01 s span exactly 4 s, the length the envelope in the constructor is written
  // for.
  static constexpr std::int32_t kN = 401;
  static constexpr double kDT = 0.01;
  static constexpr std::int32_t kNP = 11;
  static constexpr double kPGA = 0.35;
  static constexpr double kTRms = 0.25;

  Phase2() {
    // Eleven periods evenly spaced in logarithm over one decade: j = 0 gives 0.1 s, j = 10 gives
    // 1.0 s. They must be filled before spectrum_of() is called below.
    for (std::int32_t j = 0; j < kNP; ++j) periods[j] = 0.1 * std::pow(10.0, j / 10.0);
    motion.assign(kN, 0.0);
    const double freqs[] = {1.2, 2.5, 4.0, 7.0};
    const double amps[] = {1.0, 0.7, 0.5, 0.3};
    const double phases[] = {0.3, 1.9, 4.0, 5.2};
    for (std::int32_t i = 0; i < kN; ++i) {
      const double t = i * kDT;
      // Zero at t = 0 and t = 4 s and one at t = 2 s, so the record starts and ends at rest.
      const double envelope = std::pow(std::sin(PI * t / 4.0), 2);
      for (int k = 0; k < 4; ++k) motion[i] += amps[k] * std::sin(TWO_PI * freqs[k] * t + phases[k]);
      motion[i] *= envelope;
    }
    // The baseline goes first because correcting it changes the peak; the PGA adjustment then has
    // the last word on the amplitude.
    CORRECT_BASELINE(kN, motion, kDT);
    double pga_before = 0, t_pga_before = 0;
    ADJUST_PGA(kN, motion, kPGA, pga_before, t_pga_before, kDT, kTRms);

    const std::vector<double> own = spectrum_of(motion);
    for (std::int32_t j = 0; j < kNP; ++j) {
      // The factor runs from 1.5 at j = 0 through 0.5 at j = 5 back to 1.5 at j = 10. No single
      // scale factor can remove such a misfit, so the wavelets have something to do.
      target[j] = own[j * kLd] * (1.0 + 0.5 * std::cos(PI * j / 5.0));
    }
  }

  // Full spectrum array of a motion for the fixture's periods and its one damping value; read it
  // with stride kLd.
  std::vector<double> spectrum_of(const std::vector<double>& acc) const {
    std::vector<double> sv(kLd * MAX_SPECT_PTS, 0.0), tmax(kLd * MAX_SPECT_PTS, 0.0);
    double pfa = 0, pfa_period = 0;
    SPECT(kLd, sv, tmax, pfa, pfa_period, acc, kN, kDT, periods, kNP, damping, 1);
    return sv;
  }

  // Measured against the target as it stands at the call, so a test that replaces the target must
  // do so before taking its initial value.
  double equivalent_difference(const std::vector<double>& acc) const {
    return MATCH_METRICS(kLd, kNP, target, spectrum_of(acc)).DIFF_EQUIV;
  }

  // Adjusts the member motion in place and appends to the captured report; a test needing the
  // starting motion copies it first. The default threshold is small enough to let a state go on
  // over several sweeps.
  void run(std::int32_t max_states, double threshold = 1.0e-4) {
    Phase2Setup setup;
    setup.target = MatchTarget{kN, kDT, kPGA, kTRms, kNP, periods, target, damping};
    setup.MAX_STATES = max_states;
    setup.TD_IMPROVE_THRESHOLD = threshold;
    TIME_DOMAIN_ADJUSTMENT(motion, setup, sv_scratch, tmax_scratch, work, warnings);
  }

  // Values of every line with the given label, as printed.
  std::vector<std::string> values_of(const std::string& label) const {
    std::vector<std::string> values;
    const std::string head = std::string(10, ' ') + label.substr(0, 45) + " ";
    for (const std::string& line : lines_of(report.text())) {
      // Only the 11-column numeric field is kept, so a sweep line reading "1 OF 2" yields just the
      // padded sweep number.
      if (line.compare(0, head.size(), head) == 0) values.push_back(line.substr(head.size(), 11));
    }
    return values;
  }

  std::vector<double> periods = std::vector<double>(kNP);
  std::vector<double> target = std::vector<double>(kNP);
  std::vector<double> damping = {0.05};
  std::vector<double> motion;
  std::vector<double> sv_scratch = std::vector<double>(kLd * MAX_SPECT_PTS, 0.0);
  std::vector<double> tmax_scratch = std::vector<double>(kLd * MAX_SPECT_PTS, 0.0);
  Phase2Workspace work;
  RunWarnings warnings;
  testing_support::CapturedReport report;
};

// These must match the report character for character, dot leaders included, since lines are found
// by comparing text.
const std::string kSweepLabel = "RESULTS FOR SWEEP OF STATE ..................";
const std::string kStateLabel = "ENTERING OPTIMIZATION STATE ..................";
const std::string kThisSweepLabel = "EQUIVALENCE DIFFERENCE THIS SWEEP ...........";
const std::string kBestLabel = "BEST-KNOWN EQUIVALENCE DIFFERENCE ...........";

TEST_F(Phase2, NoStatesWritesOnlyTheNoticeAndKeepsTheMotion) {
  for (const std::int32_t max_states : {0, -2}) {
    const std::vector<double> before = motion;
    // The capture accumulates over runs, so the first pass's notice has to go before the second is
    // compared.
    report.clear();
    run(max_states);
    EXPECT_EQ(motion, before);
    // The notice is fixed text: it says MAX_STATES = 0 for the limit of -2 as well.
    EXPECT_EQ(report.text(),
              "\n" + std::string(80, '*') + "\n" + std::string(10, ' ') +
                  "SKIPPING PHASE 2: TIME-DOMAIN ADJUSTMENT (MAX_STATES = 0)\n" +
                  std::string(80, '*') + "\n");
  }
}

TEST_F(Phase2, TwoStatesAreReportedInOrder) {
  run(2);
  const std::vector<std::string> lines = lines_of(report.text());
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], std::string(80, '*'));
  EXPECT_EQ(lines[2], std::string(10, ' ') + "PHASE 2: TIME-DOMAIN ADJUSTMENT USING CORRECTIVE WAVELETS");
  EXPECT_EQ(lines[3], std::string(80, '*'));

  // State header (separator, lines D to G) of state 1 right after the heading.
  const std::vector<std::string> state1{
      "",
      std::string(80, '-'),
      "",
      labelled(kStateLabel, "          1", "[#]"),
      labelled("INITIAL WAVELET STRENGTH .....................", "     0.4000", "[-]"),
      labelled("WAVELET CYCLES ...............................", "          4", "[#]"),
      labelled("ADAPTIVE DECAY FACTOR ........................", "     0.7500", "[-]"),
  };
  // The four heading lines occupy indexes 0 to 3, so the seven header lines of state 1 start at
  // index 4.
  for (std::size_t k = 0; k < state1.size(); ++k) EXPECT_EQ(lines[4 + k], state1[k]) << k;

  EXPECT_EQ(values_of(kStateLabel), (std::vector<std::string>{"          1", "          2"}));
  EXPECT_EQ(values_of("INITIAL WAVELET STRENGTH ....................."),
            (std::vector<std::string>{"     0.4000", "     0.2500"}));
  EXPECT_EQ(values_of("ADAPTIVE DECAY FACTOR ........................"),
            (std::vector<std::string>{"     0.7500", "     0.8500"}));

  // Sweeps count from 1 within each state and name their state; each is
  // followed by an empty line and lines K to O.
  std::string sweep_separator = " ";
  for (int i = 0; i < 40; ++i) sweep_separator.append("= ");
  std::int32_t state = 0, expected_sweep = 0;
  std::int32_t sweeps_seen[3] = {0, 0, 0};
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // A state header restarts the sweep count. Slot 0 of sweeps_seen stands for sweeps before any
    // header.
    if (lines[k].find(kStateLabel.substr(0, 45)) != std::string::npos) {
      ++state;
      expected_sweep = 1;
    }
    if (lines[k].find(kSweepLabel) == std::string::npos) continue;
    // Fatal, because the next checks read three lines back; the assertion on k + 6 guards the
    // lines ahead in the same way.
    ASSERT_GE(k, 3u);
    EXPECT_EQ(lines[k - 3], "");
    EXPECT_EQ(lines[k - 2], sweep_separator);
    EXPECT_EQ(lines[k - 1], "");
    std::ostringstream sweep_text;
    sweep_text.width(11);
    sweep_text << expected_sweep;
    // The sweep number is right-aligned in 11 columns and the state follows unpadded, as in "
    // 1 OF 2".
    EXPECT_EQ(lines[k], labelled(kSweepLabel, sweep_text.str() + " OF " + std::to_string(state), "[#]"));
    ASSERT_LT(k + 6, lines.size());
    EXPECT_EQ(lines[k + 1], "");
    EXPECT_NE(lines[k + 2].find("NORMALIZED MEAN DIFFERENCE - OVERALL ........ "), std::string::npos);
    EXPECT_NE(lines[k + 3].find("NORMALIZED MEAN DIFFERENCE - TOP 5% ......... "), std::string::npos);
    EXPECT_NE(lines[k + 4].find("NORMALIZED STANDARD DEVIATION ............... "), std::string::npos);
    EXPECT_NE(lines[k + 5].find(kThisSweepLabel + " "), std::string::npos);
    EXPECT_NE(lines[k + 6].find(kBestLabel + " "), std::string::npos);
    ++sweeps_seen[state];
    ++expected_sweep;
  }
  EXPECT_EQ(state, 2);
  EXPECT_GE(sweeps_seen[1], 1);
  EXPECT_GE(sweeps_seen[2], 1);
}

TEST_F(Phase2, BestKnownDifferenceNeverRisesAndDescribesTheResult) {
  const double initial = equivalent_difference(motion);
  run(2);
  const std::vector<std::string> this_sweep = values_of(kThisSweepLabel);
  const std::vector<std::string> best = values_of(kBestLabel);
  ASSERT_EQ(this_sweep.size(), best.size());
  ASSERT_GE(best.size(), 2u);

  double previous = initial;
  for (std::size_t k = 0; k < best.size(); ++k) {
    const double sweep_value = std::stod(this_sweep[k]);
    const double best_value = std::stod(best[k]);
    // Half a unit of the fourth printed decimal is allowed, because the first comparison sets a
    // rounded value against the unrounded initial one.
    EXPECT_LE(best_value, previous + 0.5e-4) << "sweep " << k + 1;
    // A kept sweep prints its own value as the best known.
    if (sweep_value < previous - 1.0e-4) {
      // Checked only when the drop exceeds one printed unit, since a smaller one may be rounding.
      // From 0.1200, a sweep printed as 0.1197 must become the best; one printed as 0.1200 proves
      // nothing.
      EXPECT_EQ(best[k], this_sweep[k]) << "sweep " << k + 1;
    }
    previous = best_value;
  }
  // Phase 2 found an improvement, and the motion handed back is the one the
  // last best-known line describes.
  const double final_difference = equivalent_difference(motion);
  EXPECT_LT(final_difference, initial);
  // The spectrum is computed afresh from the returned motion, so handing back the last sweep's
  // motion instead of the best one would show up here.
  EXPECT_EQ(REAL_TO_TEXT(final_difference), best.back());
}

// Reads the trial buffers left in the workspace after the run, so they must still hold the trial
// accelerations at that point.
TEST_F(Phase2, TrialMotionsLeaveThePgaAdjustmentWithinTheTarget) {
  run(1);
  // The rescaled working motion is not brought back to the target PGA, but
  // every trial made from it is.
  for (const TrialMotion& trial : work.TRIALS) {
    double largest_trial = 0.0;
    for (std::int32_t i = 0; i < kN; ++i) {
      largest_trial = std::fmax(largest_trial, std::fabs(trial.ACC[i]));
    }
    EXPECT_LE(largest_trial, kPGA);
    // The lower bound, 0.175, rules out a buffer that was never filled or a motion scaled away,
    // which the upper bound alone would accept.
    EXPECT_GT(largest_trial, 0.5 * kPGA);
  }
}

TEST_F(Phase2, MotionThatAlreadyMatchesIsHandedBackUnchanged) {
  // The target is the motion's own spectrum: no sweep can lower a zero
  // difference, so each state ends after its first sweep and all work is
  // thrown away.
  const std::vector<double> own = spectrum_of(motion);
  for (std::int32_t j = 0; j < kNP; ++j) target[j] = own[j * kLd];
  const std::vector<double> before = motion;
  // Asks for seven states although the schedule has five; the values below show that the run stops
  // after the fifth.
  run(7);
  // Exact equality is intended: the original samples must come back, not a rescaled copy that
  // agrees to rounding.
  EXPECT_EQ(motion, before);

  EXPECT_EQ(values_of(kStateLabel),
            (std::vector<std::string>{"          1", "          2", "          3", "          4",
                                      "          5"}));
  EXPECT_EQ(values_of("INITIAL WAVELET STRENGTH ....................."),
            (std::vector<std::string>{"     0.4000", "     0.2500", "     0.2000", "     0.1000",
                                      "     0.0800"}));
  EXPECT_EQ(values_of("WAVELET CYCLES ..............................."),
            (std::vector<std::string>{"          4", "          4", "          6", "          6",
                                      "          7"}));
  EXPECT_EQ(values_of("ADAPTIVE DECAY FACTOR ........................"),
            (std::vector<std::string>{"     0.7500", "     0.8500", "     0.9000", "     0.9500",
                                      "     0.9500"}));
  const std::vector<std::string> sweeps = values_of(kSweepLabel);
  ASSERT_EQ(sweeps.size(), 5u);
  for (const std::string& sweep : sweeps) EXPECT_EQ(sweep, "          1");
  for (const std::string& best : values_of(kBestLabel)) EXPECT_EQ(best, "     0.0000");
}

TEST_F(Phase2, ImprovementBelowThresholdIsKeptAndEndsTheState) {
  const double initial = equivalent_difference(motion);
  // No improvement can reach a threshold of 1.0e9, so the state ends after one sweep even though
  // that sweep lowered the difference.
  run(1, 1.0e9);
  const std::vector<std::string> this_sweep = values_of(kThisSweepLabel);
  const std::vector<std::string> best = values_of(kBestLabel);
  ASSERT_EQ(best.size(), 1u);
  // Must hold for the test to mean anything: without a real improvement there would be nothing to
  // keep.
  ASSERT_LT(std::stod(this_sweep[0]), initial);
  EXPECT_EQ(best[0], this_sweep[0]);
  EXPECT_EQ(REAL_TO_TEXT(equivalent_difference(motion)), best[0]);
}

// The motion is baseline-corrected once more (the clip of the PGA
// adjustment leaves a small trend), so that the correction after the scaling
// changes it only at rounding level.
class RescaleLeastSquares : public Phase2 {
 protected:
  // Runs after the base constructor, so the target still comes from the spectrum of the motion
  // before this extra correction. Tests needing an exact match set the target again.
  RescaleLeastSquares() { CORRECT_BASELINE(kN, motion, kDT); }

  void rescale(std::vector<double>& acc) {
    RESCALE_LEAST_SQUARES(acc, kN, kDT, periods, kNP, target, damping, sv_scratch, tmax_scratch, warnings);
  }
};

// With spectrum 2.5 S against target S, the least-squares factor is 2.5 / 6.25 = 0.4, which undoes
// the scaling by 2.5.
TEST_F(RescaleLeastSquares, ProportionalMotionIsScaledBackOntoTheTarget) {
  const std::vector<double> reference = motion;
  const std::vector<double> own = spectrum_of(reference);
  for (std::int32_t j = 0; j < kNP; ++j) target[j] = own[j * kLd];
  std::vector<double> scaled(kN);
  for (std::int32_t i = 0; i < kN; ++i) scaled[i] = 2.5 * reference[i];

  rescale(scaled);
  // Looser than the 1e-12 used for the spectrum below, as the samples also pass through the
  // baseline correction after scaling.
  for (std::int32_t i = 0; i < kN; ++i) ASSERT_NEAR(scaled[i], reference[i], 1e-8) << i;
  // The scratch holds the spectrum before scaling.
  for (std::int32_t j = 0; j < kNP; ++j) EXPECT_NEAR(sv_scratch[j * kLd], 2.5 * own[j * kLd], 1e-12);
}

TEST_F(RescaleLeastSquares, FactorMinimisesTheSquaredSpectralMisfit) {
  const std::vector<double> own = spectrum_of(motion);
  double num = 0, den = 0;
  for (std::int32_t j = 0; j < kNP; ++j) {
    num += target[j] * own[j * kLd];
    den += own[j * kLd] * own[j * kLd];
  }
  // Setting the derivative of the sum of (target - f * own)^2 to zero gives f = sum(target * own)
  // / sum(own^2), computed here independently of the code under test.
  const double factor = num / den;
  // With a factor close to 1, a rescale that did nothing could pass the comparison below.
  ASSERT_GT(std::fabs(factor - 1.0), 0.05);

  std::vector<double> rescaled = motion;
  rescale(rescaled);
  for (std::int32_t i = 0; i < kN; ++i) ASSERT_NEAR(rescaled[i], factor * motion[i], 1e-8) << i;
}

// An all-zero motion has a zero spectrum, so the factor's denominator is zero. The exact
// comparison also fails on NaN, which a division 0 / 0 would spread through the samples.
TEST_F(RescaleLeastSquares, QuietMotionIsLeftAlone) {
  std::vector<double> quiet(kN, 0.0);
  rescale(quiet);
  for (double a : quiet) ASSERT_EQ(a, 0.0);
}

}  // namespace
}  // namespace synthoseis
