#include "results/intensity.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/capacities.h"
#include "base/constants.h"
#include "base/stop.h"
#include "report/report_stream.h"
#include "spectrum/log_interp.h"
#include "spectrum/spectrum_warnings.h"
#include "support/report_capture.h"

namespace synthoseis {
namespace {

constexpr double kGrav = 981.0;

struct Intensity {
  double arias = -1, d5_95 = -1, cav = -1;
  std::vector<double> husid;
};

Intensity intensity(const std::vector<double>& acc, double DT) {
  Intensity r;
  r.husid.assign(acc.size() + 1, -99.0);
  INTENSITY(static_cast<std::int32_t>(acc.size()), acc, DT, kGrav, r.arias, r.d5_95, r.cav,
            r.husid);
  return r;
}

TEST(Intensity, TwoEqualSamples) {
  const Intensity r = intensity({1.0, 1.0}, 0.1);
  EXPECT_EQ(r.husid[0], 0.0);
  EXPECT_DOUBLE_EQ(r.husid[1], 0.1);
  EXPECT_DOUBLE_EQ(r.arias, PI / (2.0 * kGrav) * 0.1);
  EXPECT_DOUBLE_EQ(r.cav, 0.1);
  // Both thresholds are first reached at sample 2.
  EXPECT_EQ(r.d5_95, 0.0);
}

TEST(Intensity, SingleSpikeLastsOneStep) {
  const double DT = 0.01;
  std::vector<double> acc(101, 0.0);
  acc[50] = 1.0;
  const Intensity r = intensity(acc, DT);
  EXPECT_DOUBLE_EQ(r.husid[50], DT / 2.0);
  EXPECT_DOUBLE_EQ(r.husid[51], DT);
  EXPECT_DOUBLE_EQ(r.husid[100], DT);
  EXPECT_NEAR(r.d5_95, DT, 1e-15);
  EXPECT_DOUBLE_EQ(r.cav, DT);
}

TEST(Intensity, ConstantRecordSpansNinetyPercentOfItsLength) {
  // With a = 1 and DT = 0.5 every Husid value is exact: HUSID(i) = (i-1)/2,
  // so 5% of 50 is first reached at sample 6 and 95% at sample 96.
  const Intensity r = intensity(std::vector<double>(101, 1.0), 0.5);
  EXPECT_EQ(r.husid[100], 50.0);
  EXPECT_EQ(r.d5_95, 45.0);
  EXPECT_EQ(r.cav, 50.0);
  EXPECT_DOUBLE_EQ(r.arias, PI / (2.0 * kGrav) * 50.0);
}

TEST(Intensity, CumulativeVelocityIntegratesTheMagnitude) {
  const Intensity r = intensity({1.0, -1.0, 1.0, -3.0}, 0.5);
  // Trapezoids of |a|: (1+1)/2 + (1+1)/2 + (1+3)/2, times DT.
  EXPECT_EQ(r.cav, 0.5 * 4.0);
}

TEST(Intensity, AllZeroRecord) {
  const Intensity r = intensity(std::vector<double>(30, 0.0), 0.02);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(r.husid[i], 0.0);
  EXPECT_EQ(r.arias, 0.0);
  EXPECT_EQ(r.d5_95, 0.0);
  EXPECT_EQ(r.cav, 0.0);
}

TEST(Intensity, TinyHusidTotalHasNoDuration) {
  // Total 1e-13: below the 1e-12 floor, yet the Arias intensity is computed.
  std::vector<double> acc(11, 0.0);
  acc[5] = std::sqrt(1.0e-13);
  const Intensity r = intensity(acc, 1.0);
  EXPECT_EQ(r.d5_95, 0.0);
  EXPECT_GT(r.arias, 0.0);
}

TEST(Intensity, SingleSample) {
  const Intensity r = intensity({7.0}, 0.01);
  EXPECT_EQ(r.husid[0], 0.0);
  EXPECT_EQ(r.husid[1], -99.0);
  EXPECT_EQ(r.arias, 0.0);
  EXPECT_EQ(r.d5_95, 0.0);
  EXPECT_EQ(r.cav, 0.0);
}

TEST(Intensity, MoreSamplesThanCapacityStopsWithAnErrorLine) {
  testing_support::CapturedReport report;
  std::vector<double> acc(MAX_ACC_PTS + 1, 1.0);
  std::vector<double> husid(MAX_ACC_PTS + 1, 0.0);
  double arias = 0, d5_95 = 0, cav = 0;
  try {
    INTENSITY(MAX_ACC_PTS + 1, acc, 0.01, kGrav, arias, d5_95, cav, husid);
    FAIL() << "no stop";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.message(), "Increase MAX_ACC_PTS parameter in main program");
    EXPECT_EQ(stop.error_lines(),
              std::vector<std::string>{"ERROR (INTENSITY): NUM_ACCEL_PTS > MAX_ACC_PTS"});
  }
  EXPECT_EQ(report.text(), "") << "the error line travels with the stop";

  report.clear();
  std::vector<double> full(MAX_ACC_PTS, 1.0);
  EXPECT_NO_THROW(INTENSITY(MAX_ACC_PTS, full, 0.01, kGrav, arias, d5_95, cav, husid));
  EXPECT_EQ(report.text(), "");
}

// Spectra in SV_SPECT's layout (damping index fastest); the row asked for is
// row 1, and the other rows hold values that would show if read by mistake.
class HousnerIntensity : public ::testing::Test {
 protected:
  static constexpr std::int32_t kLd = MAX_DAMP_VALS;

