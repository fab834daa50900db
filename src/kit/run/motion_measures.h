// The program's measures of any acceleration history, a run's own motion
// or a recorded one: the routines the run applies to its final motion
// (SPECT and HOUSNER_INTENSITY, INTEGRATE_MOTION, INTENSITY), in the run's
// order, on a record, a time step and a gravity given by the caller.
// Given the run's motion, its spectrum periods and its primary damping
// ratio, the measures are the run's own, bit for bit.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "kit/run/finished_run.h"

namespace synthoseis::kit {

struct MotionMeasures {
  // The refusal of the record or of a routine ("" when measured): a record
  // of fewer than two samples or longer than the program's histories, more periods than its spectra, a
  // stop of SPECT (its message).
  std::string refusal;
  // pga_before_scaling and its time stay 0: the record is measured as it is.
  RunMeasures measures;
  std::vector<double> velocity, displacement;  // integrated from rest
  std::vector<double> husid;  // normalised Arias intensity; empty when the record carries no energy
  RunWarnings warnings;        // the routines' warnings (extrapolation), as a report words them
};

// Periods of the spectrum behind the Housner intensity when the caller
// gives none: 0.01 s to 10 s at 100 per decade, which covers Housner's band.
std::vector<double> default_measure_periods();

// The measures of `acc` (sample i at i * dt, at least two samples) with the
// spectrum at `periods` (increasing) for the damping ratio `damping`.
MotionMeasures motion_measures(std::span<const double> acc, double dt, double gravity,
                               std::span<const double> periods, double damping);

}  // namespace synthoseis::kit
