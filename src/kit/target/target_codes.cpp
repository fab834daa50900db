// The table of codes. To add a design code:
//   1. In codes/, its spectrum: a function from its parameters to a
//      CodeSpectrum, every number of the standard in a table with its
//      clause, tested against values worked by hand (codes/en1998_1.h and
//      codes/asce7_16.h are the examples), and explained in docs/targets.md.
//   2. Here, its options (name, help, flag), the function that reads them
//      with Texts, number, quantity and damping_ratio (each refusal naming
//      its option) and fills a Basis: the spectrum, the factor to the
//      deck's acceleration unit, the option that sets its level, the
//      options as the deck records them, and the title of the deck.
//   3. One row in kCodes. The command line, its help, Python's keywords,
//      the deck and the reading of its recorded basis follow from the row.
#include "kit/target/target_codes.h"

#include <cctype>
#include <optional>

#include "codes/asce7_16.h"
#include "codes/en1998_1.h"
#include "codes/user_table.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit::target {

namespace {

// --- EN 1998-1 -----------------------------------------------------------

constexpr CodeOption kEc8Options[] = {
    {"type", "spectrum type, 1 or 2"},
    {"ground", "ground type, A to E (not used by --vertical)"},
    {"ag", "design ground acceleration on type A ground: 0.25g, 245cm/s2, or a number in m/s2"},
    {"agr", "reference peak ground acceleration, with --importance (ag = gamma_I * agR)"},
    {"importance", "importance factor gamma_I, with --agr (1)"},
    {"vertical", "the vertical spectrum (EN 1998-1:2004 3.2.2.3)", true},
    {"damping", "damping ratio of the spectrum, 0.05 or 5% (0.05)"},
    {"soil-factor", "national soil factor S in place of Table 3.2/3.3"},
    {"tb", "national corner period TB [s]"},
    {"tc", "national corner period TC [s]"},
    {"td", "national corner period TD [s]"},
    {"avg-ratio", "--vertical: national avg/ag in place of Table 3.4"},
};

Basis ec8_basis(const Texts& p, const DeckUnits& units, const std::string&) {
  codes::Ec8Parameters e;
  Basis basis;
  const std::string& type = p.required("type", "the spectrum type, 1 or 2 (EN 1998-1:2004 3.2.2.2)");
  e.type = integer("type", type);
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

// --- ASCE/SEI 7-16 -------------------------------------------------------

constexpr CodeOption kAsce7_16Options[] = {
    {"sds", "SDS [g]"},
    {"sd1", "SD1 [g]"},
    {"tl", "long-period transition period TL [s]"},
    {"mce", "the MCER spectrum, 1.5 x the design spectrum", true},
};

Basis asce7_16_basis(const Texts& p, const DeckUnits& units, const std::string&) {
  codes::Asce7Parameters a;
  Basis basis;
  const ValueUnit& g = g_unit();
  const Quantity sds = quantity("sds", p.required("sds", "the design spectral acceleration at short periods SDS, in g"), g, false);
  const Quantity sd1 = quantity("sd1", p.required("sd1", "the design spectral acceleration at 1 s SD1, in g"), g, false);
  for (const auto& [option, q] : {std::pair{"sds", sds}, std::pair{"sd1", sd1}}) {
    if (q.unit != &g) refuse(option, "give it in g, as ASCE/SEI 7-16 does");
  }
  a.SDS = sds.value;
  a.SD1 = sd1.value;
  a.TL = number("tl", p.required("tl", "the long-period transition period TL, in s"));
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

// --- A user's table --------------------------------------------------------

constexpr CodeOption kTableOptions[] = {
    {"csv", "CSV file of period [s] and value"},
    {"unit", "unit of the values: g, m/s2, cm/s2 (sa) or m/s, cm/s (psv)"},
    {"kind", "sa (pseudo-acceleration, default) or psv (pseudo-velocity)"},
    {"damping", "damping ratio of the spectrum, 0.05 or 5% (0.05)"},
    {"pga", "peak ground acceleration when the table has no row at T = 0"},
};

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

// The table's file name as a deck records it: one word.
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
  const std::string& csv = p.required("csv", "the CSV file of period and spectral value");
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
  if (!read.reason.empty()) refuse("csv", csv + ": " + read.reason);
  const codes::CodeResult made = codes::table_spectrum(read.rows, t.kind, damping, zero_period);
  if (!made.ok()) refuse(made.parameter, (made.parameter == "csv" ? csv + ": " : std::string()) + made.reason);
  basis.spectrum = made.spectrum;
  basis.factor = units.factor(acceleration);
  basis.scale_option = "csv";
  basis.rows = read.rows;
  basis.velocity = t.kind == codes::TableKind::pseudo_velocity;
  basis.row_factor = units.factor(*t.unit);
  const std::string kind_text = basis.velocity ? "psv" : "sa";
  basis.record = {{"csv", file_name(csv)}, {"unit", t.unit->name}, {"kind", kind_text},
                  {"damping", exact_text(damping)},
                  {"pga", exact_text(basis.spectrum.zero_period) + acceleration.name}};
  basis.title = "Target table " + file_name(csv) + " (" + (basis.velocity ? "PSV" : "Sa") + " in " + t.unit->name +
                "), " + percent_text(damping);
  return basis;
}

// The table itself is not in the record: its zero-period value is.
void table_recorded_zero_period(const Texts& p, const DeckUnits& units, RecordedBasis& basis) {
  const TableUnits t = table_units(p);
  const ValueUnit& acceleration = acceleration_of(*t.unit);
  const std::string* pga = p.find("pga");
  if (pga == nullptr) refuse("pga", "missing from the record of a table");
  const Quantity q = quantity("pga", *pga, acceleration, false);
  basis.zero_period = q.value * units.factor(*q.unit);
  basis.zero_period_symbol = "the table's zero-period value";
  const std::string* csv = p.find("csv");
  basis.description = "target table " + (csv != nullptr ? *csv : std::string("(unnamed)"));
}

// --- The table -------------------------------------------------------------

const TargetCode kCodes[] = {
    {"ec8", "EN 1998-1", kEc8Options, ec8_basis, "damping ratio of the code spectrum (--damping)"},
    {"asce7-16", "ASCE/SEI 7-16", kAsce7_16Options, asce7_16_basis,
     "damping ratio of the code spectrum (ASCE/SEI 7-16 spectra are 5 % damped)"},
    {"table", "a table", kTableOptions, table_basis, "damping ratio of the code spectrum (--damping)", true,
     table_recorded_zero_period, "csv"},
};

}  // namespace

std::span<const TargetCode> target_codes() { return kCodes; }

const TargetCode* find_code(std::string_view name) {
  for (const TargetCode& code : kCodes) {
    if (code.name == name) return &code;
  }
  return nullptr;
}

std::string code_names_text() {
  std::string text;
  for (std::size_t i = 0; i < std::size(kCodes); ++i) {
    if (i > 0) text += i + 1 == std::size(kCodes) ? " or " : ", ";
    text += kCodes[i].name;
  }
  return text;
}

}  // namespace synthoseis::kit::target
