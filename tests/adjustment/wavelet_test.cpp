/*
 * Checks the four building blocks of a wavelet correction: generating a tapered sine, adding it to
 * a record, finding the time at which to place it, and choosing a step from three error values.
 * Each group feeds in data whose result can be worked out by hand, such as a closed formula, a
 * ramp that reveals its own offset, or a parabola with a chosen vertex. Boundaries get most of the
 * attention: rounding of step counts, runs cut or moved at the record ends, clipped search windows
 * and clamped steps. Positions in the notes are 1-based samples, whereas the vectors are indexed
 * from 0.
 */
#include "adjustment/wavelet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/capacities.h"
#include "base/constants.h"

namespace synthoseis {
namespace {

// Lies far outside the range of a unit wavelet, so a sample still holding it was not written.
constexpr double kSentinel = -777.0;

// Starts with NW = -1 and sentinel samples, so a count of 0 that was really stored differs from
// one never touched.
struct Wavelet {
  std::vector<double> samples = std::vector<double>(MAX_WAVELET_PTS, kSentinel);
  std::int32_t NW = -1;
  bool valid = false;
};

// Returns the whole buffer, including the part past NW, so that tests can look for stray writes.
Wavelet generate(double DT, double D, double F, double amplitude = 1.0) {
  Wavelet w;
  GENERATE_WAVELET(DT, D, F, w.samples, w.NW, w.valid, amplitude);
  return w;
}

// 4 s at 0.01 s is 400 steps and hence 401 samples, both ends included. The taper spans all 400
// steps, while the sine repeats every 100.
TEST(GenerateWavelet, FourCyclesOfOneSecondMatchTheClosedForm) {
  const Wavelet w = generate(0.01, 4.0, 1.0);
  ASSERT_TRUE(w.valid);
  ASSERT_EQ(w.NW, 401);
  // Exact, because both the taper and the sine vanish at j = 0.
  EXPECT_EQ(w.samples[0], 0.0);
  for (int j = 0; j <= 400; ++j) {
    const double expected = 0.5 * (1.0 - std::cos(TWO_PI * j / 400.0)) * std::sin(TWO_PI * j / 100.0);
    EXPECT_NEAR(w.samples[j], expected, 1e-12) << "j = " << j;
  }
  EXPECT_EQ(w.samples[401], kSentinel) << "written past the last sample";
}

TEST(GenerateWavelet, TaperPeaksAtHalfTheDuration) {
  // With F = 1/8 Hz the sine is exactly at its crest at t = D/2 = 2 s, so the
  // sample there shows the taper weight alone.
  const Wavelet w = generate(0.01, 4.0, 0.125);
  ASSERT_TRUE(w.valid);
  EXPECT_NEAR(w.samples[200], 1.0, 1e-15);
  EXPECT_LT(w.samples[199], w.samples[200]);
  EXPECT_LT(w.samples[201], w.samples[200]);
}

TEST(GenerateWavelet, TaperFollowsTheNominalDurationNotTheWholeSteps) {
  // D = 4.003 s is 400.3 steps: 400 steps are taken, and the last sample's
  // taper is that of t = 4.0 s in a 4.003 s window, not zero.
  const Wavelet w = generate(0.01, 4.003, 0.3);
  ASSERT_TRUE(w.valid);
  ASSERT_EQ(w.NW, 401);
  const double t = 400 * 0.01;
  const double expected = 0.5 * (1.0 - std::cos(TWO_PI * t / 4.003)) * std::sin(t * TWO_PI * 0.3);
  EXPECT_NEAR(w.samples[400], expected, 1e-15);
  // The taper here is about 5.5e-6 and the sine about 0.95, giving roughly 5.3e-6. A window of 400
  // whole steps would close at this sample and leave practically zero.
  EXPECT_GT(std::fabs(w.samples[400]), 1e-6);
}

TEST(GenerateWavelet, AmplitudeScalesEverySample) {
  const Wavelet unit = generate(0.01, 2.0, 2.0);
  const Wavelet scaled = generate(0.01, 2.0, 2.0, -3.0);
  ASSERT_EQ(unit.NW, scaled.NW);
  // Equality is exact, so the amplitude has to multiply the finished unit sample; working it in
  // earlier could round differently.
  for (int j = 0; j < unit.NW; ++j) EXPECT_EQ(scaled.samples[j], -3.0 * unit.samples[j]);
}

// The name becomes the test's suffix, so it must be unique and limited to letters, digits and
// underscores.
struct ValidityCase {
  const char* name;
  double DT;
  double D;
  bool valid;
  std::int32_t NW;  // -1: not checked
};

class WaveletValidity : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(WaveletValidity, StepCountDecides) {
  const ValidityCase& c = GetParam();
  // The frequency stays at 1 Hz, leaving DT and D as the only inputs that vary.
  const Wavelet w = generate(c.DT, c.D, 1.0);
  EXPECT_EQ(w.valid, c.valid);
  if (c.NW >= 0) {
    EXPECT_EQ(w.NW, c.NW);
  }
  if (!c.valid) {
    EXPECT_EQ(w.samples[0], kSentinel) << "an invalid wavelet writes nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaveletValidity,
    ::testing::Values(
        ValidityCase{"exactly_120000_steps", 0.5, 60000.0, true, 120001},
        ValidityCase{"rounds_down_to_120000", 0.5, 60000.2, true, 120001},
        ValidityCase{"half_step_rounds_up_to_120001", 0.5, 60000.25, false, -1},
        ValidityCase{"steps_120001", 0.5, 60000.5, false, -1},
        ValidityCase{"quotient_beyond_32_bits", 1.0e-6, 1.0e300, false, 0},
        ValidityCase{"zero_step", 0.0, 4.0, false, 0},
        ValidityCase{"negative_step", -0.01, 4.0, false, 0},
        ValidityCase{"zero_duration", 0.01, 0.0, false, 0},
        ValidityCase{"shorter_than_half_a_step", 0.01, 0.004, true, 1}),
    [](const ::testing::TestParamInfo<ValidityCase>& info) { return std::string(info.param.name); });

// A ramp wavelet w(j) = j + 1 makes every placement readable from the record.
class AddWavelet : public ::testing::Test {
 protected:
  static constexpr std::int32_t kN = 1000;
  static constexpr double kDT = 0.01;
  static constexpr std::int32_t kNW = 401;

