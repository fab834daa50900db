// What an engineer should be told about a deck before running it, although
// it reads and passes every check: values written as NaN or Inf (which run
// through to a report full of NaN), and the cost of the run, which some
// values make practically unbounded (a time step far larger than the
// duration leaves a one-sample record whose spectrum still takes billions of
// oscillator sub-steps). Pure functions of the deck values as read, with
// their defaults and derived values applied (READ_INPUT_DECK).
#pragma once

#include <string>
#include <vector>

#include "driver/deck_values.h"

namespace synthoseis {

// Names of the deck values written as NaN or Inf, in deck order; an array
// element carries its 1-based index, e.g. "DAMP_RATIOS(2)" or
// "VALUE_TARG_USER(3)". Only the elements the deck gives are looked at.
std::vector<std::string> non_finite_deck_values(const DeckValues& deck);

// Estimated work of a whole run, in oscillator sub-steps of the response
// spectra plus harmonic terms of the Phase 1 syntheses. A rough upper-side
// estimate, not an exact count: Phase 2 is counted at kNominalSweeps sweeps
// per state, or at its sweep limit when a NaN or Inf in the deck keeps its
// improvement from ever falling below the threshold. A run that the capacity
// checks stop before any spectrum costs nothing here.
struct RunCostEstimate {
  double substeps_per_oscillator = 0;  // the costlier end of the period range
  double oscillators = 0;              // oscillators integrated over the whole run
  double synthesis_terms = 0;          // frequencies times samples, summed over iterations
  double total = 0;                    // sub-steps plus synthesis terms (may be Inf)
};

inline constexpr double kNominalSweeps = 5;

RunCostEstimate estimated_run_cost(const DeckValues& deck);

}  // namespace synthoseis
