// The input deck: reading it line by line, the checks that stop the run,
// the defaults and clamps, and the values derived right after reading.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <span>
#include <string>
#include <string_view>

#include "driver/deck_values.h"

namespace synthoseis {

// The deck's item groups, in the order the reader takes them: the title on
// the first line, then the length unit and each read of values, every one
// of them after one comment line.
enum class DeckGroup : int {
  TITLE,
  LENGTH_UNIT,
  PERIOD_RANGE,         // T_TARGET_MIN T_TARGET_MAX T_CONT_MIN T_CONT_MAX REL_FREQ_INC
  ENVELOPE,             // ENV_TYPE ENV_RISE_TIME ENV_PLATEAU_TIME DURATION_SIGNAL
  ENVELOPE_PARAMETERS,  // PARAM_POWER_RISE PARAM_A0_EXP PARAM_ALPHA_EXP PARAM_BETA_EXP
  STEP_AND_PGA,         // DT_SIGNAL PGA_TARGET
  GRAVITY,              // GRAV_ACCEL
  COUNTS,               // RANDOM_SEED N_DAMP_RATIOS N_ITER_MATCH N_MOTIONS N_PERIODS_SPECT N_PTS_TARGET_SPECT
  DAMPING_RATIOS,       // DAMP_RATIOS, N_DAMP_RATIOS of them
  PHASE2,               // MAX_STATES TD_IMPROVE_THRESHOLD
  TARGET_TYPE,          // ICODE_TARGET_TYPE
  TARGET_POINTS,        // N_PTS_TARGET_SPECT pairs of PERIOD_TARG_USER VALUE_TARG_USER
};
inline constexpr int kDeckGroups = 12;

// The names of the values each group reads, in their order (the arrays
// DAMP_RATIOS and PERIOD_TARG_USER, VALUE_TARG_USER by their names).
std::span<const std::string_view> deck_group_items(DeckGroup group);

// Where the reader found each group: its first and last line (1-based; 0
// for a group not read), and the values as read, before the checks, the
// centred title, defaults and derived values. A read that stops or fails
// leaves the groups, and the values, read before it.
struct DeckLineSpan {
  std::int64_t first_line = 0, last_line = 0;
};
struct DeckLayout {
  std::array<DeckLineSpan, kDeckGroups> groups{};
  DeckValues as_read;
  const DeckLineSpan& operator[](DeckGroup group) const { return groups[static_cast<std::size_t>(group)]; }
};

// Reads the whole deck from the stream into the deck values (which must
// hold their initial zeros), centres the title, builds the unit labels,
// makes the checks, applies the defaults and derives N_PTS_SIGNAL,
// OMEGA_CONT_MIN and OMEGA_CONT_MAX. Writes to the report only the error
// line before a stop. Too many damping ratios or target points, or a failed
// check, end the run through STOP (RunStop); unreadable input ends it with
// DeckReadError. `layout`, when given, receives where each group stood.
void READ_INPUT_DECK(std::istream& input, DeckValues& deck, DeckLayout* layout = nullptr);

// The 80-character title shifted right by half of its free space, so that
// it stands in the middle of the banner; leading blanks count as text.
std::string centred_title(const std::string& title);

// Sets UNIT_DISP, UNIT_VEL, UNIT_ACC, UNIT_ARIAS and UNIT_POWER from
// LENGTH_UNIT ("m" or "[m]" give "[m]", "[m/s]", "[m/s2]", "[m/s]",
// "[m2/s3]"), or all five to blanks when the unit line is empty.
void build_unit_labels(DeckValues& deck);

}  // namespace synthoseis
