#include "kit/target/target_deck.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/capacities.h"
#include "base/constants.h"
#include "codes/asce7_16.h"
#include "codes/code_spectrum.h"
#include "codes/en1998_1.h"
#include "codes/user_table.h"
#include "kit/run/library_calls.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit {

namespace {

using codes::CodeSpectrum;

// The written deck's defaults: the companion's own choices, none of them
// a number of a standard. They follow the example deck: a record of
// 20 s at 0.01 s (2,001 samples) and a target from 0.02 s, where a 0.01 s
// step still carries motion.
constexpr double kGravityInMetres = 9.81;  // m/s2
constexpr double kShortestPeriod = 0.02;   // s
constexpr double kLongestPeriod = 4.0;     // s, where the code sets no limit
constexpr double kRise = 2.0, kDecay = 8.0;  // s
constexpr double kStationary = 10.0;       // s, where the code names no least duration
// Time steps the default takes from, the largest at most half the shortest
// target period: each divides whole seconds.
constexpr double kTimeSteps[] = {0.01, 0.005, 0.004, 0.0025, 0.002, 0.001, 0.0005};
constexpr std::int32_t kSeed = 12345, kMotions = 3, kIterations = 5, kPeriods = 100, kStates = 3;
constexpr double kThreshold = 0.1;  // %

// How the program takes target points (the driver's rules): more than
// kMostPointsDensified are used as given and interpolated in log-log;
// consecutive periods must differ by more than its least step, and the
// first must be its shortest period or more. The deck's points keep twice
// the least step apart.
constexpr std::size_t kFewestPointsTakenAsGiven = kMostPointsDensified + 1;
constexpr double kLeastPeriodStep = 2 * kLeastTargetPeriodStep;  // s
constexpr double kShortestDeckPeriod = kShortestTargetPeriod;
// The points are laid out so that the program's log-log interpolation
// between them stays within a tenth of the 0.5 % promised.
constexpr double kPointTolerance = 0.0005;

constexpr const char* kBasisMarker = "design basis:";

struct Refusal {
  std::string reason;
};

[[noreturn]] void refuse(const std::string& option, const std::string& reason) {
  throw Refusal{"--" + option + ": " + reason};
}

struct LengthUnit {
  const char* name;
  double per_metre;
};
constexpr LengthUnit kLengthUnits[] = {{"m", 1.0}, {"cm", 100.0}, {"mm", 1000.0}, {"ft", 1.0 / 0.3048}, {"in", 1.0 / 0.0254}};

// The unit of a ground-motion parameter or of a table's values.
struct ValueUnit {
  const char* name;
  double metres;  // metres per unit of length (unused for g)
  bool in_g;
  bool velocity;
};
constexpr ValueUnit kValueUnits[] = {{"g", 0, true, false},
                                     {"m/s2", 1.0, false, false},
                                     {"cm/s2", 0.01, false, false},
                                     {"m/s", 1.0, false, true},
                                     {"cm/s", 0.01, false, true}};
const ValueUnit& metres_per_s2() { return kValueUnits[1]; }

const ValueUnit* value_unit(std::string_view name) {
  for (const ValueUnit& unit : kValueUnits) {
    if (name == unit.name) return &unit;
  }
  return nullptr;
}

// The acceleration unit of a table of pseudo-velocities.
const ValueUnit& acceleration_of(const ValueUnit& unit) {
  if (!unit.velocity) return unit;
  return *value_unit(unit.metres == 1.0 ? "m/s2" : "cm/s2");
}

// The deck's length unit and gravity, which turn a code's values into the
// deck's acceleration unit.
struct DeckUnits {
  const LengthUnit* length = &kLengthUnits[0];
  double gravity = kGravityInMetres;
  double factor(const ValueUnit& unit) const { return unit.in_g ? gravity : unit.metres * length->per_metre; }
  std::string acceleration() const { return std::string(length->name) + "/s2"; }
  std::string velocity() const { return std::string(length->name) + "/s"; }
};

// The named texts of a request.
class Texts {
 public:
  explicit Texts(const NamedTexts& items) : items_(items) {}
  const std::string* find(const std::string& name) const {
    for (const auto& [key, value] : items_) {
      if (key == name) return &value;
    }
    return nullptr;
  }
  bool flag(const std::string& name) const {
    const std::string* value = find(name);
    return value != nullptr && *value != "false" && *value != "no" && *value != "0";
  }

 private:
  const NamedTexts& items_;
};

double number(const std::string& option, std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || ptr != end || !std::isfinite(value)) {
    refuse(option, "\"" + std::string(text) + "\" is not a number");
  }
  return value;
}

std::int32_t integer(const std::string& option, std::string_view text) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || ptr != end) {
    refuse(option, "\"" + std::string(text) + "\" is not a whole number");
  }
  return value;
}

// A value with an optional unit after it: "0.25g", "2.5m/s2", "2.5".
struct Quantity {
  double value = 0;
  const ValueUnit* unit = nullptr;
  std::string text() const { return exact_text(value) + unit->name; }
};

