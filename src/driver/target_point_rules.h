// How the run takes the deck's target points: up to MOST_POINTS_DENSIFIED
// of them are densified along their segments and more are used as given;
// the first period lies SHORTEST_TARGET_PERIOD or more from zero, and each
// period exceeds the one before it by more than LEAST_TARGET_PERIOD_STEP.
// A program writing decks for the run (the companion's targets) lays its
// points out by these.
#pragma once

#include <cstdint>

namespace synthoseis {

inline constexpr std::int32_t MOST_POINTS_DENSIFIED = 189;
inline constexpr double SHORTEST_TARGET_PERIOD = 0.001;   // s
inline constexpr double LEAST_TARGET_PERIOD_STEP = 0.0001;  // s

}  // namespace synthoseis
