// The program's SPECT: the fast routine, or the scalar reference routine
// once the reference executable has selected it.
#include <atomic>

#include "spectrum/fast/spect_fast.h"
#include "spectrum/response_spectrum.h"

namespace synthoseis {

namespace {

using SpectFunction = decltype(&SPECT_REFERENCE);

// The pointer starts on the fast routine, so a program that never calls select_spect_routine runs
// SPECT_FAST. It is atomic because SPECT may read it on one thread while another stores a new
// choice.
std::atomic<SpectFunction> selected_spect{&SPECT_FAST};

}  // namespace

// Any value other than kReference selects the fast routine. Relaxed order is enough, since the
// pointer publishes no other data.
void select_spect_routine(SpectSelection routine) {
  selected_spect.store(routine == SpectSelection::kReference ? &SPECT_REFERENCE : &SPECT_FAST,
                       std::memory_order_relaxed);
}

SpectWarning SPECT(std::int32_t leading_dimension, std::span<double> SV_SPECT,
                   std::span<double> TIME_MAX_SPECT, double& PFA_MAX, double& PFA_PERIOD,
                   std::span<const double> ACC, std::int32_t NUM_ACCG_PTS_SPECT, double DT,
                   std::span<const double> PERIODS, std::int32_t NUM_PERIODS_SPECT,
                   std::span<const double> DAMP_RATIOS, std::int32_t NDAMP) {
  // The pointer is loaded once per call, so a later selection doesn't affect a call already under
  // way.
  return selected_spect.load(std::memory_order_relaxed)(
      leading_dimension, SV_SPECT, TIME_MAX_SPECT, PFA_MAX, PFA_PERIOD, ACC, NUM_ACCG_PTS_SPECT,
      DT, PERIODS, NUM_PERIODS_SPECT, DAMP_RATIOS, NDAMP);
}

}  // namespace synthoseis