Quantity quantity(const std::string& option, std::string_view text, const ValueUnit& plain, bool velocity) {
  Quantity q;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, q.value);
  if (text.empty() || error != std::errc() || !std::isfinite(q.value)) {
    refuse(option, "\"" + std::string(text) + "\" is not a number");
  }
  std::string_view suffix = text.substr(static_cast<std::size_t>(ptr - text.data()));
  while (!suffix.empty() && suffix.front() == ' ') suffix.remove_prefix(1);
  q.unit = suffix.empty() ? &plain : value_unit(suffix);
  if (q.unit == nullptr || q.unit->velocity != velocity) {
    refuse(option, "unknown unit \"" + std::string(suffix) + "\" in \"" + std::string(text) + "\": " +
                       (velocity ? "m/s or cm/s" : "g, m/s2 or cm/s2"));
  }
  return q;
}

// A damping ratio, as a fraction of critical (0.05) or in percent (5%).
double damping_ratio(const std::string& text) {
  if (!text.empty() && text.back() == '%') return number("damping", std::string_view(text).substr(0, text.size() - 1)) / 100.0;
  const double value = number("damping", text);
  if (value >= 1) refuse("damping", "give the damping ratio as a fraction of critical (0.05 for 5 %), not " + text);
  return value;
}

std::string percent_text(double ratio) { return codes::number_text(100.0 * ratio) + " %"; }

// --- The codes ---------------------------------------------------------

// The code spectrum of a request with what the deck needs beside it.
struct Basis {
  CodeSpectrum spectrum;
  double factor = 1;  // from the spectrum's unit to the deck's acceleration unit
  NamedTexts record;  // the parameters, written back as the deck records them
  std::string title;
  std::string scale_option;  // the option that sets the spectrum's level
  // A table keeps its own rows as the deck's points.
  bool table = false;
  codes::TableRows rows;
  bool velocity = false;
  double row_factor = 1;  // from the rows' unit to the deck's
};

Basis ec8_basis(const Texts& p, const DeckUnits& units) {
  codes::Ec8Parameters e;
  Basis basis;
  const std::string* type = p.find("type");
  if (type == nullptr) refuse("type", "required: the spectrum type, 1 or 2 (EN 1998-1:2004 3.2.2.2)");
  e.type = integer("type", *type);
  const bool vertical = p.flag("vertical");
  e.direction = vertical ? codes::Ec8Direction::vertical : codes::Ec8Direction::horizontal;
  const std::string* ground = p.find("ground");
  if (ground == nullptr && !vertical) refuse("ground", "required: the ground type, A to E (EN 1998-1:2004 Table 3.1)");
  if (ground != nullptr) {
    if (ground->size() != 1) refuse("ground", "ground type \"" + *ground + "\" is not one of A, B, C, D, E");
    e.ground = static_cast<char>(std::toupper(static_cast<unsigned char>(ground->front())));
  }
  const std::string* ag = p.find("ag");
  const std::string* agr = p.find("agr");
  const std::string* importance = p.find("importance");
  if (ag != nullptr && agr != nullptr) refuse("agr", "give either --ag or --agr with --importance, not both");
  if (ag == nullptr && agr == nullptr) {
    refuse("ag", "required: the design ground acceleration on type A ground, as 0.25g or in m/s2");
  }
  if (ag != nullptr && importance != nullptr) {
    refuse("importance", "applies to --agr; --ag already holds the importance factor (ag = gamma_I * agR)");
  }
  const std::string ag_option = ag != nullptr ? "ag" : "agr";
  const Quantity a = quantity(ag_option, ag != nullptr ? *ag : *agr, metres_per_s2(), false);
  e.agR = a.value;
  if (importance != nullptr) e.importance = number("importance", *importance);
  if (const std::string* text = p.find("damping")) e.damping = damping_ratio(*text);
  struct National {
    const char* option;
    std::optional<double>* field;
    bool applies;
  };
  for (const National& n : {National{"soil-factor", &e.S, !vertical}, National{"tb", &e.TB, true},
                            National{"tc", &e.TC, true}, National{"td", &e.TD, true},
                            National{"avg-ratio", &e.avg_ratio, vertical}}) {
    const std::string* text = p.find(n.option);
    if (text == nullptr) continue;
    if (!n.applies) {
      refuse(n.option, vertical ? "applies to the horizontal spectrum only" : "applies to the vertical spectrum only");
    }
    *n.field = number(n.option, *text);
  }
  const codes::CodeResult made = codes::ec8_spectrum(e);
  if (!made.ok()) refuse(made.parameter == "ag" ? ag_option : made.parameter, made.reason);
  basis.spectrum = made.spectrum;
  basis.factor = units.factor(*a.unit);
  basis.scale_option = ag_option;

  basis.record = {{"type", std::to_string(e.type)}};
  if (!vertical) basis.record.push_back({"ground", std::string(1, e.ground)});
  basis.record.push_back({ag_option, a.text()});
  if (importance != nullptr) basis.record.push_back({"importance", exact_text(e.importance)});
  if (vertical) basis.record.push_back({"vertical", "true"});
  basis.record.push_back({"damping", exact_text(e.damping)});
  for (const char* option : {"soil-factor", "tb", "tc", "td", "avg-ratio"}) {
    if (const std::string* text = p.find(option)) basis.record.push_back({option, exact_text(number(option, *text))});
  }

  const std::string unit = a.unit->in_g ? " g" : std::string(" ") + a.unit->name;
  basis.title = std::string("EN 1998-1 ") + (vertical ? "vertical" : "horizontal") + ", Type " +
                std::to_string(e.type) + (vertical ? std::string() : std::string(", ground ") + e.ground) +
                (agr != nullptr ? ", agR = " + codes::number_text(e.agR) + unit + ", gamma_I = " +
                                      codes::number_text(e.importance)
                                : ", ag = " + codes::number_text(e.agR) + unit) +
                ", " + percent_text(e.damping);
  if (e.S || e.TB || e.TC || e.TD || e.avg_ratio) basis.title += ", national values";
  return basis;
}

