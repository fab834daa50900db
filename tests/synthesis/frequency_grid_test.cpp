// The synthesis frequency grid with its content, and the harmonic
// superposition.
#include "synthesis/frequency_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/capacities.h"
#include "base/constants.h"
#include "base/stop.h"
#include "support/report_capture.h"
#include "synthesis/psdf.h"

namespace synthoseis {
namespace {

using testing_support::CapturedReport;

// Grid storage of full capacity and a PSDF on 11 frequencies 0.5 .. 10.5.
class FrequencyGrid : public ::testing::Test {
 protected:
  // The output arrays start at -1, a value no test expects the grid to hold, so an entry that
  // BUILD_FREQUENCY_GRID left alone can be told from one it wrote. GoogleTest makes a new fixture
  // for each test, so a changed `psdf` does not reach the next one.
  std::vector<double> omega_synth = std::vector<double>(MAX_FREQ_PTS + 1, -1.0);
  std::vector<double> domega_synth = std::vector<double>(MAX_FREQ_PTS + 1, -1.0);
  std::vector<double> psdf_content = std::vector<double>(MAX_FREQ_PTS + 1, -1.0);
  std::vector<double> omega_spect = std::vector<double>(11);
  // With a density of 1 everywhere the total power is simply the sum of the weights in
  // `domega_synth`, which lets the expected values be worked out by hand.
  std::vector<double> psdf = std::vector<double>(11, 1.0);

