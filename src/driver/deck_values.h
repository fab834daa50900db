// The values of the input deck, with the completions and derived values
// made right after reading.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/capacities.h"

namespace synthoseis {

struct DeckValues {
  // Text lines, 80 characters each (blank-padded). TITLE is centred after
  // reading.
  std::string TITLE = std::string(80, ' ');
  std::string LENGTH_UNIT = std::string(80, ' ');

  // Every number holds zero before reading.
  double T_TARGET_MIN = 0, T_TARGET_MAX = 0, T_CONT_MIN = 0, T_CONT_MAX = 0;
  double REL_FREQ_INC = 0;
  std::int32_t ENV_TYPE = 0;
  double ENV_RISE_TIME = 0, ENV_PLATEAU_TIME = 0, DURATION_SIGNAL = 0;
  double PARAM_POWER_RISE = 0, PARAM_A0_EXP = 0, PARAM_ALPHA_EXP = 0, PARAM_BETA_EXP = 0;
  double DT_SIGNAL = 0, PGA_TARGET = 0;
  double GRAV_ACCEL = 0;
  std::int32_t RANDOM_SEED = 0, N_DAMP_RATIOS = 0, N_ITER_MATCH = 0, N_MOTIONS = 0;
  std::int32_t N_PERIODS_SPECT = 0, N_PTS_TARGET_SPECT = 0;
  std::array<double, MAX_DAMP_VALS> DAMP_RATIOS{};
  std::int32_t MAX_STATES = 0;
  double TD_IMPROVE_THRESHOLD = 0;
  std::int32_t ICODE_TARGET_TYPE = 0;
  std::array<double, MAX_USER_TARG_PTS> PERIOD_TARG_USER{};
  std::array<double, MAX_USER_TARG_PTS> VALUE_TARG_USER{};

  // Derived right after reading. Unit labels are 20 characters each.
  std::string UNIT_DISP = std::string(20, ' ');
  std::string UNIT_VEL = std::string(20, ' ');
  std::string UNIT_ACC = std::string(20, ' ');
  std::string UNIT_ARIAS = std::string(20, ' ');
  std::string UNIT_POWER = std::string(20, ' ');
  // N_PTS_SIGNAL above the capacity is kept as MAX_ACC_PTS + 1 when the
  // quotient does not fit a 32-bit integer, so that the capacity check
  // rejects it.
  std::int32_t N_PTS_SIGNAL = 0;
  double OMEGA_CONT_MIN = 0, OMEGA_CONT_MAX = 0;
};

}  // namespace synthoseis
