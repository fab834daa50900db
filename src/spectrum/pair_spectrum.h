// Spectra of a pair of horizontal components recorded together: each
// component's own spectrum, their geometric mean and SRSS, and the
// orientation-independent RotD50 and RotD100. Every oscillator is the one
// SPECT integrates (COMPUTE_SDOF_COEFFICIENTS, oscillator_schedule, exact
// piecewise-linear sub-steps and the same free-vibration tail), so a
// component's spectrum here is bit for bit SPECT's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace synthoseis {

// Rotation angles of RotD50: 0, 1, ..., 179 degrees. Angles 180 .. 359
// give the same peaks (the response only changes sign).
inline constexpr int kRotationAngles = 180;

// What pair_spectra has to say besides its spectra (which are then all
// zero): kNoSamples when the records are empty, kLengthsDiffer when the two
// components do not have the same number of samples.
enum class PairSpectraWarning { kNone, kNoSamples, kLengthsDiffer };

// Where pair_spectra writes, one value per period, each a
// pseudo-acceleration: omega^2 times a peak relative displacement, with
// the omega of SPECT's schedule (the period floored at 0.001 s).
struct PairSpectraOutput {
  std::span<double> first, second;  // each component's own spectrum
  std::span<double> geometric_mean;  // sqrt(first * second)
  std::span<double> srss;            // sqrt(first^2 + second^2)
  // Peak over time of the vector response sqrt(x1^2 + x2^2): the response
  // in the direction of greatest response at each instant.
  std::span<double> rotd100;
  // Median over the angles 0 .. 179 degrees of the peak over time of
  // |x1 cos(theta) + x2 sin(theta)|: the mean of the 90th and 91st of the
  // 180 peaks in ascending order.
  std::span<double> rotd50;
};

// The pair spectra of the components ACC1 and ACC2, both sampled at DT, at
// PERIODS for the damping ratio XI. The periods are independent of one
// another and are shared out between `threads` threads (0: the count the
// process may use, as for SPECT); every thread count gives the same bits.
// Every output span must hold PERIODS.size() values (std::invalid_argument
// otherwise).
PairSpectraWarning pair_spectra(std::span<const double> ACC1, std::span<const double> ACC2,
                                double DT, std::span<const double> PERIODS, double XI,
                                const PairSpectraOutput& out, int threads = 0);

// The same, into vectors of their own.
struct PairSpectraValues {
  std::vector<double> first, second, geometric_mean, srss, rotd100, rotd50;
  PairSpectraWarning warning = PairSpectraWarning::kNone;
};
PairSpectraValues pair_spectra(std::span<const double> ACC1, std::span<const double> ACC2,
                               double DT, std::span<const double> PERIODS, double XI,
                               int threads = 0);

}  // namespace synthoseis