Basis asce_basis(const Texts& p, const DeckUnits& units) {
  codes::Asce7Parameters a;
  Basis basis;
  const ValueUnit& g = kValueUnits[0];
  auto required = [&p](const char* option, const char* meaning) -> const std::string& {
    const std::string* text = p.find(option);
    if (text == nullptr) refuse(option, std::string("required: ") + meaning);
    return *text;
  };
  const Quantity sds = quantity("sds", required("sds", "the design spectral acceleration at short periods SDS, in g"), g, false);
  const Quantity sd1 = quantity("sd1", required("sd1", "the design spectral acceleration at 1 s SD1, in g"), g, false);
  for (const auto& [option, q] : {std::pair{"sds", sds}, std::pair{"sd1", sd1}}) {
    if (q.unit != &g) refuse(option, "give it in g, as ASCE/SEI 7-16 does");
  }
  a.SDS = sds.value;
  a.SD1 = sd1.value;
  a.TL = number("tl", required("tl", "the long-period transition period TL, in s"));
  a.mce = p.flag("mce");
  const codes::CodeResult made = codes::asce7_16_spectrum(a);
  if (!made.ok()) refuse(made.parameter, made.reason);
  basis.spectrum = made.spectrum;
  basis.factor = units.factor(g);
  basis.scale_option = "sds";
  basis.record = {{"sds", exact_text(a.SDS)}, {"sd1", exact_text(a.SD1)}, {"tl", exact_text(a.TL)}};
  if (a.mce) basis.record.push_back({"mce", "true"});
  basis.title = std::string("ASCE 7-16 ") + (a.mce ? "MCER spectrum (1.5 x design)" : "design spectrum") +
                ", SDS = " + codes::number_text(a.SDS) + " g, SD1 = " + codes::number_text(a.SD1) +
                " g, TL = " + codes::number_text(a.TL) + " s, 5 %";
  return basis;
}

// The table's value unit and kind, shared by a deck's writing and by the
// reading of its record.
struct TableUnits {
  const ValueUnit* unit = nullptr;
  codes::TableKind kind = codes::TableKind::pseudo_acceleration;
};

TableUnits table_units(const Texts& p) {
  TableUnits t;
  const std::string* kind = p.find("kind");
  if (kind != nullptr && *kind != "sa" && *kind != "psv") {
    refuse("kind", "\"" + *kind + "\" is not sa (pseudo-acceleration) or psv (pseudo-velocity)");
  }
  const bool velocity = kind != nullptr && *kind == "psv";
  t.kind = velocity ? codes::TableKind::pseudo_velocity : codes::TableKind::pseudo_acceleration;
  const std::string* unit = p.find("unit");
  if (unit == nullptr) {
    refuse("unit", velocity ? "required: the unit of the table's values, m/s or cm/s"
                            : "required: the unit of the table's values, g, m/s2 or cm/s2");
  }
  t.unit = value_unit(*unit);
  if (t.unit == nullptr || t.unit->velocity != velocity) {
    refuse("unit", "\"" + *unit + "\" is not a unit of " +
                       (velocity ? std::string("pseudo-velocity: m/s or cm/s") : "pseudo-acceleration: g, m/s2 or cm/s2"));
  }
  return t;
}

std::string file_name(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  for (char& c : name) {
    if (c == ' ' || c == '\t' || c == '=') c = '_';
  }
  return name;
}

Basis table_basis(const Texts& p, const DeckUnits& units, const std::string& table_text) {
  Basis basis;
  basis.table = true;
  const std::string* csv = p.find("csv");
  if (csv == nullptr) refuse("csv", "required: the CSV file of period and spectral value");
  const TableUnits t = table_units(p);
  const ValueUnit& acceleration = acceleration_of(*t.unit);
  double damping = 0.05;
  if (const std::string* text = p.find("damping")) damping = damping_ratio(*text);
  std::optional<double> zero_period;
  if (const std::string* pga = p.find("pga")) {
    const Quantity q = quantity("pga", *pga, acceleration, false);
    zero_period = q.value * units.factor(*q.unit) / units.factor(acceleration);
  }
  const codes::TableText read = codes::read_table_csv(table_text);
  if (!read.reason.empty()) refuse("csv", *csv + ": " + read.reason);
  const codes::CodeResult made = codes::table_spectrum(read.rows, t.kind, damping, zero_period);
  if (!made.ok()) refuse(made.parameter, (made.parameter == "csv" ? *csv + ": " : std::string()) + made.reason);
  basis.spectrum = made.spectrum;
  basis.factor = units.factor(acceleration);
  basis.scale_option = "csv";
  basis.rows = read.rows;
  basis.velocity = t.kind == codes::TableKind::pseudo_velocity;
  basis.row_factor = units.factor(*t.unit);
  const std::string kind_text = basis.velocity ? "psv" : "sa";
  basis.record = {{"csv", file_name(*csv)}, {"unit", t.unit->name}, {"kind", kind_text},
                  {"damping", exact_text(damping)},
                  {"pga", exact_text(basis.spectrum.zero_period) + acceleration.name}};
  basis.title = "Target table " + file_name(*csv) + " (" + (basis.velocity ? "PSV" : "Sa") + " in " + t.unit->name +
                "), " + percent_text(damping);
  return basis;
}

