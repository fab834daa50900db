// Units of ground acceleration as record files state them ("G", "cm/s/s",
// "gal", "m/s^2", "cm/sec/sec"), told apart from the velocity and length
// units a file of the wrong kind states.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace synthoseis::kit::records {

enum class AccelerationUnit { g, m_per_s2, cm_per_s2, mm_per_s2, ft_per_s2, in_per_s2 };

// Standard gravity, by definition (3rd CGPM, 1901): the value of 1 g where a
// caller has no gravity of its own to convert with.
inline constexpr double kStandardGravity = 9.80665;

// The unit's name as the companion writes it: "g", "m/s2", "cm/s2", ...
const char* unit_name(AccelerationUnit unit);

// Metres per second squared in one of the unit. One g is `gravity` (a deck's
// GRAVITY, or kStandardGravity); the others are exact by definition.
double metres_per_second_squared(AccelerationUnit unit, double gravity);

// What a unit text names, case, blanks and spelling aside: "cm/s2",
// "CM/SEC/SEC", "cm/s^2", "cm/s**2", "cm/s²" and "gal" all name cm/s2.
struct UnitReading {
  enum class Kind { acceleration, velocity, length, time, none, unknown };
  Kind kind = Kind::unknown;
  AccelerationUnit unit = AccelerationUnit::g;  // for Kind::acceleration
};
// "" and "-" (a header's "[-]": no unit) read as Kind::none.
UnitReading read_unit(std::string_view text);

// The acceleration unit a text names, or nothing.
std::optional<AccelerationUnit> acceleration_unit(std::string_view text);

// The names read_unit knows for acceleration, for messages: "g, m/s2, cm/s2
// (gal), mm/s2, ft/s2 or in/s2".
const char* known_unit_names();

}  // namespace synthoseis::kit::records
