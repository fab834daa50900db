#include "spectrum/response_spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/capacities.h"
#include "base/constants.h"
#include "sdof_oracle.h"
#include "spectrum/spect_oscillator.h"
#include "spectrum/spectrum_warnings.h"
#include "support/report_capture.h"

namespace synthoseis {
namespace {

using testing_support::CallOutcome;
using testing::exact_peaks;
using testing::exact_step;
using testing::ExactPeaks;
using testing::ExactState;
using testing::ramp_propagator;
using testing_support::run_captured;

constexpr double kSentinel = -555.0;

// ------------------------------------------------------------- the oracle

// Step response of the critically damped oscillator to a constant ground
// acceleration of 1: x = -(1 - (1 + w t) e^(-w t)) / w^2, v = -t e^(-w t).
TEST(ExactOscillatorReference, MatchesTheCriticallyDampedStepResponse) {
  const long double w = TWO_PI;
  const long double h = 0.01L;
  const auto phi = ramp_propagator(1.0L, w, h);
  ExactState s;
  for (int n = 1; n <= 300; ++n) {
    s = exact_step(phi, s, 1.0L, 1.0L, h);
    const long double t = n * h;
    const long double x = -(1.0L - (1.0L + w * t) * std::exp(-w * t)) / (w * w);
    const long double v = -t * std::exp(-w * t);
    ASSERT_NEAR(static_cast<double>(s.x), static_cast<double>(x), 1e-17) << "t = " << t;
    ASSERT_NEAR(static_cast<double>(s.v), static_cast<double>(v), 1e-16) << "t = " << t;
  }
}

// Over-damped step response, settling on the static displacement -1/w^2:
// x = -(1 - e^(-xi w t) (cosh(wd t) + xi w / wd sinh(wd t))) / w^2.
TEST(ExactOscillatorReference, MatchesTheOverDampedStepResponseAndItsStaticLimit) {
  const long double w = TWO_PI / 0.7L;
  const long double xi = 2.0L;
  const long double wd = w * std::sqrt(xi * xi - 1.0L);
  const long double h = 0.013L;
  const auto phi = ramp_propagator(xi, w, h);
  ExactState s;
  for (int n = 1; n <= 2000; ++n) {
    s = exact_step(phi, s, 1.0L, 1.0L, h);
    const long double t = n * h;
    const long double x =
        -(1.0L - std::exp(-xi * w * t) *
                     (std::cosh(wd * t) + xi * w / wd * std::sinh(wd * t))) /
        (w * w);
    ASSERT_NEAR(static_cast<double>(s.x * w * w), static_cast<double>(x * w * w), 1e-15)
        << "t = " << t;
  }
  EXPECT_NEAR(static_cast<double>(s.x * w * w), -1.0, 1e-12);
}

// A long harmonic excitation at the oscillator's own frequency builds up to
// the resonance amplitude 1/(2 xi) of omega^2 x (within the small loss of
// sampling the sine linearly and reading the peak at sample instants).
TEST(ExactOscillatorReference, ReachesTheResonanceAmplitude) {
  const double T = 1.0;
  const double w = TWO_PI / T;
  const double DT = 0.005;
  for (const double xi : {0.05, 0.1}) {
    std::vector<double> acc(static_cast<std::size_t>(80.0 / DT));
    for (std::size_t k = 0; k < acc.size(); ++k) acc[k] = std::sin(w * k * DT);
    const ExactPeaks peaks = exact_peaks(xi, w, acc, DT, 1, DT, 0);
    EXPECT_NEAR(static_cast<double>(peaks.displacement) * w * w * 2.0 * xi, 1.0, 3e-4)
        << "xi = " << xi;
  }
}

// ------------------------------------------------ COMPUTE_SDOF_COEFFICIENTS

// |value - quoted| within half a unit of the quoted number's ninth
// significant digit.
void expect_nine_digits(double value, double quoted, const char* name) {
  const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(quoted))) - 8.0);
  EXPECT_NEAR(value, quoted, 0.5 * unit * 1.0001) << name;
}