  void set(const std::vector<double>& periods, const std::vector<double>& sv) {
    periods_ = periods;
    spectrum_.assign(periods.size() * kLd, 1.0e6);
    for (std::size_t j = 0; j < sv.size(); ++j) spectrum_[j * kLd] = sv[j];
  }

  // HI, with the warning it returns written to report_ (the routine itself
  // must write nothing).
  double run() {
    double HI = -1.0;
    const ExtrapolationWarning warning = HOUSNER_INTENSITY(
        static_cast<std::int32_t>(periods_.size()), periods_, kLd, spectrum_, 1, HI);
    EXPECT_EQ(report_.text(), "") << "HOUSNER_INTENSITY wrote to the report";
    RunWarnings kept;
    WRITE_EXTRAPOLATION_WARNING(warning, kept);
    EXPECT_EQ(testing_support::kept_lines(kept), testing_support::trimmed_lines(report_.text()));
    return HI;
  }

  // The band-limit values as the interpolation gives them for a positive row.
  std::array<double, 2> limit_values(const std::vector<double>& sv) {
    const std::array<double, 2> limits{0.1, 2.5};
    std::array<double, 2> values{};
    INTERPOLATE_LOG_LOG(static_cast<std::int32_t>(periods_.size()), 2, periods_, sv, limits, values);
    return values;
  }

  std::vector<double> periods_, spectrum_;
  testing_support::CapturedReport report_;
};

TEST_F(HousnerIntensity, PowerLawOverShortBandIsExtrapolatedWithWarning) {
  // SV = 3 T on 0.2 .. 2.0 s: the log-log end segments extend it exactly, and
  // the trapezoids of a straight line are exact: HI = 3 (2.5^2 - 0.1^2) / 2.
  std::vector<double> periods(15), sv(15);
  for (int j = 0; j < 15; ++j) {
    periods[j] = 0.2 * std::pow(10.0, j / 14.0);
    sv[j] = 3.0 * periods[j];
  }
  set(periods, sv);
  EXPECT_NEAR(run(), 3.0 * (2.5 * 2.5 - 0.1 * 0.1) / 2.0, 1e-12);
  EXPECT_NE(report_.text().find("WARNING (INTERPOLATE_LOG_LOG): EXTRAPOLATION ATTEMPTED."),
            std::string::npos)
      << report_.text();
}

TEST_F(HousnerIntensity, BandInsideThePeriodsDrawsNoWarning) {
  std::vector<double> periods(21), sv(21);
  for (int j = 0; j < 21; ++j) {
    periods[j] = 0.05 * std::pow(100.0, j / 20.0);
    sv[j] = 10.0 + periods[j];
  }
  set(periods, sv);
  const double HI = run();
  EXPECT_EQ(report_.text(), "");
  // The integrand is nearly linear: close to the exact 10*2.4 + (2.5^2-0.1^2)/2.
  EXPECT_NEAR(HI, 10.0 * 2.4 + 3.12, 0.05);
}

TEST_F(HousnerIntensity, OnePeriodInsideTheBandGivesOneTrapezoid) {
  const std::vector<double> sv{0.4, 5.0, 3.0};
  set({0.05, 1.0, 3.0}, sv);
  const std::array<double, 2> ends = limit_values(sv);
  const double HI = run();
  EXPECT_DOUBLE_EQ(HI, (ends[0] + ends[1]) / 2.0 * 2.4);
  // The value at 1 s, which a piecewise integral would use, is left out.
  const double piecewise =
      (ends[0] + 5.0) / 2.0 * (1.0 - 0.1) + (5.0 + ends[1]) / 2.0 * (2.5 - 1.0);
  EXPECT_GT(std::fabs(HI - piecewise), 0.1);
}

TEST_F(HousnerIntensity, ZeroInsideTheBandEntersAsZero) {
  const std::vector<double> periods{0.05, 0.2, 0.5, 1.0, 2.0, 3.0};
  const std::vector<double> sv{1.0, 2.0, 0.0, 4.0, 3.0, 2.0};
  set(periods, sv);
  std::vector<double> positive = sv;
  positive[2] = 1.0e-12;
  const std::array<double, 2> ends = limit_values(positive);
  const double expected = (ends[0] + 2.0) / 2.0 * (0.2 - 0.1) + (2.0 + 0.0) / 2.0 * (0.5 - 0.2) +
                          (0.0 + 4.0) / 2.0 * (1.0 - 0.5) + (4.0 + 3.0) / 2.0 * (2.0 - 1.0) +
                          (3.0 + ends[1]) / 2.0 * (2.5 - 2.0);
  EXPECT_DOUBLE_EQ(run(), expected);
}

TEST_F(HousnerIntensity, ZeroAtTheEndOfTheDataDoesNotStopTheInterpolation) {
  // A zero beside a band limit must be raised before the log-log step.
  set({0.05, 0.2, 0.5, 1.0, 2.0, 3.0}, {0.0, 2.0, 1.0, 4.0, 3.0, 0.0});
  const double HI = run();
  EXPECT_TRUE(std::isfinite(HI));
  EXPECT_GT(HI, 0.0);
}

TEST_F(HousnerIntensity, FewerThanTwoPeriodsGiveZero) {
  set({1.0}, {5.0});
  EXPECT_EQ(run(), 0.0);
  EXPECT_EQ(report_.text(), "");
}

}  // namespace
}  // namespace synthoseis
