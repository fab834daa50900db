// The pieces of one oscillator of the response spectrum: its time
// discretisation and its integration over the record and the free tail.
// Kept apart from SPECT so that the scalar integration can be checked on
// its own and reproduced lane by lane.
#pragma once

#include <cstdint>
#include <span>

#include "spectrum/response_spectrum.h"

namespace synthoseis {

// The state of one oscillator: relative displacement and velocity.
struct OscillatorState {
  double x = 0.0;
  double v = 0.0;
};

// One exact sub-step of an oscillator, each sum taken left to right: every
// routine that integrates SPECT's oscillators steps them with this, so that
// they follow SPECT bit for bit.
inline void step_oscillator(const SdofCoefficients& c, OscillatorState& state, double a_s, double a_e) {
  const double x = c.A11 * state.x + c.A12 * state.v + c.B11 * a_s + c.B12 * a_e;
  const double v = c.A21 * state.x + c.A22 * state.v + c.B21 * a_s + c.B22 * a_e;
  state.x = x;
  state.v = v;
}

// How one oscillator is stepped through a record sampled at DT.
struct OscillatorSchedule {
  double period;        // the period integrated (seconds), at least 0.001 s
  double omega;         // its circular frequency 2*pi/period (rad/s)
  std::int32_t N_SUB;   // sub-steps per record step
  double h;             // sub-step (seconds)
  std::int32_t M;       // sub-steps of about two periods of free vibration
  std::int32_t N_FREE;  // record steps of free vibration after the record
};

OscillatorSchedule oscillator_schedule(double period, double DT);

// Peaks of one oscillator started at rest: the largest |x|, the time at
// which it was first reached, and the largest absolute acceleration
// |x'' + a| = |2*xi*omega*v + omega^2*x|.
struct OscillatorPeaks {
  double displacement;
  double time;
  double acceleration;
};

// Steps the oscillator through the NUM_ACCG_PTS samples of ACC (the last
// interval ramping down to zero) and then N_FREE record steps of free
// vibration, N_SUB sub-steps of length h per record step.
OscillatorPeaks integrate_oscillator(const SdofCoefficients& coefficients, double xi, double omega,
                                     std::span<const double> ACC, std::int32_t NUM_ACCG_PTS,
                                     double DT, std::int32_t N_SUB, double h,
                                     std::int32_t N_FREE);

}  // namespace synthoseis