  AddWavelet() {
    // Starting at 1 instead of 0 makes even the first wavelet sample distinguishable from an
    // untouched record.
    for (int j = 0; j < kNW; ++j) wavelet[j] = j + 1.0;
  }

  // Record sample (1-based) that received wavelet sample 0, checking that
  // the record holds amplitude*w in one contiguous run and zeros elsewhere.
  void expect_run(std::int32_t first_sample, std::int32_t count, double amplitude) const {
    // A count of 0 makes every expected value zero, which is how the tests state that nothing was
    // added.
    for (std::int32_t i = 1; i <= kN; ++i) {
      const std::int32_t j = i - first_sample;
      const double expected = (j >= 0 && j < count) ? amplitude * wavelet[j] : 0.0;
      ASSERT_EQ(record[i - 1], expected) << "record sample " << i;
    }
  }

  // One element more than the N passed in, so a write just past the record's end lands in memory
  // the test can inspect.
  std::vector<double> record = std::vector<double>(kN + 1, 0.0);
  std::vector<double> wavelet = std::vector<double>(MAX_WAVELET_PTS, 0.0);
};

TEST_F(AddWavelet, CentreLandsOnTheSampleOfThePosition) {
  ADD_WAVELET(record, kN, kDT, wavelet, kNW, 5.0, 2.0);
  // K = 500, S = 500 - 200 + 1: wavelet sample 200 on record sample 501 (t = 5 s).
  expect_run(301, kNW, 2.0);
  // Wavelet sample 200 holds 201, doubled by the amplitude.
  EXPECT_EQ(record[500], 2.0 * 201.0);
}

TEST_F(AddWavelet, EvenLengthPutsSampleHalfNWOnThePosition) {
  // NW = 400: wavelet sample 200 (not 199) lands on record sample 501.
  ADD_WAVELET(record, kN, kDT, wavelet, 400, 5.0, 1.0);
  expect_run(301, 400, 1.0);
}

// K = 0 gives S = -199, so the wavelet slides 200 samples later and its centre no longer sits on
// the requested time.
TEST_F(AddWavelet, PositionAtTimeZeroStartsAtTheFirstSample) {
  ADD_WAVELET(record, kN, kDT, wavelet, kNW, 0.0, 1.0);
  expect_run(1, kNW, 1.0);
}

TEST_F(AddWavelet, StartJustBeforeTheRecordIsMovedNotCut) {
  // K = 199 gives S = 0: the whole wavelet is moved to begin on sample 1.
  ADD_WAVELET(record, kN, kDT, wavelet, kNW, 1.99, 1.0);
  expect_run(1, kNW, 1.0);
}

// K = 200 gives S = 1, the earliest position that needs no shift.
TEST_F(AddWavelet, StartOnTheFirstSampleIsPlacedAsIs) {
  ADD_WAVELET(record, kN, kDT, wavelet, kNW, 2.0, 1.0);
  expect_run(1, kNW, 1.0);
}

TEST_F(AddWavelet, TailPastTheEndIsDropped) {
  // K = 990, S = 791: samples 791..1000 receive w(0..209).
  ADD_WAVELET(record, kN, kDT, wavelet, kNW, 9.9, -1.5);
  expect_run(791, 210, -1.5);
  EXPECT_EQ(record[kN], 0.0) << "wrote past sample N";
}

TEST_F(AddWavelet, WaveletEntirelyAfterTheRecordAddsNothing) {
  // K = 2000 gives S = 1801, beyond sample 1000, so no part overlaps.
  ADD_WAVELET(record, kN, kDT, wavelet, kNW, 20.0, 1.0);
  expect_run(1, 0, 1.0);
}

TEST_F(AddWavelet, AddsToWhatIsThere) {
  for (std::int32_t i = 0; i < kN; ++i) record[i] = 0.25;
  ADD_WAVELET(record, kN, kDT, wavelet, kNW, 5.0, 1.0);
  // The run covers samples 301 to 701, which are indices 300 to 700; the neighbours on both sides
  // must keep their old value.
  EXPECT_EQ(record[299], 0.25);
  EXPECT_EQ(record[300], 0.25 + 1.0);
  EXPECT_EQ(record[700], 0.25 + 401.0);
  EXPECT_EQ(record[701], 0.25);
}

TEST_F(AddWavelet, EmptyWaveletOrNonPositiveStepAddsNothing) {
  ADD_WAVELET(record, kN, kDT, wavelet, 0, 5.0, 1.0);
  ADD_WAVELET(record, kN, 0.0, wavelet, kNW, 5.0, 1.0);
  ADD_WAVELET(record, kN, -kDT, wavelet, kNW, 5.0, 1.0);
  // Checked once after all three calls, as any contribution from one of them would remain in the
  // record.
  expect_run(1, 0, 1.0);
}

class LocateWaveletTime : public ::testing::Test {
 protected:
  static constexpr std::int32_t kN = 100;
  static constexpr double kDT = 0.5;