// --- The request as a whole --------------------------------------------

const std::vector<std::string>& all_parameter_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const std::string& code : kTargetCodes) {
      for (const std::string& name : code_parameter_names(code)) {
        if (std::find(all.begin(), all.end(), name) == all.end()) all.push_back(name);
      }
    }
    return all;
  }();
  return names;
}

void check_names(const TargetRequest& request) {
  if (std::find(kTargetCodes.begin(), kTargetCodes.end(), request.code) == kTargetCodes.end()) {
    throw Refusal{"CODE: unknown design code \"" + request.code + "\": ec8, asce7-16 or table"};
  }
  const auto& own = code_parameter_names(request.code);
  const auto& deck = deck_option_names();
  for (const auto& [name, value] : request.parameters) {
    if (std::find(own.begin(), own.end(), name) != own.end()) continue;
    const auto& all = all_parameter_names();
    if (std::find(all.begin(), all.end(), name) != all.end()) refuse(name, "does not apply to " + request.code);
    refuse(name, "unknown option");
  }
  for (const auto& [name, value] : request.deck_options) {
    if (std::find(deck.begin(), deck.end(), name) == deck.end()) refuse(name, "unknown option");
    if (request.code == "table" && (name == "t-min" || name == "t-max")) {
      refuse(name, "a table's period range is that of its rows");
    }
  }
}

DeckUnits deck_units(const Texts& options) {
  DeckUnits units;
  if (const std::string* name = options.find("length-unit")) {
    units.length = nullptr;
    for (const LengthUnit& unit : kLengthUnits) {
      if (*name == unit.name) units.length = &unit;
    }
    if (units.length == nullptr) refuse("length-unit", "\"" + *name + "\" is not one of m, cm, mm, ft, in");
  }
  units.gravity = kGravityInMetres * units.length->per_metre;
  if (const std::string* text = options.find("gravity")) {
    units.gravity = number("gravity", *text);
    if (!(units.gravity > 0)) refuse("gravity", "must be above 0, not " + *text);
  }
  return units;
}

Basis code_basis(const TargetRequest& request, const DeckUnits& units) {
  const Texts parameters(request.parameters);
  if (request.code == "ec8") return ec8_basis(parameters, units);
  if (request.code == "asce7-16") return asce_basis(parameters, units);
  return table_basis(parameters, units, request.table_text);
}

// The deck's settings after defaults.
struct Settings {
  double t_min = 0, t_max = 0, dt = 0, duration = 0, rise = 0, plateau = 0, threshold = 0;
  std::int32_t seed = 0, motions = 0, iterations = 0, periods = 0, states = 0;
  std::string title;
};

