// Response spectrum of an acceleration history: linear single-degree-of-
// freedom oscillators integrated exactly for piecewise-linear ground
// acceleration.
#pragma once

#include <cstdint>
#include <span>

namespace synthoseis {

// One exact step of an oscillator over a sub-step h, x relative
// displacement, v relative velocity, a_s/a_e ground acceleration at the
// start/end of the sub-step:
//   x' = A11 x + A12 v + B11 a_s + B12 a_e
//   v' = A21 x + A22 v + B21 a_s + B22 a_e
struct SdofCoefficients {
  double A11, A12, A21, A22;
  double B11, B12, B21, B22;
};

SdofCoefficients COMPUTE_SDOF_COEFFICIENTS(double xi, double omega, double h);

// NDAMP of a spectrum at the primary (first) damping ratio only, as every
// spectrum-matching step computes it.
inline constexpr std::int32_t PRIMARY_DAMPING_ONLY = 1;

// What SPECT has to say besides its spectrum: kNoSamples when the record
// has no samples (the spectrum is then all zeros).
enum class SpectWarning { kNone, kNoSamples };

// Pseudo-velocity spectrum SV_SPECT(i, j) = omega * peak |x| and the time of
// that peak TIME_MAX_SPECT(i, j), for damping ratio i = 1..NDAMP and period
// j = 1..NUM_PERIODS_SPECT, stored at [(j-1)*leading_dimension + (i-1)];
// PFA_MAX/PFA_PERIOD: the largest absolute oscillator acceleration over the
// first damping ratio and its period.
//
// SPECT integrates several oscillators at once in the lanes of the vector
// unit and spreads them over the cores; each lane repeats the scalar
// sequence of operations, so every output and every floating-point
// exception flag is that of SPECT_REFERENCE, the plain one-oscillator-at-a-
// time routine kept as the reference of the tests and of the reference
// build of the program.
SpectWarning SPECT(std::int32_t leading_dimension, std::span<double> SV_SPECT,
                   std::span<double> TIME_MAX_SPECT, double& PFA_MAX, double& PFA_PERIOD,
                   std::span<const double> ACC, std::int32_t NUM_ACCG_PTS_SPECT, double DT,
                   std::span<const double> PERIODS, std::int32_t NUM_PERIODS_SPECT,
                   std::span<const double> DAMP_RATIOS, std::int32_t NDAMP);

// The routine SPECT runs: the fast one unless the reference one is
// selected. The reference executable selects it once, before anything is
// computed; nothing else changes it.
enum class SpectSelection { kFast, kReference };
void select_spect_routine(SpectSelection routine);

SpectWarning SPECT_REFERENCE(std::int32_t leading_dimension, std::span<double> SV_SPECT,
                             std::span<double> TIME_MAX_SPECT, double& PFA_MAX, double& PFA_PERIOD,
                             std::span<const double> ACC, std::int32_t NUM_ACCG_PTS_SPECT, double DT,
                             std::span<const double> PERIODS, std::int32_t NUM_PERIODS_SPECT,
                             std::span<const double> DAMP_RATIOS, std::int32_t NDAMP);

}  // namespace synthoseis