  LocateWaveletTime() {
    // Rises steadily from 10, so unless a test plants a smaller value, the smallest sample of a
    // window is its first.
    for (std::int32_t i = 0; i < kN; ++i) record[i] = 10.0 + i;
  }

  std::vector<double> record = std::vector<double>(kN, 0.0);
};

TEST_F(LocateWaveletTime, FirstOfEqualMinimaWins) {
  // Peak sample K+1 = 41, window 41 +- 4 = samples 37..45.
  record[38 - 1] = -0.5;
  record[43 - 1] = 0.5;
  // The two planted values are equal in magnitude only; the earlier one gives 37 * 0.5 = 18.5 s.
  EXPECT_EQ(LOCATE_WAVELET_TIME(record, kN, kDT, 20.0, 2.0), 37 * kDT);
}

TEST_F(LocateWaveletTime, StrictlySmallerLaterSampleWins) {
  record[38 - 1] = 0.5;
  record[43 - 1] = -0.25;
  EXPECT_EQ(LOCATE_WAVELET_TIME(record, kN, kDT, 20.0, 2.0), 42 * kDT);
}

TEST_F(LocateWaveletTime, SamplesOutsideTheWindowAreIgnored) {
  // These zeros sit one sample outside either edge, so a window too wide by a single sample would
  // pick one of them.
  record[36 - 1] = 0.0;
  record[46 - 1] = 0.0;
  // Smallest inside 37..45 is the ramp's first, sample 37.
  EXPECT_EQ(LOCATE_WAVELET_TIME(record, kN, kDT, 20.0, 2.0), 36 * kDT);
}

TEST_F(LocateWaveletTime, WindowIsClippedAtBothEnds) {
  // The peak is sample 2 and H = 4, so the window -2..6 shrinks to 1..6.
  record[0] = 0.0;                 // inside the window clipped at the start
  EXPECT_EQ(LOCATE_WAVELET_TIME(record, kN, kDT, 0.5, 2.0), 0.0);
  record[kN - 1] = 1.0;            // inside the window clipped at the end
  record[kN - 2] = 1.0;
  // The peak is sample 99 and H = 6, so 93..105 shrinks to 93..100. Samples 99 and 100 tie at 1.0
  // and the first wins, at 49 s.
  EXPECT_EQ(LOCATE_WAVELET_TIME(record, kN, kDT, 49.0, 3.0), (kN - 2) * kDT);
}

TEST_F(LocateWaveletTime, WindowAfterTheRecordGivesItsStart) {
  // Peak sample 121, H = 4: the window 117..125 lies wholly after sample 100.
  EXPECT_EQ(LOCATE_WAVELET_TIME(record, kN, kDT, 60.0, 2.0), 116 * kDT);
}

TEST_F(LocateWaveletTime, NoRecordOrNoStepGivesThePeakTime) {
  EXPECT_EQ(LOCATE_WAVELET_TIME(record, 0, kDT, 12.3, 2.0), 12.3);
  // A positive but tiny step counts as no step, and the peak time comes back without being rounded
  // to a sample.
  EXPECT_EQ(LOCATE_WAVELET_TIME(record, kN, 1.0e-9, 12.3, 2.0), 12.3);
}

// Errors measured at x = +1.25, -1.25 and 0, in that order, with the step expected from them.
struct StepCase {
  const char* name;
  double E_PLUS, E_MINUS, E_ZERO;
  double step;
};

class ParabolicStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(ParabolicStep, VertexOrBound) {
  const StepCase& c = GetParam();
  EXPECT_NEAR(PARABOLIC_STEP(c.E_PLUS, c.E_MINUS, c.E_ZERO), c.step, 1e-12);
}

// y(x) = a (x - v)^2 + c at x = +1.25, -1.25, 0.
constexpr StepCase parabola(const char* name, double a, double v, double c, double step) {
  // For a = 1, v = 0.5, c = 1.25 the errors are 1.8125, 4.3125 and 1.5, and a parabola fitted
  // through them has its vertex back at 0.5.
  return {name, a * (1.25 - v) * (1.25 - v) + c, a * (-1.25 - v) * (-1.25 - v) + c, a * v * v + c,
          step};
}

// Steps are limited to -1.5..1.5, slightly beyond the sampled points. A vertex at 3 is cut to 1.5,
// and without a usable valley the step goes to the bound on the side with the smaller error, a tie
// going to the lower one. The hill has -2.4025 at +1.25 against -0.9025 at -1.25, hence +1.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParabolicStep,
    ::testing::Values(StepCase{"all_equal_goes_to_lower_bound", 1.0, 1.0, 1.0, -1.5},
                      StepCase{"symmetric_valley_stays_at_zero", 2.0, 2.0, 1.0, 0.0},
                      StepCase{"falling_line_goes_to_upper_bound", 1.0, 3.0, 2.0, 1.5},
                      StepCase{"rising_line_goes_to_lower_bound", 3.0, 1.0, 2.0, -1.5},
                      parabola("interior_vertex", 1.0, 0.5, 1.25, 0.5),
                      parabola("negative_interior_vertex", 2.0, -0.8, 3.0, -0.8),
                      parabola("vertex_beyond_upper_bound", 1.0, 3.0, 0.0, 1.5),
                      parabola("vertex_beyond_lower_bound", 1.0, -3.0, 0.0, -1.5),
                      // Curvature 5e-5 is too flat to trust: the better side wins.
                      parabola("too_flat_upper", 5.0e-5, 0.5, 0.0, 1.5),
                      parabola("too_flat_lower", 5.0e-5, -0.5, 0.0, -1.5),
                      parabola("hill_goes_to_better_side", -1.0, -0.3, 0.0, 1.5)),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace synthoseis
