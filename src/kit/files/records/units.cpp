/*
 * Turns written unit labels into a kind of quantity and, for accelerations, a unit, and works out
 * the factors that take such values to m/s2 or to a deck's own length unit. A label is first
 * reduced to one spelling, then compared whole with fixed words and with the lengths of one
 * constant table, which the conversions look up too. g is the exception throughout: it has no
 * length, so its size comes from a gravity the caller passes or from the standard one. Nothing is
 * kept between calls.
 */
#include "kit/files/records/units.h"

#include <array>
#include <cmath>

#include "kit/run/text_fields.h"

namespace synthoseis::kit::records {

namespace {

// The g row has an empty length and a factor of 0, so code that walks the table by length must
// skip it and code that converts must branch on g first.
struct UnitRow {
  AccelerationUnit unit;
  const char* name;
  const char* length;        // the length unit it is per second squared of ("" for g)
  double metres_per_length;  // exact by definition
};

// The international foot (0.3048 m) and inch (0.0254 m) are exact by the
// 1959 international yard and pound agreement.
constexpr std::array<UnitRow, 6> kUnits = {{
    {AccelerationUnit::g, "g", "", 0},
    {AccelerationUnit::m_per_s2, "m/s2", "m", 1.0},
    {AccelerationUnit::cm_per_s2, "cm/s2", "cm", 0.01},
    {AccelerationUnit::mm_per_s2, "mm/s2", "mm", 0.001},
    {AccelerationUnit::ft_per_s2, "ft/s2", "ft", 0.3048},
    {AccelerationUnit::in_per_s2, "in/s2", "in", 0.0254},
}};

// A unit without a row gets the g row, so a new enumerator needs its own entry in kUnits.
const UnitRow& row_of(AccelerationUnit unit) {
  for (const UnitRow& row : kUnits) {
    if (row.unit == unit) return row;
  }
  return kUnits[0];
}

// Lower case, without blanks, a trailing full stop or the dot of "cm·s"; the
// spellings of seconds ("sec", "secs") as "s" and of squares ("^2", "**2",
// "²", "/s/s") as "2".
std::string normalised(std::string_view text) {
  std::string s;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t') continue;
    if (static_cast<unsigned char>(c) == 0xC2 && i + 1 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) == 0xB2) {  // "²" in UTF-8
      s += '2';
      ++i;
      continue;
    }
    s += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  while (!s.empty() && s.back() == '.') s.pop_back();
  // Each search resumes after the last match in the old text, so a replacement is not itself
  // searched again; `from` must not be empty, or the loop would not advance.
  auto replace_all = [&s](std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, start)) {
      out.append(s, start, at - start).append(to);
      start = at + from.size();
    }
    s = out.append(s, start, std::string::npos);
  };
  // Longer spellings go first: "sec" replaced earlier would turn "second" into "sond". "/s/s"
  // comes last, once the seconds are short: "cm/sec/sec" becomes "cm/s/s", then "cm/s2".
  replace_all("seconds", "s");
  replace_all("second", "s");
  replace_all("secs", "s");
  replace_all("sec", "s");
  replace_all("**2", "2");
  replace_all("^2", "2");
  replace_all("/s/s", "/s2");
  return s;
}

}  // namespace

const char* unit_name(AccelerationUnit unit) { return row_of(unit).name; }

double metres_per_second_squared(AccelerationUnit unit, double gravity) {
  const UnitRow& row = row_of(unit);
  return unit == AccelerationUnit::g ? gravity : row.metres_per_length;
}

// The whole normalised label must match, so "cm/s" is a velocity and "cm" a length; text that
// matches nothing keeps the reading's default kind.
UnitReading read_unit(std::string_view text) {
  const std::string s = normalised(text);
  UnitReading reading;
  if (s.empty() || s == "-") {
    reading.kind = UnitReading::Kind::none;
    return reading;
  }
  if (s == "g" || s == "gs" || s == "g's") {
    reading.kind = UnitReading::Kind::acceleration;
    reading.unit = AccelerationUnit::g;
    return reading;
  }
  if (s == "gal" || s == "gals") {
    reading.kind = UnitReading::Kind::acceleration;
    reading.unit = AccelerationUnit::cm_per_s2;
    return reading;
  }
  if (s == "s") {
    reading.kind = UnitReading::Kind::time;
    return reading;
  }
  for (const UnitRow& row : kUnits) {
    const std::string length = row.length;
    // With the empty length of g, a bare "/s2" would match as an acceleration in g.
    if (length.empty()) continue;
    if (s == length + "/s2") {
      reading.kind = UnitReading::Kind::acceleration;
      reading.unit = row.unit;
      return reading;
    }
    if (s == length + "/s") {
      reading.kind = UnitReading::Kind::velocity;
      return reading;
    }
    if (s == length) {
      reading.kind = UnitReading::Kind::length;
      return reading;
    }
  }
  return reading;
}

std::optional<AccelerationUnit> acceleration_unit(std::string_view text) {
  const UnitReading reading = read_unit(text);
  if (reading.kind != UnitReading::Kind::acceleration) return std::nullopt;
  return reading.unit;
}

const char* length_of(AccelerationUnit unit) { return unit == AccelerationUnit::g ? "m" : row_of(unit).length; }

// Goes with length_of: the size of one unit in that length per s2, hence 1.0 for all but g, which
// is expressed in metres.
double length_per_second_squared(AccelerationUnit unit) {
  return unit == AccelerationUnit::g ? kStandardGravity : 1.0;
}

DeckConversion deck_conversion(AccelerationUnit unit, const std::string& deck_length, double deck_gravity) {
  DeckConversion conversion;
  const std::string per_s2 = deck_length + "/s2";
  if (unit == AccelerationUnit::g) {
    // Written as a negated test so that NaN is refused too.
    if (!(deck_gravity > 0 && std::isfinite(deck_gravity))) {
      conversion.refusal = "the deck's GRAVITY is not a positive number: a record in g cannot be converted";
      return conversion;
    }
    conversion.factor = deck_gravity;
    conversion.how = "1 g = " + exact_text(deck_gravity) + " " + (deck_length.empty() ? "[-]" : per_s2) +
                     ", the deck's GRAVITY";
    return conversion;
  }
  const UnitRow* deck_row = nullptr;
  for (const UnitRow& row : kUnits) {
    // Skipping the empty length keeps a deck without a length unit from matching g, whose factor
    // of 0 would become the divisor below. The deck's text is compared as it stands, so "M" is not
    // "m".
    if (*row.length && deck_length == row.length) deck_row = &row;
  }
  if (deck_row == nullptr) {
    conversion.refusal = std::string("the deck's length unit \"") + deck_length +
                         "\" is none of m, cm, mm, ft or in: a record in " + unit_name(unit) +
                         " cannot be converted into it (a record in g can, by the deck's GRAVITY)";
    return conversion;
  }
  const UnitRow& record_row = row_of(unit);
  // Both factors are in metres, so their ratio converts: a cm/s2 record in a deck in m gets 0.01 /
  // 1.0 = 0.01.
  conversion.factor = record_row.unit == deck_row->unit ? 1.0 : record_row.metres_per_length / deck_row->metres_per_length;
  conversion.how = std::string("1 ") + unit_name(unit) + " = " + exact_text(conversion.factor) + " " + per_s2;
  return conversion;
}

// Written by hand, so it must be kept in step with kUnits and the spellings read_unit accepts.
const char* known_unit_names() { return "g, m/s2, cm/s2 (gal), mm/s2, ft/s2 or in/s2"; }

}  // namespace synthoseis::kit::records
