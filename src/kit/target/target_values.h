// The pieces every design code's options are read with, for kit/target:
// the refusal that names an option, numbers and quantities with their
// units, damping ratios, the deck's units, and the basis a code's options
// give (its spectrum and what the deck records of it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codes/code_spectrum.h"
#include "codes/user_table.h"
#include "kit/target/target_request.h"

namespace synthoseis::kit::target {

// Why there is no deck: the reason, naming the option ("--ag: ...").
struct Refusal {
  std::string reason;
};
[[noreturn]] void refuse(const std::string& option, const std::string& reason);

// The named texts of a request, looked up by name.
class Texts {
 public:
  explicit Texts(const NamedTexts& items) : items_(items) {}
  const std::string* find(const std::string& name) const;
  // A flag is set by its name with any value but "false", "no" or "0".
  bool flag(const std::string& name) const;
  // The text of an option the code needs, or the refusal "required: ...".
  const std::string& required(const std::string& name, const std::string& meaning) const;

 private:
  const NamedTexts& items_;
};

double number(const std::string& option, std::string_view text);
std::int32_t integer(const std::string& option, std::string_view text);

struct LengthUnit {
  const char* name;
  double per_metre;
};

// The unit of a ground-motion parameter or of a table's values.
struct ValueUnit {
  const char* name;
  double metres;  // metres per unit of length (unused for g)
  bool in_g;
  bool velocity;
};
const ValueUnit& g_unit();
const ValueUnit& metres_per_s2();
const ValueUnit* value_unit(std::string_view name);
// The acceleration unit of a table of pseudo-velocities.
const ValueUnit& acceleration_of(const ValueUnit& unit);

// A value with an optional unit after it: "0.25g", "2.5m/s2", "2.5".
struct Quantity {
  double value = 0;
  const ValueUnit* unit = nullptr;
  bool unit_given = false;  // false: a plain number, in the option's plain unit
  std::string text() const;
};
Quantity quantity(const std::string& option, std::string_view text, const ValueUnit& plain, bool velocity);

// A damping ratio, as a fraction of critical (0.05) or in percent (5%).
double damping_ratio(const std::string& text);
std::string percent_text(double ratio);

// The deck's length unit and gravity, which turn a code's values into the
// deck's acceleration unit.
struct DeckUnits {
  const LengthUnit* length = nullptr;
  double gravity = 0;
  double factor(const ValueUnit& unit) const { return unit.in_g ? gravity : unit.metres * length->per_metre; }
  std::string acceleration() const { return std::string(length->name) + "/s2"; }
  std::string velocity() const { return std::string(length->name) + "/s"; }
};
// From --length-unit and --gravity (m and 9.81 m/s2 by default).
DeckUnits deck_units(const Texts& options);

// What a code's options give: its spectrum with what the deck needs beside it.
struct Basis {
  codes::CodeSpectrum spectrum;
  double factor = 1;  // from the spectrum's unit to the deck's acceleration unit
  NamedTexts record;  // the options, written back as the deck records them
  std::string title;
  std::string scale_option;  // the option that sets the spectrum's level
  // A table keeps its own rows as the deck's points.
  bool table = false;
  codes::TableRows rows;
  bool velocity = false;
  double row_factor = 1;  // from the rows' unit to the deck's
  // What the options give that no site has, or that reads like a slip:
  // the deck is written all the same.
  std::vector<std::string> warnings;
};

// A warning when a spectral acceleration parameter in g lies above what any
// site has (kMostSiteSpectralAcceleration): a percentage, or another unit.
void warn_beyond_any_site(const std::string& option, double value_in_g, Basis& basis);

}  // namespace synthoseis::kit::target
