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

// The length unit the acceleration unit is per second squared of ("m" for
// m/s2), and "m" for g: a record's velocities and lengths are given in it,
// a record in g taking 1 g = kStandardGravity m/s2.
const char* length_of(AccelerationUnit unit);
// Lengths of length_of(unit) per second squared in one of the unit: 1, or
// kStandardGravity for g.
double length_per_second_squared(AccelerationUnit unit);

// How a record in `unit` becomes an acceleration in a deck's length unit
// per second squared: its factor, the words saying how ("1 g = 9.81 m/s2,
// the deck's GRAVITY"), or the reason it cannot. A record in g takes the
// deck's own gravity, which the program divides by to give its motions in
// g: a record read in g and exported in g keeps its values. The others
// convert by definition into a deck length of m, cm, mm, ft or in.
struct DeckConversion {
  double factor = 1;
  std::string how;
  std::string refusal;
};
DeckConversion deck_conversion(AccelerationUnit unit, const std::string& deck_length, double deck_gravity);

// The names read_unit knows for acceleration, for messages: "g, m/s2, cm/s2
// (gal), mm/s2, ft/s2 or in/s2".
const char* known_unit_names();

}  // namespace synthoseis::kit::records