Settings deck_settings(const Texts& o, const Basis& basis, const std::vector<double>& table_periods,
                       std::vector<std::string>& warnings) {
  Settings s;
  const CodeSpectrum& spectrum = basis.spectrum;
  auto real = [&o](const char* option, double fallback) {
    const std::string* text = o.find(option);
    return text == nullptr ? fallback : number(option, *text);
  };
  auto whole = [&o](const char* option, std::int32_t fallback, std::int32_t least, std::int32_t most,
                    const char* meaning) {
    const std::string* text = o.find(option);
    const std::int32_t value = text == nullptr ? fallback : integer(option, *text);
    if (value < least || value > most) {
      refuse(option, std::string(meaning) + " from " + std::to_string(least) + " to " + std::to_string(most) +
                         ", not " + std::to_string(value));
    }
    return value;
  };
  if (basis.table) {
    s.t_min = table_periods.front();
    s.t_max = table_periods.back();
  } else {
    s.t_min = real("t-min", kShortestPeriod);
    s.t_max = real("t-max", spectrum.longest_period > 0 ? spectrum.longest_period : kLongestPeriod);
    if (!(s.t_min >= kShortestDeckPeriod)) {
      refuse("t-min", "the program's shortest target period is " + exact_text(kShortestDeckPeriod) + " s");
    }
    if (!(s.t_max > s.t_min + 0.01)) refuse("t-max", "must lie above --t-min = " + exact_text(s.t_min) + " s");
    if (spectrum.longest_period > 0 && s.t_max > spectrum.longest_period) {
      warnings.push_back("--t-max " + exact_text(s.t_max) + " s goes beyond the " +
                         codes::number_text(spectrum.longest_period) + " s up to which " + spectrum.name +
                         " is given (" + spectrum.longest_period_clause + "); its last branch is carried on");
    }
  }
  double dt = s.t_min / 2;
  for (double step : kTimeSteps) {
    if (step <= s.t_min / 2) {
      dt = step;
      break;
    }
  }
  s.dt = real("dt", dt);
  if (!(s.dt > 0)) refuse("dt", "must be above 0 s");
  if (2 * s.dt > s.t_min) {
    refuse("dt", exact_text(s.dt) + " s is too coarse for the shortest target period " + exact_text(s.t_min) +
                     " s: at most " + exact_text(s.t_min / 2) + " s");
  }
  const double least_stationary = spectrum.min_stationary_duration > 0 ? spectrum.min_stationary_duration : kStationary;
  s.rise = real("rise", kRise);
  s.plateau = real("plateau", least_stationary);
  if (!(s.rise > 0)) refuse("rise", "must be above 0 s");
  if (!(s.plateau >= 0)) refuse("plateau", "must be 0 s or more");
  s.duration = real("duration", s.rise + s.plateau + kDecay);
  if (!(s.duration >= 1)) refuse("duration", "the program's shortest record is 1 s");
  if (s.rise + s.plateau > s.duration) {
    refuse("duration", exact_text(s.duration) + " s is shorter than the rise and stationary part, " +
                           exact_text(s.rise + s.plateau) + " s");
  }
  if (s.duration / s.dt + 1 > MAX_ACC_PTS) {
    refuse("dt", "a record of " + exact_text(s.duration) + " s at " + exact_text(s.dt) + " s has more than the " +
                     std::to_string(MAX_ACC_PTS) + " samples the program holds");
  }
  if (spectrum.min_stationary_duration > 0 && s.plateau < spectrum.min_stationary_duration) {
    warnings.push_back("--plateau " + exact_text(s.plateau) + " s is shorter than the least stationary duration, " +
                       codes::number_text(spectrum.min_stationary_duration) + " s (" +
                       spectrum.min_stationary_duration_clause + "), which applies when no site-specific data say otherwise");
  }
  s.seed = whole("seed", kSeed, 1, 2147483646, "the random seed is");
  s.motions = whole("motions", kMotions, 1, 1000, "the number of motions is");
  s.iterations = whole("iterations", kIterations, 1, 1000, "the iterations per motion are");
  s.periods = whole("periods", kPeriods, 11, MAX_SPECT_PTS, "the spectrum periods are");
  s.states = whole("states", kStates, 0, 5, "the optimization states are");
  s.threshold = real("threshold", kThreshold);
  if (!(s.threshold >= 0.0001)) refuse("threshold", "the program's smallest improvement threshold is 0.0001 %");
  s.title = basis.title;
  if (const std::string* title = o.find("title")) {
    if (title->size() > 80 || title->find('\n') != std::string::npos) refuse("title", "one line of at most 80 characters");
    s.title = *title;
  }
  if (s.title.size() > 80) s.title.resize(80);
  return s;
}

// --- The points --------------------------------------------------------

double five_digits(double period) {
  char text[32];
  std::snprintf(text, sizeof text, "%.5g", period);
  return std::strtod(text, nullptr);
}

std::vector<double> laid_out(const std::vector<double>& nodes, const std::vector<int>& pieces) {
  std::vector<double> periods;
  for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
    periods.push_back(nodes[i]);
    const double ratio = nodes[i + 1] / nodes[i];
    for (int k = 1; k < pieces[i]; ++k) periods.push_back(five_digits(nodes[i] * std::pow(ratio, static_cast<double>(k) / pieces[i])));
  }
  periods.push_back(nodes.back());
  return periods;
}

// The largest relative departure, over each node interval, of the
// program's log-log interpolation between the points from the spectrum.
std::vector<double> departures(const CodeSpectrum& spectrum, const std::vector<double>& nodes,
                               const std::vector<double>& periods) {
  constexpr int kBetween = 6;
  std::vector<double> values, probes;
  for (double period : periods) values.push_back(codes::spectral_value(spectrum, period));
  for (std::size_t i = 0; i + 1 < periods.size(); ++i) {
    for (int k = 1; k <= kBetween; ++k) {
      probes.push_back(periods[i] * std::pow(periods[i + 1] / periods[i], static_cast<double>(k) / (kBetween + 1)));
    }
  }
  const std::vector<double> interpolated = interpolate_log_log(periods, values, probes, nullptr);
  std::vector<double> worst(nodes.size() - 1, 0.0);
  std::size_t node = 0;
  for (std::size_t j = 0; j < probes.size(); ++j) {
    while (node + 2 < nodes.size() && probes[j] > nodes[node + 1]) ++node;
    const double exact = codes::spectral_value(spectrum, probes[j]);
    worst[node] = std::max(worst[node], std::fabs(interpolated[j] / exact - 1.0));
  }
  return worst;
}