TEST(SdofCoefficients, HaveTheTabulatedValuesForOneHertzAtTenMilliseconds) {
  const struct {
    double xi;
    SdofCoefficients quoted;
  } cases[] = {
      {0.05,
       {0.998030854, 0.00996209196, -0.393287627, 0.991771488, -3.32418017e-5, -1.66372369e-5,
        -0.0049741881, -0.00498790386}},
      {1.0,
       {0.998106847, 0.00939101367, -0.37074236, 0.880095888, -3.18013356e-5, -1.61528012e-5,
        -0.00459559999, -0.00479541368}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xi);
    const SdofCoefficients k = COMPUTE_SDOF_COEFFICIENTS(c.xi, TWO_PI, 0.01);
    expect_nine_digits(k.A11, c.quoted.A11, "A11");
    expect_nine_digits(k.A12, c.quoted.A12, "A12");
    expect_nine_digits(k.A21, c.quoted.A21, "A21");
    expect_nine_digits(k.A22, c.quoted.A22, "A22");
    expect_nine_digits(k.B11, c.quoted.B11, "B11");
    expect_nine_digits(k.B12, c.quoted.B12, "B12");
    expect_nine_digits(k.B21, c.quoted.B21, "B21");
    expect_nine_digits(k.B22, c.quoted.B22, "B22");
  }
}

// One step of the recurrence against the exact propagator: the state
// response (A) and the response to the start and end values of a linear
// ground acceleration (B). The over-damped rows prove the velocity load
// coefficients B21 and B22, which rest on the hyperbolic counterpart of the
// under-damped auxiliary value.
struct CoefficientCase {
  const char* what;
  double xi, omega, h;
  // A critically damped oscillator slower than 1 rad/s takes the tiny
  // damped-frequency forms, whose velocity auxiliary value carries the
  // term omega_D*h with omega_D = omega*1e-9. B21 and B22 then differ from
  // the exact values by K2*omega_D*E (and B21 also by U*omega_D*h*E), with
  // K2 = 2*xi/omega^3: small, but it grows as omega falls, and it is kept.
  bool tiny_frequency_term = false;
  // Error allowed, in units of the size of each coefficient's response.
  // Heavy damping makes K1*Q and K2*G large terms of opposite sign whose
  // sum is small: the double formula then loses a few more digits.
  double tolerance = 1e-12;
};

class SdofCoefficientsExact : public ::testing::TestWithParam<CoefficientCase> {};

TEST_P(SdofCoefficientsExact, MatchTheExactPropagatorForPiecewiseLinearExcitation) {
  const CoefficientCase c = GetParam();
  const SdofCoefficients k = COMPUTE_SDOF_COEFFICIENTS(c.xi, c.omega, c.h);
  const auto phi = ramp_propagator(c.xi, c.omega, c.h);
  const long double h = c.h;
  long double exact[8] = {phi[0][0], phi[0][1], phi[1][0], phi[1][1],
                          phi[0][2] - phi[0][3] / h, phi[0][3] / h,
                          phi[1][2] - phi[1][3] / h, phi[1][3] / h};
  if (c.tiny_frequency_term) {
    const long double w = c.omega;
    const long double E = std::exp(-c.xi * w * h);
    const long double omega_D = w * 1e-9L;
    const long double K2 = 2.0L * c.xi / (w * w * w);
    exact[6] += -K2 * omega_D * E - omega_D * h * E / (w * w);
    exact[7] += K2 * omega_D * E;
  }
  const double got[8] = {k.A11, k.A12, k.A21, k.A22, k.B11, k.B12, k.B21, k.B22};
  const char* names[8] = {"A11", "A12", "A21", "A22", "B11", "B12", "B21", "B22"};
  // Each coefficient is measured against the size of the response it
  // gives: x from x (1), x from v (1/omega), x from the ground acceleration
  // (1/omega^2); v from x (omega), v from v (1), v from the ground (1/omega).
  const double w = c.omega;
  const double row_scale[8] = {1.0, 1.0 / w, w, 1.0, 1.0 / (w * w), 1.0 / (w * w), 1.0 / w,
                               1.0 / w};
  for (int n = 0; n < 8; ++n) {
    const double error = std::fabs(got[n] - static_cast<double>(exact[n]));
    EXPECT_LT(error, c.tolerance * row_scale[n])
        << names[n] << " exact " << static_cast<double>(exact[n]) << " got " << got[n];
  }
}

