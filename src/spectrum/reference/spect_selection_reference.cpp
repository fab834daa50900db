// SPECT of the reference executable: the plain scalar routine, one
// oscillator after the other on one thread. Linked into that executable
// ahead of the spectrum library, so the library's own SPECT is not used.
// The reference executable exists to measure the fast one against and to
// check that both write the same report.
#include "spectrum/response_spectrum.h"

namespace synthoseis {

void SPECT(std::int32_t leading_dimension, std::span<double> SV_SPECT,
           std::span<double> TIME_MAX_SPECT, double& PFA_MAX, double& PFA_PERIOD,
           std::span<const double> ACC, std::int32_t NUM_ACCG_PTS_SPECT, double DT,
           std::span<const double> PERIODS, std::int32_t NUM_PERIODS_SPECT,
           std::span<const double> DAMP_RATIOS, std::int32_t NDAMP) {
  SPECT_REFERENCE(leading_dimension, SV_SPECT, TIME_MAX_SPECT, PFA_MAX, PFA_PERIOD, ACC,
                  NUM_ACCG_PTS_SPECT, DT, PERIODS, NUM_PERIODS_SPECT, DAMP_RATIOS, NDAMP);
}

}  // namespace synthoseis