  void SetUp() override {
    for (int k = 0; k < 11; ++k) omega_spect[k] = 0.5 + k;
  }
  // Passes the fixture's arrays as they stand, so a test that needs another density must fill
  // `psdf` before it calls this. The results land in the three output arrays and in the returned
  // summary.
  FrequencyGridSummary build(double omega_min, double omega_max, double rel_freq_inc) {
    return BUILD_FREQUENCY_GRID(omega_min, omega_max, rel_freq_inc, 11, omega_spect, psdf,
                                omega_synth, domega_synth, psdf_content);
  }
};

TEST_F(FrequencyGrid, GridOfExactly30001PointsCompletes) {
  // Geometric grid from 1 rad/s with ratio 1.0001: the upper bound halfway
  // (in ratio) between the 30000th and 30001st points.
  const double upper = std::pow(1.0001, 30000.5);
  CapturedReport report;
  const FrequencyGridSummary grid = build(1.0, upper, 1.0e-4);
  EXPECT_EQ(grid.N_FREQ_PTS_ACTUAL, 30001);
  // Compared exactly, because the last point is the bound itself and not a product of ratios. Its
  // weight is still the previous point times the increment, as for a full step.
  EXPECT_EQ(omega_synth[30000], upper);
  EXPECT_EQ(domega_synth[30000], omega_synth[29999] * 1.0e-4);
  // The first stored point is already one step above the lower bound, so index 29999 holds the
  // 30000th power of the ratio. The tolerance leaves room for the rounding of 30000 successive
  // multiplications.
  EXPECT_NEAR(omega_synth[29999], std::pow(1.0001, 30000), 1e-9);
  EXPECT_FALSE(grid.power_near_zero);
  EXPECT_EQ(report.text(), "");
}

TEST_F(FrequencyGrid, GridNeeding30002PointsStopsAfterThreeErrorLines) {
  // 30001 full steps stay below this bound and one cut step reaches it, which makes 30002 points,
  // one more than the longest grid that completes.
  const double upper = std::pow(1.0001, 30001.5);
  CapturedReport report;
  try {
    build(1.0, upper, 1.0e-4);
    ADD_FAILURE() << "no stop";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.message(), "MAX_FREQ_PTS EXCEEDED");
    EXPECT_EQ(stop.error_lines(),
              (std::vector<std::string>{
                  "ERROR: Maximum number of frequency points reached.",
                  "       The combination of T_CONT_MIN and REL_FREQ_INC is generating too many "
                  "points.",
                  "       Increase MAX_FREQ_PTS in the .inc file or use a larger REL_FREQ_INC."}));
  }
  EXPECT_EQ(report.text(), "") << "the error lines travel with the stop";
}

TEST_F(FrequencyGrid, RatioOfOneStepGivesOnePointAtTheUpperBound) {
  // 2.0 times 1.1 is 2.2 only up to rounding. The grid must end there, without a second point for
  // a leftover in the last bits. The single weight is 2.0 * 0.1 = 0.2, which is also the power.
  const FrequencyGridSummary grid = build(2.0, 2.2, 0.1);
  ASSERT_EQ(grid.N_FREQ_PTS_ACTUAL, 1);
  EXPECT_NEAR(omega_synth[0], 2.2, 1e-15);
  EXPECT_EQ(domega_synth[0], 2.0 * 0.1);
  EXPECT_EQ(psdf_content[0], 1.0);
  EXPECT_EQ(grid.TOTAL_POWER_CONTENT, 0.2);
  EXPECT_DOUBLE_EQ(grid.OMEGA_RMS, omega_synth[0]);
  EXPECT_DOUBLE_EQ(grid.T_RMS, TWO_PI / omega_synth[0]);
}

TEST_F(FrequencyGrid, EqualOrReversedBoundsGiveAnEmptyGridWithoutWarning) {
  // Equal bounds, an upper bound higher by only half of 1e-9, and reversed bounds: a gap this
  // small counts as none.
  for (const auto& [low, high] : {std::pair{3.0, 3.0}, std::pair{3.0, 3.0 + 0.5e-9},
                                  std::pair{4.0, 3.0}}) {
    CapturedReport report;
    const FrequencyGridSummary grid = build(low, high, 0.05);
    EXPECT_EQ(grid.N_FREQ_PTS_ACTUAL, 0);
    EXPECT_EQ(grid.TOTAL_POWER_CONTENT, 0.0);
    EXPECT_EQ(grid.SECOND_MOMENT_CONTENT, 0.0);
    EXPECT_EQ(grid.OMEGA_RMS, 0.0);
    EXPECT_EQ(grid.T_RMS, 0.0);
    EXPECT_FALSE(grid.power_near_zero);
    EXPECT_EQ(report.text(), "");
    // The starting value is still there, so an empty grid writes no first point.
    EXPECT_EQ(omega_synth[0], -1.0);
  }
}

TEST_F(FrequencyGrid, OvershootingLastStepIsCutBackButKeepsItsFullWeight) {
  // From 1 with ratio 1.5: 1.5 (weight 0.5), then 2.25 cut back to 2
  // (weight 0.75). Unit PSDF: power 1.25, second moment 1.125 + 3.
  const FrequencyGridSummary grid = build(1.0, 2.0, 0.5);
  ASSERT_EQ(grid.N_FREQ_PTS_ACTUAL, 2);
  EXPECT_EQ(omega_synth[0], 1.5);
  EXPECT_EQ(omega_synth[1], 2.0);
  EXPECT_EQ(domega_synth[0], 0.5);
  EXPECT_EQ(domega_synth[1], 0.75);
  EXPECT_EQ(grid.TOTAL_POWER_CONTENT, 1.25);
  EXPECT_EQ(grid.SECOND_MOMENT_CONTENT, 4.125);
  // The RMS frequency is the root of second moment over power: 4.125 / 1.25 = 3.3.
  EXPECT_DOUBLE_EQ(grid.OMEGA_RMS, std::sqrt(3.3));
  EXPECT_DOUBLE_EQ(grid.T_RMS, TWO_PI / std::sqrt(3.3));
}

TEST_F(FrequencyGrid, ContentIsTheLinearlyInterpolatedInitialPsdf) {
  // At omega = 0.5 + k the density 2 + 3k equals 0.5 + 3 omega. Linear interpolation reproduces a
  // straight line between the nodes too, so the content can be checked at every grid point without
  // repeating the interpolation here.
  for (int k = 0; k < 11; ++k) psdf[k] = 2.0 + 3.0 * k;  // linear in omega: 0.5 + 3 omega
  const FrequencyGridSummary grid = build(1.0, 9.0, 0.05);
  // Keeps the loop below from passing on an empty or very short grid. From 1 to 9 in steps of 5
  // percent there are 46 points.
  ASSERT_GT(grid.N_FREQ_PTS_ACTUAL, 10);
  double power = 0;
  for (int k = 0; k < grid.N_FREQ_PTS_ACTUAL; ++k) {
    EXPECT_NEAR(psdf_content[k], 0.5 + 3.0 * omega_synth[k], 1e-12);
    power += psdf_content[k] * domega_synth[k];
  }
  EXPECT_DOUBLE_EQ(grid.TOTAL_POWER_CONTENT, power);
}

TEST_F(FrequencyGrid, NegligiblePowerWritesTheWarningLines) {
  std::fill(psdf.begin(), psdf.end(), 0.0);
  CapturedReport report;
  const FrequencyGridSummary grid = build(1.0, 2.0, 0.5);
  EXPECT_EQ(grid.N_FREQ_PTS_ACTUAL, 2);
  // With no power the quotient of the moments is undefined, so both RMS values are reported as 0
  // and the flag tells the caller why.
  EXPECT_EQ(grid.OMEGA_RMS, 0.0);
  EXPECT_EQ(grid.T_RMS, 0.0);
  EXPECT_TRUE(grid.power_near_zero);
  EXPECT_EQ(report.text(), "") << "the grid routine wrote to the report";
  RunWarnings kept;
  // The warning takes two steps: the build only sets the flag, and this call writes the lines to
  // the report and also adds them to `kept`.
  WRITE_GRID_WARNING(grid, kept);
  EXPECT_EQ(report.text(),
            " WARNING: TOTAL_POWER_CONTENT is near zero after synthesis loop.\n"
            "          TOTAL_POWER_CONTENT =    0.0000000000000000     \n"
            "          N_FREQ_PTS_ACTUAL =            2\n");
  // One warning of its three lines.
  ASSERT_EQ(kept.size(), 1u);
  // The kept lines are the report's lines without the blanks at either end, while those inside a
  // line stay.
  EXPECT_EQ(kept[0].lines, (std::vector<std::string>{"WARNING: TOTAL_POWER_CONTENT is near zero after synthesis loop.",
                                                     "TOTAL_POWER_CONTENT =    0.0000000000000000",
                                                     "N_FREQ_PTS_ACTUAL =            2"}));
}

TEST_F(FrequencyGrid, TinyPowerAtTheThresholdStillWarns) {
  std::fill(psdf.begin(), psdf.end(), 1.0e-9);
  CapturedReport report;
  // The ratio is 2, so one step from 1 lands on 2 with weight 1 and the power is exactly the
  // density, 1e-9. The warning limit therefore includes this value.
  const FrequencyGridSummary grid = build(1.0, 2.0, 1.0);  // one point, weight 1
  EXPECT_EQ(grid.TOTAL_POWER_CONTENT, 1.0e-9);
  EXPECT_EQ(grid.T_RMS, 0.0);
  RunWarnings kept;
  WRITE_GRID_WARNING(grid, kept);
  EXPECT_EQ(kept.size(), 1u);
  EXPECT_NE(report.text().find("         N_FREQ_PTS_ACTUAL =            1\n"), std::string::npos)
      << report.text();
}

TEST(RebuildPsdfContent, NearestNeighbourAndLinearModes) {
  std::vector<double> omega_spect(11), psdf(11);
  for (int k = 0; k < 11; ++k) {
    omega_spect[k] = 1.0 + k;
    // The density is ten times the frequency at each node, so a result shows directly which
    // frequency was used.
    psdf[k] = 10.0 * (k + 1);
  }
  const std::vector<double> omega_synth = {1.2, 2.5, 3.75, 11.5};
  std::vector<double> content(4, -1.0);
  REBUILD_PSDF_CONTENT(4, omega_synth, 11, omega_spect, psdf, PSDF_NEAREST, content);
  // 2.5 lies midway between the nodes 2 and 3 and takes the lower one, giving 20. 11.5 lies past
  // the last node and takes that node's 110.
  EXPECT_EQ(content, (std::vector<double>{10.0, 20.0, 40.0, 110.0}));
  REBUILD_PSDF_CONTENT(3, omega_synth, 11, omega_spect, psdf, PSDF_LINEAR, content);
  EXPECT_DOUBLE_EQ(content[0], 12.0);
  EXPECT_DOUBLE_EQ(content[1], 25.0);
  EXPECT_DOUBLE_EQ(content[2], 37.5);
  EXPECT_EQ(content[3], 110.0);  // beyond the count: untouched
}

TEST(FormAmp2Synth, TwiceTheBandVarianceMadeNonNegative) {
  const std::vector<double> content = {1.5, -2.0, 0.0};
  const std::vector<double> domega = {0.25, 0.5, 3.0};
  std::vector<double> amp2(3, -1.0);
  FORM_AMP2_SYNTH(3, content, domega, amp2);
  // The magnitude is taken, not a cut at zero: 2 * (-2.0) * 0.5 = -2 becomes 2.
  EXPECT_EQ(amp2, (std::vector<double>{0.75, 2.0, 0.0}));
}

// Harmonics with incommensurate frequencies and phases spread over the
// circle.
struct Harmonics {
  // `amp2` holds squared amplitudes, so every reference sum in these tests takes the square root
  // first.
  std::vector<double> amp2, omega, phase;
  explicit Harmonics(int count) {
    for (int k = 0; k < count; ++k) {
      amp2.push_back(0.5 + 0.37 * k);
      omega.push_back(0.9 + 1.731 * k + 0.013 * k * k);
      phase.push_back(std::fmod(2.399963 * (k + 1), TWO_PI));
    }
  }
  int count() const { return static_cast<int>(amp2.size()); }
};

// A negative `count` means all harmonics, which leaves 0 free to ask for none. The record starts
// at 123 so that a routine adding to old contents instead of replacing them would fail.
std::vector<double> synthesize(const Harmonics& h, int n, double dt, int count = -1) {
  std::vector<double> acc(std::max(n, 1), 123.0);
  SYNTHESIZE_MOTION(n, count < 0 ? h.count() : count, acc, h.amp2, h.omega, h.phase, dt);
  return acc;
}

TEST(SynthesizeMotion, CloseToTheDirectSumOfSines) {
  const Harmonics h(25);
  const double dt = 0.01;
  const std::vector<double> acc = synthesize(h, 2500, dt);
  double scale = 0;
  // The sum of the amplitudes bounds any sample. The tolerance is relative to it because a sample
  // can be close to zero by cancellation, where an error relative to its own value would mean
  // little.
  for (double a2 : h.amp2) scale += std::sqrt(a2);
  for (int j = 1; j <= 2500; ++j) {
    double direct = 0;
    for (int k = 0; k < h.count(); ++k) {
      direct += std::sqrt(h.amp2[k]) * std::sin(h.omega[k] * (j - 1) * dt + h.phase[k]);
    }
    ASSERT_NEAR(acc[j - 1], direct, 1e-12 * scale) << "sample " << j;
  }
}

TEST(SynthesizeMotion, ExactEvaluationAtSamplesOneThousandAndTwoThousand) {
  const Harmonics h(13);
  const double dt = 0.005;
  const std::vector<double> acc = synthesize(h, 2500, dt);
  for (int j : {1, 1000, 2000}) {
    double exact = 0;
    for (int k = 0; k < h.count(); ++k) {
      // The grouping of the products matters: time is formed first and then multiplied by the
      // frequency. Another order could round differently and break the exact comparison.
      const double theta = (static_cast<double>(j - 1) * dt) * h.omega[k] + h.phase[k];
      exact += std::sqrt(h.amp2[k]) * std::sin(theta);
    }
    EXPECT_EQ(acc[j - 1], exact) << "sample " << j;
  }
  // Elsewhere the recurrence drifts away from the exact value in the last bits.
  int differing = 0;
  for (int j = 2; j <= 2500; ++j) {
    double exact = 0;
    for (int k = 0; k < h.count(); ++k) {
      exact += std::sqrt(h.amp2[k]) *
               std::sin((static_cast<double>(j - 1) * dt) * h.omega[k] + h.phase[k]);
    }
    differing += acc[j - 1] != exact;
  }
  // At least one sample must differ, which shows that the exact agreement above belongs to the
  // re-evaluated samples and not to the whole record.
  EXPECT_GT(differing, 0);
}

// The superposition harmonic by harmonic, each advanced by the rotation
// recurrence with the re-evaluation every 1000 samples.
std::vector<double> one_harmonic_at_a_time(const Harmonics& h, int n, double dt, int count) {
  std::vector<double> acc(std::max(n, 1), 0.0);
  for (int k = 0; k < count; ++k) {
    const double a = std::sqrt(h.amp2[k]);
    double s = std::sin(h.phase[k]);
    double c = std::cos(h.phase[k]);
    acc[0] += a * s;
    const double sd = std::sin(h.omega[k] * dt);
    const double cd = std::cos(h.omega[k] * dt);
    for (int j = 2; j <= n; ++j) {
      if (j % 1000 == 0) {
        const double theta = (static_cast<double>(j - 1) * dt) * h.omega[k] + h.phase[k];
        s = std::sin(theta);
        c = std::cos(theta);
      } else {
        // Both new values are formed before either is stored, since each needs the old sine and
        // the old cosine.
        const double s_next = cd * s + sd * c;
        const double c_next = c * cd - s * sd;
        s = s_next;
        c = c_next;
      }
      acc[j - 1] += a * s;
    }
  }
  return acc;
}

TEST(SynthesizeMotion, BitwiseTheSameAsAddingOneHarmonicAtATime) {
  const Harmonics h(11);
  // The lengths surround the re-evaluation: 999 stops just before it, 1000 ends on it, 1001 takes
  // one step after it, 1999 stops before the second and 2500 passes both.
  for (int n : {1, 2, 3, 999, 1000, 1001, 1999, 2500}) {
    // Going through each count from 0 to 11 shows that the bits do not depend on how many
    // harmonics are superposed together.
    for (int count = 0; count <= h.count(); ++count) {
      const std::vector<double> acc = synthesize(h, n, 0.02, count);
      const std::vector<double> expected = one_harmonic_at_a_time(h, n, 0.02, count);
      for (int j = 0; j < n; ++j) {
        ASSERT_EQ(acc[j], expected[j]) << "n " << n << ", harmonics " << count << ", sample " << j + 1;
      }
    }
  }
}

TEST(SynthesizeMotion, SingleSampleAndNoHarmonics) {
  const Harmonics h(6);
  const std::vector<double> one = synthesize(h, 1, 0.01);
  double expected = 0;
  // The first sample is at time zero, so only the phases enter.
  for (int k = 0; k < h.count(); ++k) expected += std::sqrt(h.amp2[k]) * std::sin(h.phase[k]);
  EXPECT_EQ(one[0], expected);

  const std::vector<double> none = synthesize(h, 50, 0.01, 0);
  // Zero harmonics must still clear the record, which held 123 before the call.
  for (double a : none) EXPECT_EQ(a, 0.0);
}

}  // namespace
}  // namespace synthoseis