// Periods from t_min to t_max: the corner periods, at least as many as the
// program takes as given (so that it does not densify them), equally
// spaced in the logarithm between corners, and more where the spectrum
// bends in log-log (its straight rise) until the interpolation follows it.
std::vector<double> deck_periods(const CodeSpectrum& spectrum, double t_min, double t_max) {
  std::vector<double> nodes{t_min};
  for (double corner : spectrum.corner_periods) {
    if (corner > t_min + kLeastPeriodStep && corner < t_max - kLeastPeriodStep) nodes.push_back(corner);
  }
  nodes.push_back(t_max);
  std::vector<int> pieces(nodes.size() - 1, 1);
  auto room_for = [&nodes](std::size_t i, int count) {
    return nodes[i] * (std::pow(nodes[i + 1] / nodes[i], 1.0 / count) - 1.0) >= kLeastPeriodStep;
  };
  auto total = [&pieces] {
    std::size_t sum = 1;
    for (int count : pieces) sum += static_cast<std::size_t>(count);
    return sum;
  };
  while (total() < kFewestPointsTakenAsGiven) {
    std::size_t widest = pieces.size();
    double widest_step = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const double step = std::log(nodes[i + 1] / nodes[i]) / pieces[i];
      if (step > widest_step && room_for(i, pieces[i] + 1)) {
        widest = i;
        widest_step = step;
      }
    }
    if (widest == pieces.size()) {
      refuse("t-min", "the range " + exact_text(t_min) + " to " + exact_text(t_max) + " s cannot hold " +
                          std::to_string(kFewestPointsTakenAsGiven) + " points " + exact_text(kLeastPeriodStep) +
                          " s apart, the fewest the program takes as given");
    }
    ++pieces[widest];
  }
  for (int round = 0;; ++round) {
    const std::vector<double> periods = laid_out(nodes, pieces);
    const std::vector<double> worst = departures(spectrum, nodes, periods);
    bool refined = false;
    for (std::size_t i = 0; i < worst.size(); ++i) {
      if (worst[i] > kPointTolerance && room_for(i, 2 * pieces[i])) {
        pieces[i] *= 2;
        refined = true;
      }
    }
    if (!refined || round == 8) {
      if (*std::max_element(worst.begin(), worst.end()) > 10 * kPointTolerance) {
        refuse("t-min", "points " + exact_text(kLeastPeriodStep) + " s apart or more cannot follow the spectrum within 0.5 % from " +
                            exact_text(t_min) + " s");
      }
      if (periods.size() > static_cast<std::size_t>(MAX_USER_TARG_PTS)) {
        refuse("t-min", "the spectrum from " + exact_text(t_min) + " to " + exact_text(t_max) + " s needs " +
                            std::to_string(periods.size()) + " points, more than the " +
                            std::to_string(MAX_USER_TARG_PTS) + " the program holds");
      }
      return periods;
    }
  }
}

// The table's rows above T = 0, checked against what the program accepts.
std::vector<double> table_periods(const Basis& basis, const std::string& csv) {
  const codes::TableRows& rows = basis.rows;
  std::vector<double> periods;
  for (std::size_t i = 0; i < rows.periods.size(); ++i) {
    if (rows.periods[i] == 0) continue;
    const std::string at = csv + " line " + std::to_string(rows.lines[i]) + ": ";
    if (periods.empty() && rows.periods[i] < kShortestDeckPeriod) {
      refuse("csv", at + "period " + exact_text(rows.periods[i]) + " s is below the program's shortest, " +
                         exact_text(kShortestDeckPeriod) + " s");
    }
    if (!periods.empty() && !(rows.periods[i] > periods.back() + kLeastTargetPeriodStep)) {
      refuse("csv", at + "period " + exact_text(rows.periods[i]) + " s is within " + exact_text(kLeastTargetPeriodStep) +
                         " s of the previous one; "
                         "the program wants more between target periods");
    }
    periods.push_back(rows.periods[i]);
  }
  if (periods.size() > static_cast<std::size_t>(MAX_USER_TARG_PTS)) {
    refuse("csv", csv + ": " + std::to_string(periods.size()) + " rows, more than the " +
                      std::to_string(MAX_USER_TARG_PTS) + " target points the program holds");
  }
  return periods;
}

// --- The deck ----------------------------------------------------------

struct Target {
  DeckUnits units;
  Basis basis;
  Settings settings;
  std::vector<double> periods, values;  // the deck's points, values as written
  double pga = 0;
  std::vector<std::string> warnings;
};

Target make_target(const TargetRequest& request) {
  check_names(request);
  const Texts options(request.deck_options);
  Target t;
  t.units = deck_units(options);
  t.basis = code_basis(request, t.units);
  if (t.basis.table) t.periods = table_periods(t.basis, *Texts(request.parameters).find("csv"));
  t.settings = deck_settings(options, t.basis, t.periods, t.warnings);
  t.pga = t.basis.factor * t.basis.spectrum.zero_period;
  // Values the deck can hold and the program's logarithms can take: an
  // absurd level gives infinities or values that vanish.
  std::vector<double> probes{0.0, t.settings.t_min, t.settings.t_max};
  probes.insert(probes.end(), t.basis.spectrum.corner_periods.begin(), t.basis.spectrum.corner_periods.end());
  for (double period : probes) {
    const double value = t.basis.factor * codes::spectral_value(t.basis.spectrum, period);
    if (!std::isnormal(value) || value > 1e30 || value < 1e-30) {
      refuse(t.basis.scale_option, "gives a spectral value of " + exact_text(value) + " at " + exact_text(period) +
                                       " s, beyond what a deck can hold");
    }
  }
  if (t.basis.table) {
    for (std::size_t i = 0; i < t.basis.rows.periods.size(); ++i) {
      if (t.basis.rows.periods[i] > 0) t.values.push_back(t.basis.row_factor * t.basis.rows.values[i]);
    }
  } else {
    t.periods = deck_periods(t.basis.spectrum, t.settings.t_min, t.settings.t_max);
    for (double period : t.periods) t.values.push_back(t.basis.factor * codes::spectral_value(t.basis.spectrum, period));
  }
  return t;
}