INSTANTIATE_TEST_SUITE_P(
    UnderCriticalAndOverDamped, SdofCoefficientsExact,
    ::testing::Values(CoefficientCase{"undamped", 0.0, TWO_PI, 0.01},
                      CoefficientCase{"five percent", 0.05, TWO_PI, 0.01},
                      CoefficientCase{"short period floor", 0.05, TWO_PI / 0.001, 1e-4},
                      CoefficientCase{"long period", 0.02, TWO_PI / 4.0, 0.01},
                      CoefficientCase{"heavily damped", 0.7, 10.0, 0.05},
                      CoefficientCase{"critical", 1.0, TWO_PI, 0.01},
                      CoefficientCase{"critical, long period", 1.0, TWO_PI / 6.0, 0.1},
                      CoefficientCase{"critical, slower than 1 rad per s", 1.0, 0.5, 0.01, true, 1e-12},
                      CoefficientCase{"over-damped 1.5", 1.5, TWO_PI, 0.01},
                      CoefficientCase{"over-damped 2", 2.0, TWO_PI / 0.3, 0.03},
                      CoefficientCase{"over-damped 5", 5.0, TWO_PI / 0.05, 0.005},
                      CoefficientCase{"over-damped 20", 20.0, TWO_PI, 0.01, false, 1e-11},
                      CoefficientCase{"over-damped, long step", 3.0, TWO_PI / 4.0, 0.4}),
    [](const ::testing::TestParamInfo<CoefficientCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// Ratios with |xi^2 - 1| < 1e-8 take the critically damped forms, whose
// displacement from a unit velocity is h*E exactly; just outside the band
// the trigonometric or hyperbolic forms give (S/omega_D)*E, a few parts in
// 1e12 away.
TEST(SdofCoefficients, CriticalBandIsXiSquaredWithin1e8OfOne) {
  const double omega = TWO_PI;
  const double h = 0.01;
  const struct {
    double q;
    bool critical;
  } cases[] = {{1.0, true},          {1.0 + 0.9e-8, true},  {1.0 - 0.9e-8, true},
               {1.0 + 1.1e-8, false}, {1.0 - 1.1e-8, false}, {1.0 + 1e-6, false}};
  for (const auto& c : cases) {
    const double xi = std::sqrt(c.q);
    const SdofCoefficients k = COMPUTE_SDOF_COEFFICIENTS(xi, omega, h);
    const double critical_A12 = h * std::exp(-xi * omega * h);
    if (c.critical) {
      EXPECT_EQ(k.A12, critical_A12) << "xi^2 = 1 + " << c.q - 1.0;
    } else {
      EXPECT_NE(k.A12, critical_A12) << "xi^2 = 1 + " << c.q - 1.0;
      EXPECT_NEAR(k.A12, critical_A12, 1e-9 * critical_A12);
    }
  }
}

TEST(SdofCoefficients, ZeroSubStepHasNoLoadTerms) {
  const SdofCoefficients k = COMPUTE_SDOF_COEFFICIENTS(0.05, TWO_PI, 0.0);
  EXPECT_EQ(k.B11, 0.0);
  EXPECT_EQ(k.B12, 0.0);
  EXPECT_EQ(k.B21, 0.0);
  EXPECT_EQ(k.B22, 0.0);
  EXPECT_EQ(k.A11, 1.0);
  EXPECT_EQ(k.A22, 1.0);
}

// ------------------------------------------------------ oscillator schedule

TEST(OscillatorSchedule, SubStepsAndFreeTail) {
  const struct {
    double period, DT;
    double used_period;
    std::int32_t N_SUB;
    double h;
    std::int32_t M, N_FREE;
  } cases[] = {
      {0.05, 0.01, 0.05, 2, 0.005, 20, 10},   // DT a whole multiple of the limit
      {0.03, 0.01, 0.03, 4, 0.0025, 24, 6},
      {0.1, 0.01, 0.1, 1, 0.01, 20, 20},      // DT equal to the limit
      {1.0, 0.01, 1.0, 1, 0.01, 200, 200},
      {0.0005, 0.01, 0.001, 100, 1e-4, 20, 1},  // the period floor and its sub-step
      {0.001, 0.01, 0.001, 100, 1e-4, 20, 1},
      {0.05, 0.1, 0.05, 20, 0.005, 20, 1},    // DT twice the period: one record step of tail
      {0.05, 0.25, 0.05, 50, 0.005, 20, 1},   // and more
      // A record step too long for a 32-bit count of sub-steps is taken
      // whole; the sub-step then exceeds the period and the tail is five
      // record steps.
      {0.05, 1e9, 0.05, 1, 1e9, 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "T = " << c.period << ", DT = " << c.DT);
    const OscillatorSchedule s = oscillator_schedule(c.period, c.DT);
    EXPECT_EQ(s.period, c.used_period);
    EXPECT_EQ(s.omega, TWO_PI / c.used_period);
    EXPECT_EQ(s.N_SUB, c.N_SUB);
    EXPECT_DOUBLE_EQ(s.h, c.h);
    EXPECT_EQ(s.M, c.M);
    EXPECT_EQ(s.N_FREE, c.N_FREE);
  }
}

// ---------------------------------------------------------------- SPECT

// A deterministic band-limited record: a few sines and a smoothed
// pseudo-random sequence.
std::vector<double> test_record(std::size_t n, double DT) {
  std::vector<double> acc(n);
  std::uint32_t state = 12345u;
  double smooth = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    state = state * 1664525u + 1013904223u;
    const double noise = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
    smooth = 0.7 * smooth + 0.3 * noise;
    const double t = k * DT;
    acc[k] = 0.4 * std::sin(7.3 * t) + 0.25 * std::sin(23.0 * t + 0.4) + smooth;
  }
  return acc;
}

struct SpectResult {
  std::vector<double> sv, time;
  double pfa = kSentinel, pfa_period = kSentinel;
  SpectWarning warning = SpectWarning::kNone;
  CallOutcome outcome;  // SPECT itself never writes the report
};

SpectResult run_spect(std::span<const double> acc, std::int32_t n, double DT,
                      const std::vector<double>& periods, const std::vector<double>& damping,
                      std::int32_t n_periods = -1) {
  if (n_periods < 0) n_periods = static_cast<std::int32_t>(periods.size());
  SpectResult r;
  r.sv.assign(MAX_DAMP_VALS * MAX_SPECT_PTS, kSentinel);
  r.time.assign(MAX_DAMP_VALS * MAX_SPECT_PTS, kSentinel);
  r.outcome = run_captured([&] {
    r.warning = SPECT(MAX_DAMP_VALS, r.sv, r.time, r.pfa, r.pfa_period, acc, n, DT, periods,
                      n_periods, damping, static_cast<std::int32_t>(damping.size()));
  });
  return r;
}

std::size_t at(int i, int j) { return static_cast<std::size_t>((j - 1) * MAX_DAMP_VALS + (i - 1)); }

std::vector<double> log_periods(double first, double last, int n) {
  std::vector<double> p(n);
  for (int k = 0; k < n; ++k) p[k] = first * std::pow(last / first, k / (n - 1.0));
  return p;
}

// Every element outside rows 1..NDAMP and columns 1..n_periods keeps its
// previous value.
void expect_untouched_outside(const SpectResult& r, int ndamp, int n_periods) {
  for (int j = 1; j <= MAX_SPECT_PTS; ++j) {
    for (int i = 1; i <= MAX_DAMP_VALS; ++i) {
      if (i <= ndamp && j <= n_periods) continue;
      ASSERT_EQ(r.sv[at(i, j)], kSentinel) << i << "," << j;
      ASSERT_EQ(r.time[at(i, j)], kSentinel) << i << "," << j;
    }
  }
}

struct RecordCase {
  const char* what;
  std::vector<double> acc;
  double DT;
  std::vector<double> periods;
  std::vector<double> damping;
};

// The spectrum against the exact response read at the same sub-step ends:
// pseudo-velocity, time of the peak and the peak floor acceleration.
void expect_matches_exact_response(const RecordCase& c) {
  SCOPED_TRACE(c.what);
  const auto n = static_cast<std::int32_t>(c.acc.size());
  const SpectResult r = run_spect(c.acc, n, c.DT, c.periods, c.damping);
  ASSERT_EQ(r.outcome.stop, "");
  ASSERT_EQ(r.outcome.report, "");
  const int ndamp = static_cast<int>(c.damping.size());
  const int nper = static_cast<int>(c.periods.size());
  double pfa = 0.0;
  double pfa_period = 0.0;
  for (int i = 1; i <= ndamp; ++i) {
    for (int j = 1; j <= nper; ++j) {
      const OscillatorSchedule s = oscillator_schedule(c.periods[j - 1], c.DT);
      const ExactPeaks exact =
          exact_peaks(c.damping[i - 1], s.omega, c.acc, c.DT, s.N_SUB, s.h, s.N_FREE);
      const double sv = s.omega * static_cast<double>(exact.displacement);
      EXPECT_NEAR(r.sv[at(i, j)], sv, 1e-10 * sv)
          << "xi = " << c.damping[i - 1] << ", T = " << c.periods[j - 1];
      EXPECT_EQ(r.time[at(i, j)], exact.time)
          << "xi = " << c.damping[i - 1] << ", T = " << c.periods[j - 1];
      if (i == 1 && static_cast<double>(exact.acceleration) > pfa) {
        pfa = static_cast<double>(exact.acceleration);
        pfa_period = s.period;
      }
    }
  }
  EXPECT_NEAR(r.pfa, pfa, 1e-10 * pfa);
  EXPECT_EQ(r.pfa_period, pfa_period);
  expect_untouched_outside(r, ndamp, nper);
}

TEST(Spect, MatchesTheExactResponseOfUnderCriticallyAndOverDampedOscillators) {
  expect_matches_exact_response({"record of 4 s at 0.01 s", test_record(400, 0.01), 0.01,
                                 log_periods(0.02, 3.0, 12), {0.05, 0.0, 1.0, 2.5, 0.3}});
}

TEST(Spect, MatchesTheExactResponseWhenTheRecordStepExceedsThePeriod) {
  // N_SUB from 20 to 100 and a free tail of one record step.
  expect_matches_exact_response({"record at 0.1 s", test_record(30, 0.1), 0.1,
                                 log_periods(0.01, 0.05, 11), {0.02, 1.5}});
}

// Regression: a single sample must be integrated as a ramp from that
// sample down to zero over one record step, then left to vibrate freely;
// nothing after the last sample may be read.
TEST(Spect, LastIntervalRampsToZeroAndNothingBeyondTheRecordIsRead) {
  const std::vector<double> pulse{1.0};
  expect_matches_exact_response(
      {"single sample", pulse, 0.01, log_periods(0.05, 4.0, 11), {0.05, 3.0}});
  const std::vector<double> with_garbage{1.0, 1.0e6};
  const SpectResult clean = run_spect(pulse, 1, 0.01, log_periods(0.05, 4.0, 11), {0.05});
  const SpectResult guarded =
      run_spect(with_garbage, 1, 0.01, log_periods(0.05, 4.0, 11), {0.05});
  EXPECT_EQ(clean.sv, guarded.sv);
  EXPECT_EQ(clean.time, guarded.time);
  EXPECT_EQ(clean.pfa, guarded.pfa);
}

// Regression: a long-period oscillator hit by a short pulse peaks after the
// ground has stopped moving; the free tail must catch that peak.
TEST(Spect, PeakReachedInTheFreeTailIsFound) {
  const std::vector<double> pulse{0.0, 1.0, 0.0};
  const double DT = 0.01;
  const std::vector<double> periods = log_periods(0.5, 2.0, 11);
  const SpectResult r = run_spect(pulse, 3, DT, periods, {0.05});
  for (int j = 1; j <= 11; ++j) {
    const double T = periods[j - 1];
    // The impulse response peaks about a quarter period after the pulse.
    EXPECT_GT(r.time[at(1, j)], 3 * DT);
    EXPECT_NEAR(r.time[at(1, j)], 0.01 + T / 4.0, 0.02 + T / 20.0) << "T = " << T;
    EXPECT_GT(r.sv[at(1, j)], 0.0);
  }
}

TEST(Spect, ZeroRecordGivesZeroSpectrumAndNoFloorAcceleration) {
  const std::vector<double> zeros(50, 0.0);
  const SpectResult r = run_spect(zeros, 50, 0.01, log_periods(0.02, 4.0, 11), {0.05, 1.0});
  ASSERT_EQ(r.outcome.stop, "");
  for (int j = 1; j <= 11; ++j) {
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(r.sv[at(i, j)], 0.0);
      EXPECT_EQ(r.time[at(i, j)], 0.0);
    }
  }
  EXPECT_EQ(r.pfa, 0.0);
  EXPECT_EQ(r.pfa_period, 0.0);
}

