#include "spectrum/response_spectrum.h"

#include <cmath>
#include <limits>

#include "base/constants.h"
#include "base/stop.h"
#include "spectrum/spect_oscillator.h"

namespace synthoseis {

namespace {

// Shortest period integrated, and the sub-step used for it.
constexpr double kShortestPeriod = 0.001;
constexpr double kShortestPeriodSubStep = 1.0e-4;

// Integer part of a count computed in floating point. A value outside the
// 32-bit range (or not a number) gives the processor's "integer indefinite"
// result, the most negative integer, as the hardware conversion does: the
// rules below then fall back to their least count (one sub-step of a whole
// record step, one record step of tail) instead of running for ever.
std::int32_t truncate_count(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

SdofCoefficients COMPUTE_SDOF_COEFFICIENTS(double xi, double omega, double h) {
  const double E = std::exp(-xi * omega * h);
  const double q = xi * xi;
  const double xi_omega = xi * omega;

  const bool critical = std::fabs(q - 1.0) < 1.0e-8;
  const bool over_damped = !critical && q > 1.0;

  // Damped circular frequency. At and near critical damping it is given a
  // small non-zero substitute so that S/omega_D keeps a finite limit.
  double omega_D;
  if (critical) {
    omega_D = std::fabs(omega) < 1.0e-9 ? 1.0e-9 : omega * 1.0e-9;
  } else {
    omega_D = over_damped ? omega * std::sqrt(q - 1.0) : omega * std::sqrt(1.0 - q);
    if (std::fabs(omega_D) < 1.0e-9 && omega > 1.0e-9) omega_D = omega * 1.0e-9;
  }
  const bool omega_D_tiny = std::fabs(omega_D) < 1.0e-9;

  // Free vibration is trigonometric below critical damping and hyperbolic
  // above it.
  double S;
  double C;
  if (q > 1.00000001) {
    S = std::sinh(omega_D * h);
    C = std::cosh(omega_D * h);
  } else {
    S = std::sin(omega_D * h);
    C = std::cos(omega_D * h);
  }

  double W2 = omega * omega;
  double U;
  if (W2 < 1.0e-12) {
    W2 = 1.0e-12;
    U = 1.0e12;
  } else {
    U = 1.0 / W2;
  }
  const double R = std::fabs(omega) < 1.0e-9 ? xi * 1.0e9 : xi / omega;

  SdofCoefficients c{};
  if (critical || omega_D_tiny) {
    c.A11 = (1.0 + xi_omega * h) * E;
    c.A21 = -W2 * h * E;
    c.A12 = h * E;
    c.A22 = (1.0 - xi_omega * h) * E;
  } else {
    c.A11 = (C + xi_omega * S / omega_D) * E;
    c.A21 = -W2 * (S / omega_D) * E;
    c.A12 = (S / omega_D) * E;
    c.A22 = (C - xi_omega * S / omega_D) * E;
  }

  // P and Q are the free displacement and velocity after h from a unit
  // initial velocity; G is the free velocity from a unit initial
  // displacement less its damping share, the time derivative of
  // e^(-xi*omega*t)*C. With cosh in place of cos that derivative is
  // -(xi*omega*C - omega_D*S)*E: the sign of the omega_D*S term flips.
  double P;
  double Q;
  double G;
  if (omega_D_tiny) {
    P = h * E;
    Q = (1.0 - xi_omega * h) * E;
    G = -(xi_omega + omega_D * h) * E;
  } else {
    P = E * S / omega_D;
    Q = E * (C * omega_D - xi_omega * S) / omega_D;
    G = over_damped ? -(xi_omega * C - omega_D * S) * E : -(xi_omega * C + omega_D * S) * E;
  }

  if (std::fabs(h) < 1.0e-9) {
    c.B11 = 0.0;
    c.B12 = 0.0;
    c.B21 = 0.0;
    c.B22 = 0.0;
  } else {
    const double K1 = (2.0 * q - 1.0) / W2;
    const double K2 = 2.0 * R / W2;
    const double displacement_ramp = K1 * P + K2 * C * E - K2;
    const double velocity_ramp = K1 * Q + K2 * G + U;
    c.B11 = displacement_ramp / h + R * P + U * C * E;
    c.B12 = -displacement_ramp / h - U;
    c.B21 = velocity_ramp / h + R * Q + U * G;
    c.B22 = -velocity_ramp / h;
  }
  return c;
}

OscillatorSchedule oscillator_schedule(double period, double DT) {
  OscillatorSchedule schedule{};
  double limit;
  if (period < kShortestPeriod) {
    schedule.period = kShortestPeriod;
    limit = kShortestPeriodSubStep;
    schedule.omega = TWO_PI / kShortestPeriod;
  } else {
    schedule.period = period;
    limit = period / 10.0;
    schedule.omega = TWO_PI / period;
  }

  // Smallest whole number of sub-steps that keeps the sub-step at the limit
  // or below it; the 1e-5 lets a DT that is a whole multiple of the limit
  // up to rounding keep that multiple.
  schedule.N_SUB = truncate_count(DT / limit + 1.0 - 1.0e-5);
  if (schedule.N_SUB <= 0) {
    schedule.N_SUB = 1;
    schedule.h = DT;
  } else {
    schedule.h = DT / schedule.N_SUB;
  }

  // About two periods of free vibration, in whole record steps, at least one.
  const double T = schedule.period;
  schedule.M = schedule.h > T ? 5 * schedule.N_SUB : truncate_count(2.0 * T / schedule.h + 1.0e-5);
  schedule.N_FREE = schedule.M < schedule.N_SUB ? 1 : schedule.M / schedule.N_SUB;
  return schedule;
}

OscillatorPeaks integrate_oscillator(const SdofCoefficients& coefficients, double xi, double omega,
                                     std::span<const double> ACC, std::int32_t NUM_ACCG_PTS,
                                     double DT, std::int32_t N_SUB, double h,
                                     std::int32_t N_FREE) {
  // |x'' + a| = |-2*xi*omega*v - omega^2*x|; negating both terms is exact,
  // so the magnitude is taken of the positive sum.
  const double damping_factor = 2.0 * xi * omega;
  const double stiffness_factor = omega * omega;
  const double sub_steps = static_cast<double>(N_SUB);

  OscillatorState state;
  OscillatorPeaks peaks{0.0, 0.0, 0.0};

  // Peaks are replaced only by strictly larger values: the time kept is the
  // first at which the largest displacement occurs.
  auto record_peaks = [&](double time) {
    const double acceleration =
        std::fabs(damping_factor * state.v + stiffness_factor * state.x);
    if (acceleration > peaks.acceleration) peaks.acceleration = acceleration;
    const double displacement = std::fabs(state.x);
    if (displacement > peaks.displacement) {
      peaks.displacement = displacement;
      peaks.time = time;
    }
  };

  // Forced phase: the ground acceleration is linear within each record
  // interval, and after the last sample it ramps down to zero over one DT.
  for (std::int32_t k = 0; k < NUM_ACCG_PTS; ++k) {
    const double start = ACC[k];
    const double end = k + 1 < NUM_ACCG_PTS ? ACC[k + 1] : 0.0;
    const double delta = (end - start) / sub_steps;
    const double interval_start = static_cast<double>(k) * DT;
    // The end value of one sub-step is the start value of the next: both
    // are start + s*delta with the same s.
    double a_s = start + 0.0 * delta;
    for (std::int32_t s = 0; s < N_SUB; ++s) {
      const double a_e = start + static_cast<double>(s + 1) * delta;
      step_oscillator(coefficients, state, a_s, a_e);
      record_peaks(interval_start + static_cast<double>(s + 1) * h);
      a_s = a_e;
    }
  }

  // Free vibration, so that a peak reached after the ground has stopped is
  // caught.
  const std::int64_t first_free = NUM_ACCG_PTS;
  const std::int64_t end_free = first_free + N_FREE;
  for (std::int64_t l = first_free; l < end_free; ++l) {
    const double interval_start = static_cast<double>(l) * DT;
    for (std::int32_t m = 0; m < N_SUB; ++m) {
      step_oscillator(coefficients, state, 0.0, 0.0);
      record_peaks(interval_start + static_cast<double>(m + 1) * h);
    }
  }
  return peaks;
}

SpectWarning SPECT_REFERENCE(std::int32_t leading_dimension, std::span<double> SV_SPECT,
                             std::span<double> TIME_MAX_SPECT, double& PFA_MAX, double& PFA_PERIOD,
                             std::span<const double> ACC, std::int32_t NUM_ACCG_PTS_SPECT, double DT,
                             std::span<const double> PERIODS, std::int32_t NUM_PERIODS_SPECT,
                             std::span<const double> DAMP_RATIOS, std::int32_t NDAMP) {
  if (NUM_PERIODS_SPECT <= 10) STOP("ERROR (SPECT): NUM_PERIODS_SPECT MUST BE > 10");
  PFA_MAX = 0.0;
  PFA_PERIOD = 0.0;

  const auto element = [leading_dimension](std::int32_t i, std::int32_t j) {
    return static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(leading_dimension) +
           static_cast<std::size_t>(i - 1);
  };

  if (NUM_ACCG_PTS_SPECT <= 0) {
    for (std::int32_t i = 1; i <= NDAMP; ++i) {
      for (std::int32_t j = 1; j <= NUM_PERIODS_SPECT; ++j) {
        SV_SPECT[element(i, j)] = 0.0;
        TIME_MAX_SPECT[element(i, j)] = 0.0;
      }
    }
    return SpectWarning::kNoSamples;
  }

  for (std::int32_t i = 1; i <= NDAMP; ++i) {
    const double xi = DAMP_RATIOS[i - 1];
    for (std::int32_t j = 1; j <= NUM_PERIODS_SPECT; ++j) {
      const OscillatorSchedule schedule = oscillator_schedule(PERIODS[j - 1], DT);
      const SdofCoefficients coefficients =
          COMPUTE_SDOF_COEFFICIENTS(xi, schedule.omega, schedule.h);
      const OscillatorPeaks peaks =
          integrate_oscillator(coefficients, xi, schedule.omega, ACC, NUM_ACCG_PTS_SPECT, DT,
                               schedule.N_SUB, schedule.h, schedule.N_FREE);

      // Pseudo-velocity: circular frequency times peak relative displacement.
      SV_SPECT[element(i, j)] = schedule.omega * peaks.displacement;
      TIME_MAX_SPECT[element(i, j)] = peaks.time;

      // Peak floor acceleration: over the oscillators of the first damping
      // ratio only, the earliest period winning a tie.
      if (i == 1 && peaks.acceleration > PFA_MAX) {
        PFA_MAX = peaks.acceleration;
        PFA_PERIOD = schedule.period;
      }
    }
  }
  return SpectWarning::kNone;
}

}  // namespace synthoseis
