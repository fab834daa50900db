// Response spectra of a run's final motion on a fine period grid, with the
// working target on the same grid.
#pragma once

#include <string>
#include <vector>

#include "kit/library_calls.h"
#include "kit/report_reader.h"

namespace synthoseis::kit {

struct FineSpectra {
  std::vector<double> periods, target_sv;
  std::vector<double> damping;
  std::vector<double> sv;  // damping.size() values per period, damping fastest
  std::string warnings;    // what SPECT or the interpolation had to say
};

// Periods from the shortest to the longest target period: per_decade per
// decade (at least 11 periods), or exactly `count` when count > 0.
std::vector<double> fine_periods(const DeckValues& deck, int per_decade, int count);

FineSpectra fine_spectra(const PreparedDeck& deck, const Report& report, const std::vector<double>& periods,
                         const std::vector<double>& damping);

std::string spectra_csv(const PreparedDeck& deck, const FineSpectra& spectra);

}  // namespace synthoseis::kit