TEST(Spect, PeriodBelowTheFloorIsIntegratedAndReportedAsOneMillisecond) {
  // A short pulse: the stiff oscillator follows the ground (floor
  // acceleration about 1), the long-period ones hardly move.
  std::vector<double> pulse(100, 0.0);
  pulse[1] = 1.0;
  std::vector<double> below = log_periods(5.0, 10.0, 11);
  std::vector<double> at_floor = below;
  below[0] = 0.0005;
  at_floor[0] = 0.001;
  const SpectResult r = run_spect(pulse, 100, 0.01, below, {0.05});
  const SpectResult f = run_spect(pulse, 100, 0.01, at_floor, {0.05});
  EXPECT_EQ(r.pfa_period, 0.001);
  EXPECT_NEAR(r.pfa, 1.0, 0.05);
  EXPECT_EQ(r.sv[at(1, 1)], f.sv[at(1, 1)]);
  EXPECT_EQ(r.time[at(1, 1)], f.time[at(1, 1)]);
  EXPECT_EQ(r.pfa, f.pfa);
  const ExactPeaks exact = exact_peaks(0.05, TWO_PI / 0.001, pulse, 0.01, 100, 1e-4, 1);
  EXPECT_NEAR(r.sv[at(1, 1)], TWO_PI / 0.001 * static_cast<double>(exact.displacement),
              1e-9 * r.sv[at(1, 1)]);
}

