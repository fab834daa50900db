// Response spectra of a run's final motion with the working target on the
// same periods: the run's own spectra at the periods it computed, or the
// program's SPECT of the motion on a fine period grid.
#pragma once

#include <string>
#include <vector>

#include "base/constants.h"
#include "kit/run/finished_run.h"

namespace synthoseis::kit {

// Pseudo-acceleration from pseudo-velocity at a period: ω × SV.
inline double pseudo_acceleration(double sv, double period) { return sv * (TWO_PI / period); }

struct FineSpectra {
  std::vector<double> periods, target_sv;
  std::vector<DampedSpectrum> spectra;  // one row per damping ratio
  std::string grid;                     // what the periods are, for the header
  RunWarnings warnings;                 // what SPECT had to say
};

// Periods from the shortest to the longest target period: per_decade per
// decade (at least 11 periods), or exactly `count` when count > 0.
std::vector<double> fine_periods(const DeckValues& deck, int per_decade, int count);

// SPECT of the run's final motion at the periods and damping ratios.
FineSpectra fine_spectra(const FinishedRun& run, const std::vector<double>& periods,
                         const std::vector<double>& damping);

// The run's own spectra, at the spectrum periods it computed.
FineSpectra run_spectra(const FinishedRun& run);

// The spectra as CSV: the header row, then period, frequency, target PSA
// and PSV, and PSA, PSV and computed/target for every damping ratio. Every
// value is written exactly; where they come from is the provenance
// record's to say (export.h).
std::string spectra_csv(const FinishedRun& run, const FineSpectra& spectra);

}  // namespace synthoseis::kit
