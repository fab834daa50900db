/*
 * Gives the run's arrays their full capacities in the member initializers, so a vector's size()
 * here is room set aside, not the number of values in use; the counts are kept apart from the
 * arrays.
 */
#include "driver/run_state.h"

#include "base/capacities.h"

namespace synthoseis {

namespace {
// The cast widens the first factor, so the product is formed in std::size_t and not in a narrower
// type.
constexpr std::size_t kTableCells = static_cast<std::size_t>(MAX_DAMP_VALS) * N_TABLE_PTS;
}  // namespace

RunState::RunState()
    : SA_TARG_USER(MAX_USER_TARG_PTS),
      PERIOD_TARG_DENSE(MAX_DENSE_TARG_PTS),
      SA_TARG_DENSE(MAX_DENSE_TARG_PTS),
      SV_TARG_DENSE(MAX_DENSE_TARG_PTS),
      PERIODS_SPECT(MAX_SPECT_PTS),
      SV_TARGET_SPECT(MAX_SPECT_PTS),
      FREQ_SPECT(MAX_SPECT_PTS),
      OMEGA_SPECT(MAX_SPECT_PTS),
      PSDF_INITIAL(MAX_SPECT_PTS),
      OMEGA_SYNTH(kGridPoints),
      DOMEGA_SYNTH(kGridPoints),
      VEL(MAX_ACC_PTS),
      DISP(MAX_ACC_PTS),
      HUSID(MAX_ACC_PTS),
      PERIOD_TABLE(N_TABLE_PTS),
      SV_TARGET_TABLE(N_TABLE_PTS),
      SV_TABLE(kTableCells),
      TIME_MAX_TABLE(kTableCells) {}

}  // namespace synthoseis