TEST(Spect, FloorAccelerationComesFromTheFirstDampingRatioOnly) {
  // The second, lightly damped ratio has the larger accelerations; the
  // floor acceleration must still be that of the first.
  const std::vector<double> acc = test_record(200, 0.01);
  const std::vector<double> periods = log_periods(0.05, 2.0, 11);
  const SpectResult both = run_spect(acc, 200, 0.01, periods, {0.3, 0.01});
  const SpectResult first = run_spect(acc, 200, 0.01, periods, {0.3});
  EXPECT_EQ(both.pfa, first.pfa);
  EXPECT_EQ(both.pfa_period, first.pfa_period);
  const SpectResult light = run_spect(acc, 200, 0.01, periods, {0.01});
  EXPECT_GT(light.pfa, first.pfa);
}

TEST(Spect, NeedsMoreThanTenPeriods) {
  const std::vector<double> acc = test_record(20, 0.01);
  const std::vector<double> periods = log_periods(0.05, 2.0, 11);
  const SpectResult ten = run_spect(acc, 20, 0.01, periods, {0.05}, 10);
  EXPECT_EQ(ten.outcome.stop, "ERROR (SPECT): NUM_PERIODS_SPECT MUST BE > 10");
  EXPECT_EQ(ten.outcome.report, "");
  EXPECT_EQ(ten.sv[at(1, 1)], kSentinel);
  // Without samples as well: the period count is tested first.
  const SpectResult ten_empty = run_spect(acc, 0, 0.01, periods, {0.05}, 10);
  EXPECT_EQ(ten_empty.outcome.stop, "ERROR (SPECT): NUM_PERIODS_SPECT MUST BE > 10");
  EXPECT_EQ(ten_empty.outcome.report, "");
  const SpectResult eleven = run_spect(acc, 20, 0.01, periods, {0.05}, 11);
  EXPECT_EQ(eleven.outcome.stop, "");
  EXPECT_GT(eleven.sv[at(1, 11)], 0.0);
}