std::string record_text(const std::string& code, const NamedTexts& record, const DeckUnits& units) {
  std::string text = std::string(kBasisMarker) + " " + code;
  for (const auto& [name, value] : record) text += value == "true" && is_flag(name) ? " " + name : " " + name + "=" + value;
  return text + " length-unit=" + units.length->name + " gravity=" + exact_text(units.gravity);
}

// The numbers of the standard the points come from, grouped by clause:
// "S 1.15, TB 0.2 s, TC 0.6 s, TD 2 s (EN 1998-1:2004 Table 3.2)".
std::string numbers_text(const CodeSpectrum& spectrum) {
  std::string text, clause;
  for (const codes::CodeNumber& n : spectrum.numbers) {
    if (n.clause == "given" || n.unit.empty()) continue;
    if (n.clause != clause && !clause.empty()) text += " (" + clause + "); ";
    else if (!clause.empty()) text += ", ";
    text += n.symbol + " " + codes::number_text(n.value) + (n.unit == "s" ? " s" : "");
    clause = n.clause;
  }
  if (!clause.empty()) text += " (" + clause + ")";
  return text;
}

std::string deck_text(const TargetRequest& request, const Target& t) {
  const Settings& s = t.settings;
  const CodeSpectrum& spectrum = t.basis.spectrum;
  const std::string acc = t.units.acceleration();
  const std::string least =
      spectrum.min_stationary_duration > 0
          ? "at least " + codes::number_text(spectrum.min_stationary_duration) + " s, " + spectrum.min_stationary_duration_clause
          : "the code names no least duration";
  const std::string range_note =
      t.basis.table ? "the table's rows" : spectrum.longest_period > 0
                                               ? "the code gives its spectrum up to " +
                                                     codes::number_text(spectrum.longest_period) + " s, " +
                                                     spectrum.longest_period_clause
                                               : "--t-min, --t-max";
  std::string d;
  auto line = [&d](const std::string& text) { d += text + "\n"; };
  line(s.title);
  line("unit of length of every value below (--length-unit); accelerations in " + acc + "; deck written by synthoseis-kit target");
  line(t.units.length->name);
  line("target period range [s] (" + range_note + "); motion content range and frequency step 0: the program's defaults");
  line(exact_text(s.t_min) + " " + exact_text(s.t_max) + " 0 0 0");
  line("envelope 2 trapezoidal; rise [s] (--rise), stationary part [s] (--plateau; " + least + "), duration [s] (--duration)");
  line("2 " + exact_text(s.rise) + " " + exact_text(s.plateau) + " " + exact_text(s.duration));
  line("power, A0, alpha, beta of the compound and exponential envelopes (not used by envelope 2)");
  line("2 1 0.5 0.1");
  line("time step [s] (--dt); PGA_TARGET [" + acc + "] = " + spectrum.zero_period_symbol +
       ", the code spectrum's zero-period value");
  line(exact_text(s.dt) + " " + exact_text(t.pga));
  line("gravitational acceleration [" + acc + "] (--gravity)");
  line(exact_text(t.units.gravity));
  line("seed (--seed), damping ratios, iterations per motion (--iterations), motions (--motions), "
       "spectrum periods (--periods), target points");
  line(std::to_string(s.seed) + " 1 " + std::to_string(s.iterations) + " " + std::to_string(s.motions) + " " +
       std::to_string(s.periods) + " " + std::to_string(t.periods.size()));
  line(request.code == "asce7-16" ? "damping ratio of the code spectrum (ASCE/SEI 7-16 spectra are 5 % damped)"
                                  : "damping ratio of the code spectrum (--damping)");
  line(exact_text(spectrum.damping));
  line("optimization states of Phase 2 (--states), improvement threshold [%] (--threshold)");
  line(std::to_string(s.states) + " " + exact_text(s.threshold));
  line(t.basis.velocity ? "target type: 1 pseudo-velocities" : "target type: 0 pseudo-accelerations");
  line(t.basis.velocity ? "1" : "0");
  const std::string numbers = numbers_text(spectrum);
  line("period [s], " + std::string(t.basis.velocity ? "pseudo-velocity [" + t.units.velocity() : "pseudo-acceleration [" + acc) +
       "] of the " + spectrum.name + (numbers.empty() ? "" : ": " + numbers) + "; " +
       record_text(request.code, t.basis.record, t.units));
  for (std::size_t i = 0; i < t.periods.size(); ++i) line(exact_text(t.periods[i]) + " " + exact_text(t.values[i]));
  return d;
}

}  // namespace

