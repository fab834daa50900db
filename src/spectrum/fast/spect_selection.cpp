// The program's SPECT: the vector and multi-core routine. This unit holds
// nothing else, so that the reference executable, which links its own
// definition of SPECT ahead of this library, never pulls it in.
#include "spectrum/response_spectrum.h"
#include "spectrum/fast/spect_fast.h"

namespace synthoseis {

void SPECT(std::int32_t leading_dimension, std::span<double> SV_SPECT,
           std::span<double> TIME_MAX_SPECT, double& PFA_MAX, double& PFA_PERIOD,
           std::span<const double> ACC, std::int32_t NUM_ACCG_PTS_SPECT, double DT,
           std::span<const double> PERIODS, std::int32_t NUM_PERIODS_SPECT,
           std::span<const double> DAMP_RATIOS, std::int32_t NDAMP) {
  SPECT_FAST(leading_dimension, SV_SPECT, TIME_MAX_SPECT, PFA_MAX, PFA_PERIOD, ACC,
             NUM_ACCG_PTS_SPECT, DT, PERIODS, NUM_PERIODS_SPECT, DAMP_RATIOS, NDAMP);
}

}  // namespace synthoseis
