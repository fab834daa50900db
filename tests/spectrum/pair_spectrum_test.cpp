// The spectra of a pair of components against what must hold exactly: the
// scalar SPECT where the pair reduces to one component, closed forms where
// the two components are tied together, an independent long-double
// integration, and the order the definitions impose on real motions.
#include "spectrum/pair_spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/capacities.h"
#include "base/constants.h"
#include "sdof_oracle.h"
#include "spectrum/log_interp.h"
#include "spectrum/response_spectrum.h"
#include "spectrum/spect_oscillator.h"

namespace synthoseis {
namespace {

constexpr double kDT = 0.01;

// A deterministic band-limited motion: a pseudo-random sequence smoothed
// twice under a rise-plateau-decay envelope, different for every seed.
std::vector<double> band_limited_motion(std::uint64_t seed, std::int32_t samples) {
  std::vector<double> acc(static_cast<std::size_t>(samples));
  std::uint64_t state = 0x9E3779B97F4A7C15ull ^ (seed * 0xD1B54A32D192ED03ull);
  double first = 0.0, second = 0.0;
  for (std::int32_t k = 0; k < samples; ++k) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const double noise = static_cast<double>(state >> 11) * 0x1.0p-53 - 0.5;
    first = 0.6 * first + 0.4 * noise;
    second = 0.6 * second + 0.4 * first;
    const double t = k * kDT;
    const double envelope = t < 2.0 ? t / 2.0 : (t < 10.0 ? 1.0 : std::exp(-0.3 * (t - 10.0)));
    acc[static_cast<std::size_t>(k)] = envelope * 3.0 * second;
  }
  return acc;
}

// The final motion of the example deck, read from its report's time
// history (the acceleration is the last of the five columns of each row).
std::vector<double> example_final_motion() {
  std::ifstream in(std::string(SYNTHOSEIS_TEST_DATA_DIR) + "/decks/example-design-spectrum/report.txt");
  // The history is the last run of rows "index time disp vel acc" with
  // indices 1, 2, 3, ...
  std::vector<double> acc;
  long expected = 1;
  for (std::string line; std::getline(in, line);) {
    std::istringstream row(line);
    long index = 0;
    double t = 0, d = 0, v = 0, a = 0;
    std::string extra;
    if (!(row >> index >> t >> d >> v >> a) || (row >> extra)) continue;
    if (index == 1) {
      acc.clear();
      expected = 1;
    }
    if (index != expected) continue;
    acc.push_back(a);
    ++expected;
  }
  return acc;
}

std::vector<double> log_periods(double first, double last, std::int32_t count) {
  std::vector<double> periods(static_cast<std::size_t>(count));
  LOGSPACE(first, last, periods, count);
  return periods;
}

// SPECT's pseudo-acceleration of one record at one damping ratio: omega
// times its pseudo-velocity, omega from the same schedule.
std::vector<double> spect_pseudo_acceleration(decltype(&SPECT) routine, std::span<const double> acc,
                                              std::span<const double> periods, double xi) {
  const auto n = static_cast<std::int32_t>(periods.size());
  std::vector<double> sv(static_cast<std::size_t>(MAX_DAMP_VALS) * periods.size());
  std::vector<double> time(sv.size());
  double pfa = 0, pfa_period = 0;
  const std::vector<double> damping{xi};
  routine(MAX_DAMP_VALS, sv, time, pfa, pfa_period, acc, static_cast<std::int32_t>(acc.size()), kDT,
          periods, n, damping, 1);
  std::vector<double> sa(periods.size());
  for (std::size_t j = 0; j < periods.size(); ++j) {
    sa[j] = sv[j * MAX_DAMP_VALS] * oscillator_schedule(periods[j], kDT).omega;
  }
  return sa;
}

// Median of |factor(theta)| over the 180 whole-degree angles, the way
// RotD50 takes the median of its rotated peaks.
template <typename Factor>
double median_over_angles(Factor factor) {
  std::vector<double> values;
  for (int k = 0; k < kRotationAngles; ++k) values.push_back(std::fabs(factor(k * PI / 180.0)));
  std::sort(values.begin(), values.end());
  return (values[89] + values[90]) / 2.0;
}

// ------------------------------------------------- one component, SPECT's

TEST(PairSpectra, WithASilentSecondComponentRotD100IsSpectBitForBit) {
  // Periods from below the 0.001 s floor to 5 s: sub-stepped, floored and
  // long-tailed oscillators alike; damping 5 %, 2 % and critical.
  const std::vector<double> acc = band_limited_motion(1, 1501);
  const std::vector<double> silent(acc.size(), 0.0);
  std::vector<double> periods = log_periods(0.02, 5.0, 60);
  periods.insert(periods.begin(), 0.0005);
  for (double xi : {0.05, 0.02, 1.0}) {
    SCOPED_TRACE(xi);
    const PairSpectraValues pair = pair_spectra(acc, silent, kDT, periods, xi);
    const std::vector<double> reference = spect_pseudo_acceleration(SPECT_REFERENCE, acc, periods, xi);
    const std::vector<double> fast = spect_pseudo_acceleration(SPECT, acc, periods, xi);
    ASSERT_EQ(pair.warning, PairSpectraWarning::kNone);
    for (std::size_t j = 0; j < periods.size(); ++j) {
      SCOPED_TRACE(periods[j]);
      EXPECT_EQ(pair.rotd100[j], reference[j]);
      EXPECT_EQ(pair.rotd100[j], fast[j]);
      EXPECT_EQ(pair.first[j], reference[j]);
      EXPECT_EQ(pair.second[j], 0.0);
      EXPECT_EQ(pair.srss[j], reference[j]);
      EXPECT_EQ(pair.geometric_mean[j], 0.0);
      // Only angles near 0 and 180 degrees see the whole response: the
      // median of |cos| over whole degrees is cos 45 degrees.
      EXPECT_NEAR(pair.rotd50[j], reference[j] * std::cos(PI / 4.0), 1e-12 * reference[j]);
    }
  }
}

TEST(PairSpectra, EachComponentsSpectrumIsItsOwnSpectBitForBit) {
  const std::vector<double> one = band_limited_motion(2, 2001);
  const std::vector<double> two = band_limited_motion(3, 2001);
  const std::vector<double> periods = log_periods(0.02, 4.0, 40);
  const PairSpectraValues pair = pair_spectra(one, two, kDT, periods, 0.05);
  const std::vector<double> sa1 = spect_pseudo_acceleration(SPECT_REFERENCE, one, periods, 0.05);
  const std::vector<double> sa2 = spect_pseudo_acceleration(SPECT_REFERENCE, two, periods, 0.05);
  for (std::size_t j = 0; j < periods.size(); ++j) {
    EXPECT_EQ(pair.first[j], sa1[j]) << periods[j];
    EXPECT_EQ(pair.second[j], sa2[j]) << periods[j];
    EXPECT_EQ(pair.geometric_mean[j], std::sqrt(sa1[j] * sa2[j]));
    EXPECT_EQ(pair.srss[j], std::hypot(sa1[j], sa2[j]));
  }
}

// --------------------------------------------------------- closed forms

TEST(PairSpectra, IdenticalComponentsGiveRootTwoTimesTheSpectrumOfOne) {
  // x1 = x2 = x at every instant: the vector response is sqrt(2)|x|, and
  // at angle theta the rotated one is |x| |cos theta + sin theta|.
  const std::vector<double> acc = band_limited_motion(4, 1201);
  const std::vector<double> periods = log_periods(0.05, 3.0, 25);
  const PairSpectraValues pair = pair_spectra(acc, acc, kDT, periods, 0.05);
  const double rotd50_factor = median_over_angles([](double t) { return std::cos(t) + std::sin(t); });
  for (std::size_t j = 0; j < periods.size(); ++j) {
    SCOPED_TRACE(periods[j]);
    EXPECT_EQ(pair.first[j], pair.second[j]);
    EXPECT_EQ(pair.geometric_mean[j], pair.first[j]);
    EXPECT_NEAR(pair.rotd100[j], std::sqrt(2.0) * pair.first[j], 1e-14 * pair.first[j]);
    EXPECT_NEAR(pair.srss[j], std::sqrt(2.0) * pair.first[j], 1e-14 * pair.first[j]);
    EXPECT_NEAR(pair.rotd50[j], rotd50_factor * pair.first[j], 1e-12 * pair.first[j]);
  }
}

TEST(PairSpectra, OrthogonalSinusoidsOfEqualAmplitudeGiveTheSamePeakAtEveryAngle) {
  // Ground motion going round a circle: a1 = A sin(W t), a2 = A cos(W t),
  // brought in and out slowly (30 s ramps, smooth to the second
  // derivative, around a 20 s plateau) so that the oscillators follow the
  // steady circular response of radius A / sqrt((w^2 - W^2)^2 +
  // (2 xi w W)^2). Then every direction sees the same peak: RotD50 =
  // RotD100 = omega^2 times that radius (to the 1e-4 by which sampling at
  // 0.005 s lowers the sinusoid, and what the ramps leave).
  const double W = TWO_PI / 0.8, A = 2.0, xi = 0.05, dt = 0.005;
  const std::int32_t samples = 16001;
  std::vector<double> a1(samples), a2(samples);
  for (std::int32_t k = 0; k < samples; ++k) {
    const double t = k * dt;
    const auto smooth = [](double u) { return u * u * u * (10.0 - 15.0 * u + 6.0 * u * u); };
    const double ramp = t < 30.0 ? smooth(t / 30.0) : t < 50.0 ? 1.0 : smooth((80.0 - t) / 30.0);
    a1[static_cast<std::size_t>(k)] = ramp * A * std::sin(W * t);
    a2[static_cast<std::size_t>(k)] = ramp * A * std::cos(W * t);
  }
  const std::vector<double> periods{0.3, 0.6, 0.8, 1.0, 2.0};
  const PairSpectraValues pair = pair_spectra(a1, a2, dt, periods, xi);
  for (std::size_t j = 0; j < periods.size(); ++j) {
    SCOPED_TRACE(periods[j]);
    const double w = TWO_PI / periods[j];
    const double radius = A / std::hypot(w * w - W * W, 2.0 * xi * w * W);
    EXPECT_NEAR(pair.rotd100[j], w * w * radius, 1e-3 * w * w * radius);
    EXPECT_NEAR(pair.rotd50[j], pair.rotd100[j], 1e-3 * pair.rotd100[j]);
    EXPECT_NEAR(pair.first[j], pair.rotd100[j], 1e-3 * pair.rotd100[j]);
    EXPECT_NEAR(pair.second[j], pair.rotd100[j], 1e-3 * pair.rotd100[j]);
  }
}

TEST(PairSpectra, AgreesWithTheExactResponseOfBothOscillatorsInLongDouble) {
  // An integration independent of the coefficients: the matrix exponential
  // of the oscillator with a ramp, in long double, for both components.
  const std::vector<double> one = band_limited_motion(5, 801);
  const std::vector<double> two = band_limited_motion(6, 801);
  const std::vector<double> periods{0.03, 0.2, 1.0, 3.0};
  const double xi = 0.05;
  const PairSpectraValues pair = pair_spectra(one, two, kDT, periods, xi);
  for (std::size_t j = 0; j < periods.size(); ++j) {
    SCOPED_TRACE(periods[j]);
    const OscillatorSchedule s = oscillator_schedule(periods[j], kDT);
    const testing::Matrix4 phi = testing::ramp_propagator(xi, s.omega, s.h);
    testing::ExactState x1, x2;
    long double vector_peak = 0.0L;
    std::vector<long double> rotated(kRotationAngles, 0.0L);
    const auto n = static_cast<std::int64_t>(one.size());
    for (std::int64_t k = 0; k < n + s.N_FREE; ++k) {
      const long double s1 = k < n ? one[k] : 0.0L, e1 = k + 1 < n ? one[k + 1] : 0.0L;
      const long double s2 = k < n ? two[k] : 0.0L, e2 = k + 1 < n ? two[k + 1] : 0.0L;
      for (std::int32_t sub = 0; sub < s.N_SUB; ++sub) {
        x1 = testing::exact_step(phi, x1, s1 + (e1 - s1) * sub / s.N_SUB, s1 + (e1 - s1) * (sub + 1) / s.N_SUB, s.h);
        x2 = testing::exact_step(phi, x2, s2 + (e2 - s2) * sub / s.N_SUB, s2 + (e2 - s2) * (sub + 1) / s.N_SUB, s.h);
        vector_peak = std::max(vector_peak, std::hypot(x1.x, x2.x));
        for (int a = 0; a < kRotationAngles; ++a) {
          const long double theta = a * static_cast<long double>(PI) / 180.0L;
          rotated[a] = std::max(rotated[a], std::fabs(std::cos(theta) * x1.x + std::sin(theta) * x2.x));
        }
      }
    }
    std::sort(rotated.begin(), rotated.end());
    const long double w2 = static_cast<long double>(s.omega) * s.omega;
    const double rotd100 = static_cast<double>(w2 * vector_peak);
    const double rotd50 = static_cast<double>(w2 * (rotated[89] + rotated[90]) / 2.0L);
    EXPECT_NEAR(pair.rotd100[j], rotd100, 1e-9 * rotd100);
    EXPECT_NEAR(pair.rotd50[j], rotd50, 1e-9 * rotd50);
  }
}

TEST(PairSpectra, RotD50SkipsNoInstantThatCouldRaiseAPeak) {
  // The definition step by step in double precision, every angle at every
  // sub-step (the oscillator's sums as SPECT takes them): the pair spectra,
  // which leave out the instants whose vector is under every rotated peak,
  // give the same bits.
  const std::vector<double> one = band_limited_motion(15, 1201);
  const std::vector<double> two = band_limited_motion(16, 1201);
  const std::vector<double> periods{0.02, 0.07, 0.3, 1.0, 2.5};
  const double xi = 0.05;
  const PairSpectraValues pair = pair_spectra(one, two, kDT, periods, xi, 1);
  for (std::size_t j = 0; j < periods.size(); ++j) {
    SCOPED_TRACE(periods[j]);
    const OscillatorSchedule s = oscillator_schedule(periods[j], kDT);
    const SdofCoefficients c = COMPUTE_SDOF_COEFFICIENTS(xi, s.omega, s.h);
    double x1 = 0, v1 = 0, x2 = 0, v2 = 0;
    std::vector<double> rotated(kRotationAngles, 0.0);
    auto step = [&c](double& x, double& v, double a_s, double a_e) {
      const double x_next = c.A11 * x + c.A12 * v + c.B11 * a_s + c.B12 * a_e;
      const double v_next = c.A21 * x + c.A22 * v + c.B21 * a_s + c.B22 * a_e;
      x = x_next;
      v = v_next;
    };
    const auto n = static_cast<std::int64_t>(one.size());
    for (std::int64_t k = 0; k < n + s.N_FREE; ++k) {
      const bool forced = k < n;
      const double s1 = forced ? one[k] : 0.0, e1 = k + 1 < n ? one[k + 1] : 0.0;
      const double s2 = forced ? two[k] : 0.0, e2 = k + 1 < n ? two[k + 1] : 0.0;
      const double d1 = (e1 - s1) / s.N_SUB, d2 = (e2 - s2) / s.N_SUB;
      for (std::int32_t sub = 0; sub < s.N_SUB; ++sub) {
        if (forced) {
          step(x1, v1, s1 + static_cast<double>(sub) * d1, s1 + static_cast<double>(sub + 1) * d1);
          step(x2, v2, s2 + static_cast<double>(sub) * d2, s2 + static_cast<double>(sub + 1) * d2);
        } else {
          step(x1, v1, 0.0, 0.0);
          step(x2, v2, 0.0, 0.0);
        }
        for (int a = 0; a < kRotationAngles; ++a) {
          const double theta = static_cast<double>(a) * PI / 180.0;
          rotated[a] = std::max(rotated[a], std::fabs(std::cos(theta) * x1 + std::sin(theta) * x2));
        }
      }
    }
    std::sort(rotated.begin(), rotated.end());
    EXPECT_EQ(pair.rotd50[j], s.omega * (s.omega * ((rotated[89] + rotated[90]) / 2.0)));
  }
}

// ------------------------------------------ what the definitions require

struct MotionPair {
  const char* what;
  std::vector<double> one, two;
};

TEST(PairSpectra, RotD100AboveTheLargerComponentAboveTheMeanAndAboveRotD50) {
  const std::vector<double> example = example_final_motion();
  ASSERT_EQ(example.size(), 2001u);
  std::vector<double> reversed(example.rbegin(), example.rend());
  std::vector<double> correlated = band_limited_motion(7, 2001);
  const std::vector<double> base = band_limited_motion(8, 2001);
  for (std::size_t k = 0; k < correlated.size(); ++k) correlated[k] = 0.8 * base[k] + 0.6 * correlated[k];
  const MotionPair pairs[] = {
      {"the example deck's final motion and the same motion reversed in time", example, reversed},
      {"two independent band-limited motions", band_limited_motion(9, 2001), band_limited_motion(10, 2001)},
      {"two strongly correlated motions", base, correlated},
  };
  const std::vector<double> periods = log_periods(0.02, 4.0, 231);
  for (const MotionPair& p : pairs) {
    SCOPED_TRACE(p.what);
    const PairSpectraValues pair = pair_spectra(p.one, p.two, kDT, periods, 0.05);
    for (std::size_t j = 0; j < periods.size(); ++j) {
      SCOPED_TRACE(periods[j]);
      const double larger = std::max(pair.first[j], pair.second[j]);
      EXPECT_GE(pair.rotd100[j], larger);
      EXPECT_GE(larger, pair.geometric_mean[j]);
      EXPECT_GE(pair.rotd100[j], pair.rotd50[j]);
      // Both peaks at one instant at most: up to rounding.
      EXPECT_GE(pair.srss[j], pair.rotd100[j] * (1.0 - 1e-15));
      EXPECT_GT(pair.rotd50[j], 0.0);
    }
  }
}

TEST(PairSpectra, EveryThreadCountGivesTheSameBits) {
  const std::vector<double> one = band_limited_motion(11, 2001);
  const std::vector<double> two = band_limited_motion(12, 2001);
  const std::vector<double> periods = log_periods(0.02, 4.0, 50);
  const PairSpectraValues alone = pair_spectra(one, two, kDT, periods, 0.05, 1);
  for (int threads : {2, 3, 7, 0}) {
    SCOPED_TRACE(threads);
    const PairSpectraValues shared = pair_spectra(one, two, kDT, periods, 0.05, threads);
    EXPECT_EQ(shared.first, alone.first);
    EXPECT_EQ(shared.second, alone.second);
    EXPECT_EQ(shared.rotd100, alone.rotd100);
    EXPECT_EQ(shared.rotd50, alone.rotd50);
    EXPECT_EQ(shared.srss, alone.srss);
    EXPECT_EQ(shared.geometric_mean, alone.geometric_mean);
  }
}

// ------------------------------------------------------------ bad input

TEST(PairSpectra, EmptyOrUnequalRecordsGiveZerosAndSaySo) {
  const std::vector<double> periods{0.1, 0.5, 1.0};
  const std::vector<double> three{1.0, 2.0, 3.0}, two{1.0, 2.0}, none;
  const PairSpectraValues unequal = pair_spectra(three, two, kDT, periods, 0.05);
  EXPECT_EQ(unequal.warning, PairSpectraWarning::kLengthsDiffer);
  EXPECT_EQ(unequal.rotd100, std::vector<double>(3, 0.0));
  const PairSpectraValues empty = pair_spectra(none, none, kDT, periods, 0.05);
  EXPECT_EQ(empty.warning, PairSpectraWarning::kNoSamples);
  EXPECT_EQ(empty.rotd50, std::vector<double>(3, 0.0));
  // No periods: nothing to compute, nothing written.
  EXPECT_EQ(pair_spectra(three, three, kDT, std::span<const double>(), 0.05).warning, PairSpectraWarning::kNone);
}

TEST(PairSpectra, AnOutputShorterThanThePeriodsIsRefused) {
  const std::vector<double> periods{0.1, 0.5, 1.0};
  const std::vector<double> acc{1.0, 2.0, 3.0};
  std::vector<double> enough(3), short_one(2);
  const PairSpectraOutput out{enough, enough, enough, enough, short_one, enough};
  EXPECT_THROW(pair_spectra(acc, acc, kDT, periods, 0.05, out), std::invalid_argument);
}

TEST(PairSpectra, ANotANumberSampleLeavesThePeaksItNeverBeat) {
  // As in SPECT, a peak is replaced only by a larger number: a record that
  // turns into NaN keeps the peaks reached before it did.
  std::vector<double> one = band_limited_motion(13, 401), two = band_limited_motion(14, 401);
  const std::vector<double> periods = log_periods(0.05, 2.0, 11);
  one[200] = std::nan("");
  const PairSpectraValues pair = pair_spectra(one, two, kDT, periods, 0.05);
  const std::vector<double> spect = spect_pseudo_acceleration(SPECT_REFERENCE, one, periods, 0.05);
  for (std::size_t j = 0; j < periods.size(); ++j) {
    EXPECT_EQ(pair.first[j], spect[j]);
    EXPECT_TRUE(std::isfinite(pair.rotd100[j]));
    EXPECT_TRUE(std::isfinite(pair.rotd50[j]));
  }
}

}  // namespace
}  // namespace synthoseis