TEST(Spect, NoSamplesWarnAndZeroTheComputedBlockOnly) {
  const std::vector<double> periods = log_periods(0.05, 2.0, 13);
  for (const std::int32_t n : {0, -4}) {
    const SpectResult r = run_spect(std::span<const double>(), n, 0.01, periods, {0.05, 0.1, 0.2});
    EXPECT_EQ(r.outcome.stop, "");
    EXPECT_EQ(r.warning, SpectWarning::kNoSamples);
    EXPECT_EQ(r.outcome.report, "");
    for (int j = 1; j <= 13; ++j) {
      for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(r.sv[at(i, j)], 0.0);
        EXPECT_EQ(r.time[at(i, j)], 0.0);
      }
    }
    EXPECT_EQ(r.pfa, 0.0);
    EXPECT_EQ(r.pfa_period, 0.0);
    expect_untouched_outside(r, 3, 13);
  }
}

// Peaks are replaced only by strictly larger values. With a step that
// flips the sign of x and a load that sets |x| = 1 on the first sub-step,
// every later sub-step ties: the time kept is the first.
TEST(IntegrateOscillator, TiedPeakKeepsItsFirstTime) {
  SdofCoefficients flip{};
  flip.A11 = -1.0;
  flip.B12 = 1.0;
  const std::vector<double> acc{0.0, 1.0};
  const OscillatorPeaks peaks = integrate_oscillator(flip, 0.0, 1.0, acc, 2, 0.5, 1, 0.5, 3);
  EXPECT_EQ(peaks.displacement, 1.0);
  EXPECT_EQ(peaks.time, 0.5);
  EXPECT_EQ(peaks.acceleration, 1.0);
}

