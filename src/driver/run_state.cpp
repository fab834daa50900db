#include "driver/run_state.h"

#include "base/capacities.h"

namespace synthoseis {

namespace {
constexpr std::size_t kSpectrumCells = static_cast<std::size_t>(MAX_DAMP_VALS) * MAX_SPECT_PTS;
constexpr std::size_t kTableCells = static_cast<std::size_t>(MAX_DAMP_VALS) * N_TABLE_PTS;
constexpr std::size_t kGridPoints = static_cast<std::size_t>(MAX_FREQ_PTS) + 1;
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
      PSDF_CURRENT(MAX_SPECT_PTS),
      PSDF_UPDATED(MAX_SPECT_PTS),
      OMEGA_SYNTH(kGridPoints),
      DOMEGA_SYNTH(kGridPoints),
      PSDF_CONTENT(kGridPoints),
      AMP2_SYNTH(kGridPoints),
      PHASE_SYNTH(kGridPoints),
      ACC_SYNTH(MAX_ACC_PTS),
      ACC_BEST_MOTION(MAX_ACC_PTS),
      ACC_BEST_PHASE1(MAX_ACC_PTS),
      SV_SPECT(kSpectrumCells),
      TIME_MAX_SPECT(kSpectrumCells),
      VEL(MAX_ACC_PTS),
      DISP(MAX_ACC_PTS),
      HUSID(MAX_ACC_PTS),
      PERIOD_TABLE(N_TABLE_PTS),
      SV_TARGET_TABLE(N_TABLE_PTS),
      SV_TABLE(kTableCells),
      TIME_MAX_TABLE(kTableCells) {}

}  // namespace synthoseis
