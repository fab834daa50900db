/*
 * Turns the named texts of a request into checked numbers, quantities with units and the deck's
 * length unit and gravity. Texts looks options up by name, and the parsers take the text it
 * yields. Input that cannot be used ends in refuse, which throws, so code after a check can rely
 * on the value. An implausibly large value only adds a warning to the Basis. Units are handed
 * round as references or pointers into one constant table.
 */
#include "kit/target/target_values.h"

#include <charconv>
#include <cmath>

#include "kit/run/text_fields.h"

namespace synthoseis::kit::target {

namespace {

// The deck's gravity when the length unit is the metre: the companion's
// default, not a number of a standard.
constexpr double kGravityInMetres = 9.81;  // m/s2

// The largest spectral acceleration parameter a site has, with room to
// spare (mapped values reach about 2 to 2.5 g): the companion's own
// plausibility limit, not a number of a standard. Above it, a value was
// probably given in per cent or in another unit.
constexpr double kMostSiteSpectralAcceleration = 3.0;  // g

constexpr LengthUnit kLengthUnits[] = {{"m", 1.0}, {"cm", 100.0}, {"mm", 1000.0}, {"ft", 1.0 / 0.3048}, {"in", 1.0 / 0.0254}};

// The order matters: g_unit and metres_per_s2 pick the first two rows by index. The row for g has
// 0 as its metre factor, so that factor cannot convert a value in g.
constexpr ValueUnit kValueUnits[] = {{"g", 0, true, false},
                                     {"m/s2", 1.0, false, false},
                                     {"cm/s2", 0.01, false, false},
                                     {"m/s", 1.0, false, true},
                                     {"cm/s", 0.01, false, true}};

}  // namespace

// Takes the option's name without dashes and adds them to the message. It never returns, which
// lets callers dereference a pointer right after testing it.
void refuse(const std::string& option, const std::string& reason) { throw Refusal{"--" + option + ": " + reason}; }

// The first match wins when a name occurs twice. The pointer refers to the stored text itself, so
// it must not outlive the items.
const std::string* Texts::find(const std::string& name) const {
  for (const auto& [key, value] : items_) {
    if (key == name) return &value;
  }
  return nullptr;
}

// An empty value counts as set, and the comparison is case-sensitive: "False" sets the flag.
bool Texts::flag(const std::string& name) const {
  const std::string* value = find(name);
  return value != nullptr && *value != "false" && *value != "no" && *value != "0";
}

const std::string& Texts::required(const std::string& name, const std::string& meaning) const {
  const std::string* text = find(name);
  if (text == nullptr) refuse(name, "required: " + meaning);
  return *text;
}

double number(const std::string& option, std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  // The whole text must be consumed, so "0.25g" is refused here. from_chars accepts "inf" and
  // "nan", hence the finite test.
  if (text.empty() || error != std::errc() || ptr != end || !std::isfinite(value)) {
    refuse(option, "\"" + std::string(text) + "\" is not a number");
  }
  return value;
}

std::int32_t integer(const std::string& option, std::string_view text) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  // "5.0" stops at the point and is refused, as is a number too large for 32 bits.
  if (text.empty() || error != std::errc() || ptr != end) {
    refuse(option, "\"" + std::string(text) + "\" is not a whole number");
  }
  return value;
}

const ValueUnit& g_unit() { return kValueUnits[0]; }
const ValueUnit& metres_per_s2() { return kValueUnits[1]; }

const ValueUnit* value_unit(std::string_view name) {
  for (const ValueUnit& unit : kValueUnits) {
    if (name == unit.name) return &unit;
  }
  return nullptr;
}

const ValueUnit& acceleration_of(const ValueUnit& unit) {
  if (!unit.velocity) return unit;
  // The exact comparison holds because the factors come straight from the table: "cm/s" has 0.01
  // and gives "cm/s2". Both names are in the table, so the lookup cannot return null.
  return *value_unit(unit.metres == 1.0 ? "m/s2" : "cm/s2");
}

std::string Quantity::text() const { return exact_text(value) + unit->name; }

// The number is read first and whatever follows is its unit: "0.25 g" gives 0.25 and "g". Without
// a unit, the result points at plain, which must therefore outlive it.
Quantity quantity(const std::string& option, std::string_view text, const ValueUnit& plain, bool velocity) {
  Quantity q;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, q.value);
  if (text.empty() || error != std::errc() || !std::isfinite(q.value)) {
    refuse(option, "\"" + std::string(text) + "\" is not a number");
  }
  std::string_view suffix = text.substr(static_cast<std::size_t>(ptr - text.data()));
  while (!suffix.empty() && suffix.front() == ' ') suffix.remove_prefix(1);
  q.unit_given = !suffix.empty();
  q.unit = suffix.empty() ? &plain : value_unit(suffix);
  // A known unit of the wrong kind is refused too, such as "m/s" where an acceleration is wanted.
  if (q.unit == nullptr || q.unit->velocity != velocity) {
    refuse(option, "unknown unit \"" + std::string(suffix) + "\" in \"" + std::string(text) + "\": " +
                       (velocity ? "m/s or cm/s" : "g, m/s2 or cm/s2"));
  }
  return q;
}

void warn_beyond_any_site(const std::string& option, double value_in_g, Basis& basis) {
  // Exactly 3 g passes without a warning.
  if (!(value_in_g > kMostSiteSpectralAcceleration)) return;
  basis.warnings.push_back("--" + option + " " + exact_text(value_in_g) + " g lies above " +
                           exact_text(kMostSiteSpectralAcceleration) +
                           " g, more than any site's spectral acceleration: was it given in per cent, or in "
                           "another unit?");
}

double damping_ratio(const std::string& text) {
  // "5%" becomes 5 / 100 = 0.05.
  if (!text.empty() && text.back() == '%') return number("damping", std::string_view(text).substr(0, text.size() - 1)) / 100.0;
  const double value = number("damping", text);
  if (value >= 1) refuse("damping", "give the damping ratio as a fraction of critical (0.05 for 5 %), not " + text);
  return value;
}

std::string percent_text(double ratio) { return codes::number_text(100.0 * ratio) + " %"; }

DeckUnits deck_units(const Texts& options) {
  DeckUnits units;
  units.length = &kLengthUnits[0];
  if (const std::string* name = options.find("length-unit")) {
    // Null marks a name not yet matched, so the default metre cannot hide an unknown unit.
    units.length = nullptr;
    for (const LengthUnit& unit : kLengthUnits) {
      if (*name == unit.name) units.length = &unit;
    }
    if (units.length == nullptr) refuse("length-unit", "\"" + *name + "\" is not one of m, cm, mm, ft, in");
  }
  // The length unit must be settled first, since the default gravity scales with it: 9.81 * 1000 =
  // 9810 for mm. A given gravity replaces this unscaled, so it is read in the deck's own unit.
  units.gravity = kGravityInMetres * units.length->per_metre;
  if (const std::string* text = options.find("gravity")) {
    units.gravity = number("gravity", *text);
    if (!(units.gravity > 0)) refuse("gravity", "must be above 0, not " + *text);
  }
  return units;
}

}  // namespace synthoseis::kit::target