// In the free tail the time of a new peak is l*DT + (m+1)*h, l counting
// record steps from the end of the record. Here v accumulates the ground
// acceleration and x accumulates v, so x grows to the very last sub-step
// of the tail.
TEST(IntegrateOscillator, PeakTimeInTheTailCountsRecordStepsFromTheEnd) {
  SdofCoefficients drift{};
  drift.A11 = 1.0;
  drift.A12 = 1.0;
  drift.A22 = 1.0;
  drift.B21 = 1.0;
  const std::vector<double> acc{1.0, 1.0, 1.0};
  const OscillatorPeaks peaks = integrate_oscillator(drift, 0.0, 0.0, acc, 3, 0.2, 4, 0.05, 2);
  EXPECT_EQ(peaks.time, 4 * 0.2 + 4 * 0.05);
  // v ends at 4 + 4 + (1 + 0.75 + 0.5 + 0.25) = 10.5; x is its running sum.
  EXPECT_GT(peaks.displacement, 10.5 * 8);
}

}  // namespace
}  // namespace synthoseis

namespace synthoseis {
namespace {

TEST(SpectWarningLine, NoSamplesIsOneFreeFormLineAndNoneWritesNothing) {
  RunWarnings kept;
  const CallOutcome none = run_captured([&] { WRITE_SPECT_WARNING(SpectWarning::kNone, kept); });
  EXPECT_EQ(none.report, "");
  EXPECT_TRUE(kept.empty());
  const CallOutcome empty = run_captured([&] { WRITE_SPECT_WARNING(SpectWarning::kNoSamples, kept); });
  EXPECT_EQ(empty.report, " WARNING (SPECT): NUM_ACCG_PTS_SPECT IS 0, NO SPECTRUM COMPUTED.\n");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].lines, std::vector<std::string>{"WARNING (SPECT): NUM_ACCG_PTS_SPECT IS 0, NO SPECTRUM COMPUTED."});
}

}  // namespace
}  // namespace synthoseis