const std::vector<std::string>& code_parameter_names(const std::string& code) {
  static const std::vector<std::string> ec8 = {"type", "ground", "ag", "agr", "importance", "vertical", "damping",
                                               "soil-factor", "tb", "tc", "td", "avg-ratio"};
  static const std::vector<std::string> asce = {"sds", "sd1", "tl", "mce"};
  static const std::vector<std::string> table = {"csv", "unit", "kind", "damping", "pga"};
  static const std::vector<std::string> none;
  if (code == "ec8") return ec8;
  if (code == "asce7-16") return asce;
  if (code == "table") return table;
  return none;
}

const std::vector<std::string>& deck_option_names() {
  static const std::vector<std::string> names = {"length-unit", "gravity", "t-min", "t-max", "dt", "duration",
                                                 "rise", "plateau", "seed", "motions", "iterations", "periods",
                                                 "states", "threshold", "title"};
  return names;
}

bool is_flag(const std::string& name) { return name == "vertical" || name == "mce"; }

TargetDeck target_deck(const TargetRequest& request) {
  TargetDeck deck;
  try {
    const Target t = make_target(request);
    deck.text = deck_text(request, t);
    deck.warnings = t.warnings;
    deck.summary = t.settings.title + "; " + std::to_string(t.periods.size()) + " target points from " +
                   exact_text(t.settings.t_min) + " to " + exact_text(t.settings.t_max) + " s; PGA_TARGET " +
                   exact_text(t.pga) + " " + t.units.acceleration();
  } catch (const Refusal& refusal) {
    deck.error = refusal.reason;
  }
  return deck;
}

TargetPoints target_points(const TargetRequest& request) {
  TargetPoints points;
  try {
    const Target t = make_target(request);
    points.acceleration_unit = t.units.acceleration();
    points.warnings = t.warnings;
    points.periods.push_back(0.0);
    points.values.push_back(t.pga);
    for (std::size_t i = 0; i < t.periods.size(); ++i) {
      points.periods.push_back(t.periods[i]);
      // Pseudo-velocities become pseudo-accelerations as the program turns them.
      points.values.push_back(t.basis.velocity ? TWO_PI * t.values[i] / t.periods[i] : t.values[i]);
    }
  } catch (const Refusal& refusal) {
    points.error = refusal.reason;
  }
  return points;
}

std::string target_points_csv(const TargetPoints& points) {
  std::string csv = "period [s],pseudo-acceleration [" + points.acceleration_unit + "]\n";
  for (std::size_t i = 0; i < points.periods.size(); ++i) {
    csv += exact_text(points.periods[i]) + "," + exact_text(points.values[i]) + "\n";
  }
  return csv;
}

std::optional<RecordedBasis> recorded_basis(std::string_view deck_text, std::string* problem) {
  std::size_t start = deck_text.find('\n');
  for (int line = 2; start != std::string_view::npos && start < deck_text.size(); ++line) {
    ++start;
    std::size_t end = deck_text.find('\n', start);
    if (end == std::string_view::npos) end = deck_text.size();
    std::string_view text = deck_text.substr(start, end - start);
    start = end;
    const std::size_t marker = text.find(kBasisMarker);
    if (marker == std::string_view::npos) continue;

    std::string record(text.substr(marker + std::string_view(kBasisMarker).size()));
    if (!record.empty() && record.back() == '\r') record.pop_back();
    TargetRequest request;
    std::size_t i = 0;
    while (i < record.size()) {
      while (i < record.size() && record[i] == ' ') ++i;
      std::size_t j = i;
      while (j < record.size() && record[j] != ' ') ++j;
      if (j > i) {
        const std::string token = record.substr(i, j - i);
        const std::size_t equals = token.find('=');
        if (request.code.empty()) {
          request.code = token;
        } else {
          std::string name = token.substr(0, equals);
          std::string value = equals == std::string::npos ? "true" : token.substr(equals + 1);
          const auto& deck = deck_option_names();
          (std::find(deck.begin(), deck.end(), name) != deck.end() ? request.deck_options : request.parameters)
              .push_back({std::move(name), std::move(value)});
        }
      }
      i = j;
    }
    try {
      check_names(request);
      const Texts options(request.deck_options);
      const DeckUnits units = deck_units(options);
      RecordedBasis basis;
      basis.code = request.code;
      basis.parameters = request.parameters;
      basis.acceleration_unit = units.acceleration();
      basis.line = line;
      if (request.code == "table") {
        // The table itself is not in the record: its zero-period value is.
        const Texts parameters(request.parameters);
        const TableUnits t = table_units(parameters);
        const ValueUnit& acceleration = acceleration_of(*t.unit);
        const std::string* pga = parameters.find("pga");
        if (pga == nullptr) refuse("pga", "missing from the record of a table");
        const Quantity q = quantity("pga", *pga, acceleration, false);
        basis.zero_period = q.value * units.factor(*q.unit);
        basis.zero_period_symbol = "the table's zero-period value";
        const std::string* csv = parameters.find("csv");
        basis.description = "target table " + (csv != nullptr ? *csv : std::string("(unnamed)"));
      } else {
        const Basis code = code_basis(request, units);
        basis.zero_period = code.factor * code.spectrum.zero_period;
        basis.zero_period_symbol = code.spectrum.zero_period_symbol;
        basis.description = code.title;
      }
      return basis;
    } catch (const Refusal& refusal) {
      if (problem != nullptr) *problem = "deck line " + std::to_string(line) + ": " + refusal.reason;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace synthoseis::kit
