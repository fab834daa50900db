#include "driver/deck_warnings.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/capacities.h"
#include "spectrum/spect_oscillator.h"

namespace synthoseis {

namespace {

// Phase 2 gives each optimization state at most this many sweeps.
constexpr double kSweepLimit = 500;

// Spectra per Phase 2 sweep and period: three trial corrections and the
// spectrum of an accepted one.
constexpr double kSpectraPerCorrection = 4;

double count_of(std::int32_t n) { return n > 0 ? static_cast<double>(n) : 0.0; }

std::string element(const char* name, std::int32_t index) {
  return std::string(name) + "(" + std::to_string(index + 1) + ")";
}

// Sub-steps of one oscillator over the record and its free vibration.
double oscillator_substeps(double period, double DT, std::int32_t N_PTS_SIGNAL) {
  const OscillatorSchedule schedule = oscillator_schedule(period, DT);
  return (count_of(N_PTS_SIGNAL) + count_of(schedule.N_FREE)) * count_of(schedule.N_SUB);
}

// Frequencies of the synthesis grid: geometric steps of REL_FREQ_INC from
// the lowest to the highest content frequency, at most the grid's capacity.
double synthesis_frequencies(const DeckValues& deck) {
  constexpr double kCapacity = MAX_FREQ_PTS + 1.0;
  const double ratio = deck.OMEGA_CONT_MAX / deck.OMEGA_CONT_MIN;
  if (!(ratio > 1.0)) return 0.0;
  const double steps = std::log(ratio) / std::log1p(deck.REL_FREQ_INC);
  if (!(steps < kCapacity)) return kCapacity;
  return std::floor(steps) + 1.0;
}

}  // namespace

std::vector<std::string> non_finite_deck_values(const DeckValues& deck) {
  std::vector<std::string> names;
  const std::pair<const char*, double> scalars[] = {
      {"T_TARGET_MIN", deck.T_TARGET_MIN},
      {"T_TARGET_MAX", deck.T_TARGET_MAX},
      {"T_CONT_MIN", deck.T_CONT_MIN},
      {"T_CONT_MAX", deck.T_CONT_MAX},
      {"REL_FREQ_INC", deck.REL_FREQ_INC},
      {"ENV_RISE_TIME", deck.ENV_RISE_TIME},
      {"ENV_PLATEAU_TIME", deck.ENV_PLATEAU_TIME},
      {"DURATION_SIGNAL", deck.DURATION_SIGNAL},
      {"PARAM_POWER_RISE", deck.PARAM_POWER_RISE},
      {"PARAM_A0_EXP", deck.PARAM_A0_EXP},
      {"PARAM_ALPHA_EXP", deck.PARAM_ALPHA_EXP},
      {"PARAM_BETA_EXP", deck.PARAM_BETA_EXP},
      {"DT_SIGNAL", deck.DT_SIGNAL},
      {"PGA_TARGET", deck.PGA_TARGET},
      {"GRAV_ACCEL", deck.GRAV_ACCEL},
  };
  for (const auto& [name, value] : scalars) {
    if (!std::isfinite(value)) names.emplace_back(name);
  }
  for (std::int32_t i = 0; i < std::clamp(deck.N_DAMP_RATIOS, 0, MAX_DAMP_VALS); ++i) {
    if (!std::isfinite(deck.DAMP_RATIOS[i])) names.push_back(element("DAMP_RATIOS", i));
  }
  if (!std::isfinite(deck.TD_IMPROVE_THRESHOLD)) names.emplace_back("TD_IMPROVE_THRESHOLD");
  // The target points are read in pairs; the names keep the deck's order.
  for (std::int32_t i = 0; i < std::clamp(deck.N_PTS_TARGET_SPECT, 0, MAX_USER_TARG_PTS); ++i) {
    if (!std::isfinite(deck.PERIOD_TARG_USER[i])) names.push_back(element("PERIOD_TARG_USER", i));
    if (!std::isfinite(deck.VALUE_TARG_USER[i])) names.push_back(element("VALUE_TARG_USER", i));
  }
  return names;
}

RunCostEstimate estimated_run_cost(const DeckValues& deck) {
  RunCostEstimate cost;
  // The capacity checks stop such runs right after the echo.
  if (deck.N_PTS_SIGNAL > MAX_ACC_PTS || deck.N_PERIODS_SPECT > MAX_SPECT_PTS) return cost;

  // Sub-steps grow with the record towards short periods and with the free
  // vibration towards long ones: the costlier end of the range counts for
  // every period.
  cost.substeps_per_oscillator =
      std::max(oscillator_substeps(deck.T_TARGET_MIN, deck.DT_SIGNAL, deck.N_PTS_SIGNAL),
               oscillator_substeps(deck.T_TARGET_MAX, deck.DT_SIGNAL, deck.N_PTS_SIGNAL));

  const double periods = count_of(deck.N_PERIODS_SPECT);
  const double iterations = count_of(deck.N_MOTIONS) * count_of(deck.N_ITER_MATCH);
  const double damping_ratios = std::max(count_of(deck.N_DAMP_RATIOS), 1.0);
  double oscillators = iterations * periods;
  if (deck.N_MOTIONS >= 1) {
    const double sweeps =
        non_finite_deck_values(deck).empty() ? kNominalSweeps : kSweepLimit;
    const double spectra_per_sweep = 2.0 + kSpectraPerCorrection * periods;
    oscillators += count_of(deck.MAX_STATES) * sweeps * spectra_per_sweep * periods;
    oscillators += damping_ratios * periods;
  }
  cost.oscillators = oscillators;
  cost.synthesis_terms = iterations * synthesis_frequencies(deck) * count_of(deck.N_PTS_SIGNAL);
  cost.total = cost.oscillators * cost.substeps_per_oscillator + cost.synthesis_terms;
  return cost;
}

}  // namespace synthoseis
