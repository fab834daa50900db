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

#include <algorithm>
#include <cctype>
#include <optional>

#include "codes/asce7_16.h"
#include "codes/asce7_22.h"
#include "codes/en1998_1.h"
#include "codes/gb50011.h"
#include "codes/tbec_2018.h"
#include "codes/ts1170_5.h"
#include "codes/user_table.h"
#include "kit/run/text_fields.h"
#include "kit/target/nz_site_parameters.h"
#include "kit/target/usgs_design_maps.h"

namespace synthoseis::kit::target {

namespace {

// Names of classes and groups, taken in either case ("iii", "IV").
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// --- EN 1998-1 -----------------------------------------------------------

constexpr CodeOption kEc8Options[] = {
    {"type", "spectrum type, 1 or 2"},
    {"ground", "ground type, A to E (not used by --vertical)"},
    {"ag", "design ground acceleration on type A ground: 0.25g, 245cm/s2, or a number in m/s2"},
    {"agr", "reference peak ground acceleration, with --importance (ag = gamma_I * agR)"},
    {"importance", "importance class I, II, III or IV (gamma_I 0.8, 1.0, 1.2, 1.4, EN 1998-1:2004 4.2.5(5)P), "
                   "or a national gamma_I as a number, with --agr (1)"},
    {"vertical", "the vertical spectrum (EN 1998-1:2004 3.2.2.3)", true},
    {"damping", "damping ratio of the spectrum, 0.05 or 5% (0.05)"},
    {"soil-factor", "national soil factor S in place of Table 3.2/3.3"},
    {"tb", "national corner period TB [s]"},
    {"tc", "national corner period TC [s]"},
    {"td", "national corner period TD [s]"},
    {"avg-ratio", "--vertical: national avg/ag in place of Table 3.4"},
};

// The spectrum is computed in the unit the acceleration was typed in and basis.factor takes it to
// the deck's unit: 0.25g gives an agR of 0.25 and the factor for g. The record is written from the
// values as read, defaults included, so that the same function can read it back.
Basis ec8_basis(const Texts& p, const DeckUnits& units, const std::string&) {
  codes::Ec8Parameters e;
  Basis basis;
  const std::string& type = p.required("type", "the spectrum type, 1 or 2 (EN 1998-1:2004 3.2.2.2)");
  e.type = integer("type", type);
  const bool vertical = p.flag("vertical");
  e.direction = vertical ? codes::Ec8Direction::vertical : codes::Ec8Direction::horizontal;
  const std::string* ground = p.find("ground");
  // The ground type is required for the horizontal spectrum only. With --vertical one may still be
  // given; its length is checked, but the record and the title leave it out.
  if (ground == nullptr && !vertical) refuse("ground", "required: the ground type, A to E (EN 1998-1:2004 Table 3.1)");
  if (ground != nullptr) {
    if (ground->size() != 1) refuse("ground", "ground type \"" + *ground + "\" is not one of A, B, C, D, E");
    e.ground = static_cast<char>(std::toupper(static_cast<unsigned char>(ground->front())));
  }
  const std::string* ag = p.find("ag");
  const std::string* agr = p.find("agr");
  const std::string* importance = p.find("importance");
  // Together these checks leave exactly one of --ag and --agr, and --importance only beside --agr,
  // so that the importance factor cannot be applied twice.
  if (ag != nullptr && agr != nullptr) refuse("agr", "give either --ag or --agr with --importance, not both");
  if (ag == nullptr && agr == nullptr) {
    refuse("ag", "required: the design ground acceleration on type A ground, as 0.25g or in m/s2");
  }
  if (ag != nullptr && importance != nullptr) {
    refuse("importance", "applies to --agr; --ag already holds the importance factor (ag = gamma_I * agR)");
  }
  // The option actually typed. Refusals, the warning, the record and scale_option all use this
  // name, so that the user is pointed to something on their own command line.
  const std::string ag_option = ag != nullptr ? "ag" : "agr";
  const Quantity a = quantity(ag_option, ag != nullptr ? *ag : *agr, metres_per_s2(), false);
  // With --ag this field holds ag itself, and e.importance keeps its default because --importance
  // has been refused above.
  e.agR = a.value;
  // A plain number is in m/s2; below 1 it reads like a value in g.
  if (!a.unit_given && a.value > 0 && a.value < 1) {
    // A warning and not a refusal, since such a low acceleration can be meant. The value in g is
    // found by going to the deck's unit and dividing by gravity in that unit, so 0.25 m/s2 shows
    // as about 0.025 g whatever the deck uses.
    basis.warnings.push_back("--" + ag_option + " " + exact_text(a.value) + " has no unit and is read as " +
                             exact_text(a.value) + " m/s2 (" +
                             codes::number_text(a.value * units.factor(metres_per_s2()) / units.gravity) +
                             " g): a design ground acceleration below 1 m/s2 reads like one in g; write " +
                             exact_text(a.value) + "g if g is meant");
  }
  // The text is tried as a class name first, then as a number. "iii" finds class III; "1.1" finds
  // none and is read as a national gamma_I.
  const codes::Ec8ImportanceClass* importance_class =
      importance != nullptr ? codes::ec8_importance_class(upper(*importance)) : nullptr;
  if (importance_class != nullptr) {
    e.importance = importance_class->gamma_I;
  } else if (importance != nullptr) {
    // Text made of Roman numeral letters alone, such as "VI", was meant as a class, so it is
    // refused as one instead of as a malformed number.
    if (importance->find_first_not_of("IVXivx") == std::string::npos) {
      refuse("importance", "\"" + *importance + "\" is not an importance class I, II, III or IV (EN 1998-1:2004 4.2.5)");
    }
    e.importance = number("importance", *importance);
  }
  if (const std::string* text = p.find("damping")) e.damping = damping_ratio(*text);
  // Ties a national option to the field it fills and to whether the chosen direction uses it, so
  // that one loop can read and check them.
  struct National {
    const char* option;
    std::optional<double>* field;
    bool applies;
  };
  // The corner periods apply in both directions, the soil factor to the horizontal spectrum and
  // avg-ratio to the vertical one. An option for the other direction is refused, because ignoring
  // it would leave the user believing it had been used.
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
  // ec8_spectrum reports a bad acceleration as "ag" whichever option supplied it; this turns the
  // name back into the one typed.
  if (!made.ok()) refuse(made.parameter == "ag" ? ag_option : made.parameter, made.reason);
  basis.spectrum = made.spectrum;
  basis.factor = units.factor(*a.unit);
  basis.scale_option = ag_option;

  basis.record = {{"type", std::to_string(e.type)}};
  if (!vertical) basis.record.push_back({"ground", std::string(1, e.ground)});
  basis.record.push_back({ag_option, a.text()});
  if (importance != nullptr) {
    // A class is recorded by its name and a national factor by its number; both are forms the
    // reading of --importance above accepts.
    basis.record.push_back({"importance", importance_class != nullptr ? std::string(importance_class->name)
                                                                      : exact_text(e.importance)});
  }
  if (vertical) basis.record.push_back({"vertical", "true"});
  // Written even when the option was not given, so the deck states the 0.05 it was made with.
  basis.record.push_back({"damping", exact_text(e.damping)});
  // National values are recorded in this fixed order, whatever the order on the command line, and
  // just when given: a missing one means the standard's table was used.
  for (const char* option : {"soil-factor", "tb", "tc", "td", "avg-ratio"}) {
    if (const std::string* text = p.find(option)) basis.record.push_back({option, exact_text(number(option, *text))});
  }

  const std::string unit = a.unit->in_g ? " g" : std::string(" ") + a.unit->name;
  // For --type 1 --ground b --ag 0.25g the title starts "EN 1998-1 horizontal, Type 1, ground B,
  // ag = ". With --agr it shows agR and then the class or gamma_I, because agR alone does not give
  // the level.
  basis.title = std::string("EN 1998-1 ") + (vertical ? "vertical" : "horizontal") + ", Type " +
                std::to_string(e.type) + (vertical ? std::string() : std::string(", ground ") + e.ground) +
                (agr != nullptr ? ", agR = " + codes::number_text(e.agR) + unit +
                                      (importance_class != nullptr
                                           ? ", class " + std::string(importance_class->name)
                                           : ", gamma_I = " + codes::number_text(e.importance))
                                : ", ag = " + codes::number_text(e.agR) + unit) +
                ", " + percent_text(e.damping);
  // The fields are optionals, so this asks whether a value was given, not whether it differs from
  // zero.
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

// A parameter in g (a plain number, or with g after it), as the codes
// that map their parameters in g give it.
double in_g(const std::string& option, const std::string& text, const char* standard) {
  const Quantity q = quantity(option, text, g_unit(), false);
  // Units are compared by address, which works because g_unit() returns a reference to one shared
  // object. A value in another unit is refused here, not converted.
  if (q.unit != &g_unit()) refuse(option, std::string("give it in g, as ") + standard + " does");
  return q.value;
}

double required_in_g(const Texts& p, const std::string& option, const std::string& meaning, const char* standard) {
  return in_g(option, p.required(option, meaning + ", in g"), standard);
}

// SDS and SD1 stay in g throughout: the spectrum is built in g, and basis.factor, the factor for
// g, takes it to the deck's unit.
Basis asce7_16_basis(const Texts& p, const DeckUnits& units, const std::string&) {
  codes::Asce7Parameters a;
  Basis basis;
  const ValueUnit& g = g_unit();
  a.SDS = required_in_g(p, "sds", "the design spectral acceleration at short periods SDS", "ASCE/SEI 7-16");
  a.SD1 = required_in_g(p, "sd1", "the design spectral acceleration at 1 s SD1", "ASCE/SEI 7-16");
  warn_beyond_any_site("sds", a.SDS, basis);
  warn_beyond_any_site("sd1", a.SD1, basis);
  a.TL = number("tl", p.required("tl", "the long-period transition period TL, in s"));
  a.mce = p.flag("mce");
  const codes::CodeResult made = codes::asce7_16_spectrum(a);
  // The parameter name goes to refuse unchanged, so the names asce7_16_spectrum reports have to be
  // the option names used here.
  if (!made.ok()) refuse(made.parameter, made.reason);
  basis.spectrum = made.spectrum;
  basis.factor = units.factor(g);
  basis.scale_option = "sds";
  basis.record = {{"sds", exact_text(a.SDS)}, {"sd1", exact_text(a.SD1)}, {"tl", exact_text(a.TL)}};
  // Recorded only when set: a record without mce means the design spectrum.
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
  // Null only until table_units has run. That function refuses an unknown unit before returning,
  // so its callers dereference the pointer without a check.
  const ValueUnit* unit = nullptr;
  codes::TableKind kind = codes::TableKind::pseudo_acceleration;
};

// The kind is settled before the unit because it decides which units are acceptable: g suits sa
// but is refused with psv. The kind defaults to sa; the unit has no default, since a table's
// numbers do not reveal it.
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
  // An unknown unit and a known one of the wrong kind get the same refusal, which lists the units
  // that fit the kind.
  if (t.unit == nullptr || t.unit->velocity != velocity) {
    refuse("unit", "\"" + *unit + "\" is not a unit of " +
                       (velocity ? std::string("pseudo-velocity: m/s or cm/s") : "pseudo-acceleration: g, m/s2 or cm/s2"));
  }
  return t;
}

// A file's name as a deck records it and its title shows it: one word of
// one line (a blank, '=' or a control character would split the record or
// the deck's lines).
std::string file_name(const std::string& path) {
  // Without a '/' the whole path is the name. "runs/my table.csv" is recorded as "my_table.csv".
  std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  for (char& c : name) {
    // Compared as an unsigned byte: where char is signed, the bytes of a non-ASCII UTF-8 letter
    // would be negative, fall below the blank and be replaced.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 0x7f || c == '=') c = '_';
  }
  return name;
}

// Here table_text is the content of the CSV file, while the csv option supplies just its path for
// messages, record and title. The result carries two conversions: factor for the spectrum's
// accelerations and row_factor for the rows in their own unit, which for a psv table is a
// velocity.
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
    // Converts the value to the table's acceleration unit by way of the deck's unit: 0.3g beside a
    // table in cm/s2 becomes about 294.
    zero_period = q.value * units.factor(*q.unit) / units.factor(acceleration);
  }
  const codes::TableText read = codes::read_table_csv(table_text);
  if (!read.reason.empty()) refuse("csv", csv + ": " + read.reason);
  const codes::CodeResult made = codes::table_spectrum(read.rows, t.kind, damping, zero_period);
  // A refusal about the table's content gets the file's path in front; one about another option,
  // such as the damping, does not concern the file and stands alone.
  if (!made.ok()) refuse(made.parameter, (made.parameter == "csv" ? csv + ": " : std::string()) + made.reason);
  basis.spectrum = made.spectrum;
  basis.factor = units.factor(acceleration);
  basis.scale_option = "csv";
  basis.rows = read.rows;
  basis.velocity = t.kind == codes::TableKind::pseudo_velocity;
  basis.row_factor = units.factor(*t.unit);
  const std::string kind_text = basis.velocity ? "psv" : "sa";
  // The zero-period value is taken from the finished spectrum and recorded even when --pga was not
  // given, because table_recorded_zero_period has no rows to find it in. Its unit is appended so
  // that it reads back unambiguously.
  basis.record = {{"csv", file_name(csv)}, {"unit", t.unit->name}, {"kind", kind_text},
                  {"damping", exact_text(damping)},
                  {"pga", exact_text(basis.spectrum.zero_period) + acceleration.name}};
  basis.title = "Target table " + file_name(csv) + " (" + (basis.velocity ? "PSV" : "Sa") + " in " + t.unit->name +
                "), " + percent_text(damping);
  return basis;
}

// The table itself is not in the record: its zero-period value is.
void table_recorded_zero_period(const Texts& p, const DeckUnits& units, RecordedBasis& basis) {
  // The record's unit and kind pass through the same checks as the command line, which also yields
  // the acceleration unit for a pga recorded without one.
  const TableUnits t = table_units(p);
  const ValueUnit& acceleration = acceleration_of(*t.unit);
  const std::string* pga = p.find("pga");
  if (pga == nullptr) refuse("pga", "missing from the record of a table");
  const Quantity q = quantity("pga", *pga, acceleration, false);
  // Left in the deck's unit, unlike the value in table_basis, which is divided back into the
  // table's unit.
  basis.zero_period = q.value * units.factor(*q.unit);
  basis.zero_period_symbol = "the table's zero-period value";
  // The file name serves the description alone, so its absence is tolerated; without pga there
  // would be no value to return, so that is refused.
  const std::string* csv = p.find("csv");
  basis.description = "target table " + (csv != nullptr ? *csv : std::string("(unnamed)"));
}

// --- TBEC-2018 ---------------------------------------------------------------

constexpr CodeOption kTbecOptions[] = {
    {"sds", "SDS [g]"},
    {"sd1", "SD1 [g]"},
    {"tl", "long-period transition period TL [s] (6; not confirmed against the code's text)"},
};

constexpr AbsentOption kTbecAbsent[] = {
    {"vertical", "the TBEC-2018 vertical spectrum is not here: its formula could not be confirmed against the "
                 "code's text"},
};

Basis tbec_2018_basis(const Texts& p, const DeckUnits& units, const std::string&) {
  codes::TbecParameters t;
  Basis basis;
  t.SDS = required_in_g(p, "sds", "the design spectral acceleration coefficient SDS of the AFAD map", "TBEC-2018");
  t.SD1 = required_in_g(p, "sd1", "the design spectral acceleration coefficient SD1 of the AFAD map", "TBEC-2018");
  warn_beyond_any_site("sds", t.SDS, basis);
  warn_beyond_any_site("sd1", t.SD1, basis);
  // TL stays empty unless given. The record then omits it as well, while the title shows the
  // default from kTbecTl, so the reader of a deck sees the period used in either case.
  if (const std::string* tl = p.find("tl")) t.TL = number("tl", *tl);
  const codes::CodeResult made = codes::tbec_2018_spectrum(t);
  if (!made.ok()) refuse(made.parameter, made.reason);
  basis.spectrum = made.spectrum;
  basis.factor = units.factor(g_unit());
  basis.scale_option = "sds";
  basis.record = {{"sds", exact_text(t.SDS)}, {"sd1", exact_text(t.SD1)}};
  if (t.TL) basis.record.push_back({"tl", exact_text(*t.TL)});
  basis.title = "TBEC-2018 horizontal, SDS = " + codes::number_text(t.SDS) + " g, SD1 = " + codes::number_text(t.SD1) +
                " g, TL = " + codes::number_text(t.TL.value_or(codes::kTbecTl.value)) + " s, 5 %";
  return basis;
}

// --- TS 1170.5 ----------------------------------------------------------------

constexpr CodeOption kNzOptions[] = {
    {"pga", "PGA [g], the site's peak ground acceleration"},
    {"sas", "Sa,s [g], the site spectrum's short-period plateau"},
    {"tc", "corner period Tc [s]"},
    {"td", "corner period Td [s]"},
    {"site-json", "JSON file of site parameters (docs/targets.md), in place of --pga, --sas, --tc, --td"},
    {"site-csv", "CSV file of site parameters (docs/targets.md), in place of --pga, --sas, --tc, --td"},
    {"site-class", "site class I to VII: the one of the site file's sites (with the values: a label)"},
    {"location", "the location of the site file's sites, when it holds several"},
    {"site-file", "", false, true},
};

// Each of these names a file whose text reaches ts1170_5_basis as its last argument. There is room
// for one text, so the two options exclude each other.
constexpr std::string_view kNzFiles[] = {"site-json", "site-csv"};

constexpr AbsentOption kNzAbsent[] = {
    {"vertical", "the TS 1170.5 vertical spectrum is not here: it could not be confirmed against the standard's "
                 "text"},
};

// Lists sites for a refusal, each like "Wellington class IV (sites[0])". It stops after six to
// keep the message short: eight sites end in "and 2 more".
std::string site_list(const std::vector<NzSite>& sites) {
  std::string list;
  for (std::size_t i = 0; i < sites.size() && i < 6; ++i) {
    list += (i > 0 ? ", " : "") + (sites[i].location.empty() ? "" : sites[i].location + " ") + "class " +
            sites[i].site_class + " (" + sites[i].where + ")";
  }
  if (sites.size() > 6) list += " and " + std::to_string(sites.size() - 6) + " more";
  return list;
}

// The one site of the file the options choose.
NzSite chosen_site(const Texts& p, const std::string& option, const std::string& file, const std::string& text) {
  const NzSitesRead read = option == "site-json" ? read_nz_sites_json(text) : read_nz_sites_csv(text);
  if (!read.ok()) refuse(option, file + ": " + read.message());
  const std::string* site_class = p.find("site-class");
  const std::string* location = p.find("location");
  std::vector<NzSite> chosen;
  for (const NzSite& site : read.sites) {
    // The file's classes are already in capitals, as the readers accept no other form, so only the
    // class asked for is converted. Locations are free text and are converted on both sides.
    if (site_class != nullptr && site.site_class != upper(*site_class)) continue;
    if (location != nullptr && upper(site.location) != upper(*location)) continue;
    chosen.push_back(site);
  }
  // A file that was read holds at least one site, so an empty choice means a filter was given and
  // the text of what was asked is never blank.
  if (chosen.empty()) {
    const std::string asked = (site_class != nullptr ? "class " + upper(*site_class) : std::string()) +
                              (location != nullptr ? (site_class != nullptr ? " at " : "") + *location : "");
    refuse(site_class != nullptr ? "site-class" : "location",
           "no site of " + asked + " in " + file + ": it holds " + site_list(read.sites));
  }
  if (chosen.size() > 1) {
    // Comparing each site with the first is enough: if none differs from it, they all share one
    // class.
    const bool classes_differ = std::any_of(chosen.begin(), chosen.end(), [&chosen](const NzSite& site) {
      return site.site_class != chosen.front().site_class;
    });
    // Asks for the option that can tell the sites apart. Wellington III and Wellington IV call for
    // site-class; Wellington IV and Napier IV share a class, so location is asked for.
    const std::string ask = site_class == nullptr && classes_differ ? "site-class" : "location";
    refuse(ask, "required: " + file + " holds " + std::to_string(chosen.size()) + " sites (" + site_list(chosen) +
                    "): give --" + ask + " to choose one");
  }
  return chosen.front();
}

// The four parameters come either from one site of a file or from the options directly, and from
// there on both paths are the same. The record holds the four values themselves, so reading it
// back takes the direct path and does not need the site file.
Basis ts1170_5_basis(const Texts& p, const DeckUnits& units, const std::string& file_text) {
  codes::NzParameters n;
  Basis basis;
  const std::string* json = p.find("site-json");
  const std::string* csv = p.find("site-csv");
  if (json != nullptr && csv != nullptr) refuse("site-csv", "give --site-json or --site-csv, not both");
  // The option of the site file given ("" for the values given), and the
  // file's name as the deck records it (a deck's record names it too).
  const std::string file_option = json != nullptr ? "site-json" : csv != nullptr ? "site-csv" : "";
  std::string location, file, klass;
  // Checked before the file is searched, so a mistyped class is reported as such and not as a site
  // the file lacks.
  if (const std::string* site_class = p.find("site-class")) {
    klass = upper(*site_class);
    if (!is_nz_site_class(klass)) {
      refuse("site-class", "site class \"" + *site_class + "\" is not one of I, II, III, IV, V, VI, VII");
    }
  }
  if (!file_option.empty()) {
    // A value beside a site file is refused, not taken as an override, so the deck cannot mix a
    // file's site with a number from elsewhere.
    for (const char* value : {"pga", "sas", "tc", "td"}) {
      if (p.find(value) != nullptr) refuse(value, "the site file of --" + file_option + " gives it; give one or the other");
    }
    const std::string& path = json != nullptr ? *json : *csv;
    const NzSite site = chosen_site(p, file_option, path, file_text);
    // Filled by position, so the order must follow the members of NzParameters.
    n = {site.pga, site.sas, site.tc, site.td};
    location = site.location;
    // Replaces the class asked for with the site's own, which also supplies one when --site-class
    // was not given.
    klass = site.site_class;
    file = file_name(path);
  } else {
    if (p.find("location") != nullptr) refuse("location", "chooses a site of --site-json or --site-csv");
    n.PGA = required_in_g(p, "pga", "the site's peak ground acceleration PGA", "TS 1170.5");
    n.Sas = required_in_g(p, "sas", "the short-period plateau Sa,s", "TS 1170.5");
    n.Tc = number("tc", p.required("tc", "the corner period Tc, in s"));
    n.Td = number("td", p.required("td", "the corner period Td, in s"));
    // On this path the name comes from a deck's record whose values were once taken from a site
    // file. It is carried along as a label and nothing is opened.
    if (const std::string* source = p.find("site-file")) file = *source;
  }
  // With a site file no --pga or --sas was typed, so warnings, refusals and scale_option name the
  // file's option instead.
  warn_beyond_any_site(file_option.empty() ? "pga" : file_option, n.PGA, basis);
  warn_beyond_any_site(file_option.empty() ? "sas" : file_option, n.Sas, basis);
  const codes::CodeResult made = codes::ts1170_5_spectrum(n);
  if (!made.ok()) {
    if (file_option.empty()) refuse(made.parameter, made.reason);
    refuse(file_option, (json != nullptr ? *json : *csv) + ": " + made.reason);
  }
  basis.spectrum = made.spectrum;
  basis.factor = units.factor(g_unit());
  basis.scale_option = file_option.empty() ? "pga" : file_option;
  basis.record = {{"pga", exact_text(n.PGA)}, {"sas", exact_text(n.Sas)}, {"tc", exact_text(n.Tc)},
                  {"td", exact_text(n.Td)}};
  // The class and file name are recorded when known. The location appears in the title only: on
  // the direct path, which a record takes, that option is refused.
  if (!klass.empty()) basis.record.push_back({"site-class", klass});
  if (!file.empty()) basis.record.push_back({"site-file", file});
  basis.title = "TS 1170.5" + (location.empty() ? std::string() : ", " + location) +
                (klass.empty() ? std::string() : ", class " + klass) + ", PGA " + codes::number_text(n.PGA) +
                " g, Sa,s " + codes::number_text(n.Sas) + " g, Tc " + codes::number_text(n.Tc) + " s, Td " +
                codes::number_text(n.Td) + " s";
  return basis;
}

// --- GB 50011 -----------------------------------------------------------------

constexpr CodeOption kGbOptions[] = {
    {"alpha-max", "alpha_max [g], the seismic influence coefficient's maximum (the engineer's)"},
    {"site", "site class I0, I1, II, III or IV"},
    {"group", "design earthquake group 1, 2 or 3"},
    {"rare", "rare earthquakes: Tg + 0.05 s", true},
    {"damping", "damping ratio of the curve, 0.05 or 5% (0.05)"},
    {"tg", "characteristic period Tg [s] in place of the table's (not confirmed against the code's text)"},
};

constexpr AbsentOption kGbAbsent[] = {
    {"vertical", "the GB 50011 vertical seismic influence coefficient is not here: it could not be confirmed "
                 "against the code's text"},
};

Basis gb50011_basis(const Texts& p, const DeckUnits& units, const std::string&) {
  codes::GbParameters g;
  Basis basis;
  // alpha_max is taken in g like the other codes' levels, which is why the factor below is the one
  // for g and why this option is the one that sets the scale.
  g.alpha_max = required_in_g(p, "alpha-max", "the maximum seismic influence coefficient alpha_max", "GB 50011");
  warn_beyond_any_site("alpha-max", g.alpha_max, basis);
  // Converted to capitals so that "i0" and "I0" are the same class, in the record too. Whether the
  // class exists is left to gb50011_spectrum, whose refusal is passed on below.
  g.site = upper(p.required("site", "the site class, I0, I1, II, III or IV"));
  g.group = integer("group", p.required("group", "the design earthquake group, 1, 2 or 3"));
  g.rare = p.flag("rare");
  if (const std::string* text = p.find("damping")) g.damping = damping_ratio(*text);
  // Stays empty unless given. The record follows suit, so one without tg means the period came
  // from the table of site class and group.
  if (const std::string* tg = p.find("tg")) g.Tg = number("tg", *tg);
  const codes::CodeResult made = codes::gb50011_spectrum(g);
  if (!made.ok()) refuse(made.parameter, made.reason);
  basis.spectrum = made.spectrum;
  basis.factor = units.factor(g_unit());
  basis.scale_option = "alpha-max";
  basis.record = {{"alpha-max", exact_text(g.alpha_max)}, {"site", g.site}, {"group", std::to_string(g.group)}};
  if (g.rare) basis.record.push_back({"rare", "true"});
  basis.record.push_back({"damping", exact_text(g.damping)});
  if (g.Tg) basis.record.push_back({"tg", exact_text(*g.Tg)});
  basis.title = "GB 50011, alpha_max = " + codes::number_text(g.alpha_max) + ", site class " + g.site + ", group " +
                std::to_string(g.group) + (g.rare ? ", rare earthquakes" : "") + ", " + percent_text(g.damping);
  return basis;
}

// --- ASCE/SEI 7-22 --------------------------------------------------------------

// The design basis the USGS answer gives, as the deck records it: never
// given on the command line.
constexpr CodeOption kAsce7_22Options[] = {
    {"usgs-json", "the USGS design-maps answer (JSON) for the site: its multi-period spectra"},
    {"mce", "the MCER spectrum (the file's, else 1.5 x the design spectrum)", true},
    {"interpolation", "between the spectrum's points: log-log (the default) or linear"},
    {"pga", "", false, true},
    {"site-class", "", false, true},
    {"risk-category", "", false, true},
    {"latitude", "", false, true},
    {"longitude", "", false, true},
    {"sds", "", false, true},
    {"sd1", "", false, true},
    {"sms", "", false, true},
    {"sm1", "", false, true},
    {"pgam", "", false, true},
    {"tl", "", false, true},
};

constexpr std::string_view kAsce7_22Files[] = {"usgs-json"};

constexpr AbsentOption kAsce7_22Absent[] = {
    {"vertical", "no vertical spectrum is read from the USGS design-maps answer: no key of the service's for one "
                 "could be confirmed"},
};

// The spectra and the site's description both come from the USGS answer; the command line adds
// only the choice of MCER and of interpolation. As the record does not hold the spectra, it cannot
// rebuild them, and a recorded deck is read through asce7_22_recorded_zero_period instead.
Basis asce7_22_basis(const Texts& p, const DeckUnits& units, const std::string& file_text) {
  codes::Asce722Parameters a;
  Basis basis;
  const std::string& file = p.required("usgs-json", "the USGS design-maps answer (JSON) for the site");
  const UsgsRead read = read_usgs_design_maps(file_text);
  if (!read.ok()) refuse("usgs-json", file + ": " + read.message());
  a.design = read.spectra.design;
  a.mcer = read.spectra.mcer;
  a.mce = p.flag("mce");
  const std::string* interpolation = p.find("interpolation");
  // The two names are matched exactly, case included, and anything else is refused so that a
  // typing slip does not silently become the default.
  if (interpolation != nullptr && *interpolation != "log-log" && *interpolation != "linear") {
    refuse("interpolation", "\"" + *interpolation + "\" is not log-log or linear");
  }
  const bool linear = interpolation != nullptr && *interpolation == "linear";
  a.interpolation = linear ? codes::PointInterpolation::linear : codes::PointInterpolation::log_log;
  const codes::CodeResult made = codes::asce7_22_spectrum(a);
  // The ordinates all come from the file, so a fault found in them is reported against the file,
  // not against a parameter the user never typed.
  if (!made.ok()) refuse("usgs-json", file + ": " + made.reason);
  basis.spectrum = made.spectrum;
  basis.factor = units.factor(g_unit());
  basis.scale_option = "usgs-json";
  basis.record = {{"usgs-json", file_name(file)}};
  if (a.mce) basis.record.push_back({"mce", "true"});
  // Recorded even when it is the default, so the deck itself says how values between the points
  // were found.
  basis.record.push_back({"interpolation", linear ? "linear" : "log-log"});
  // Required by asce7_22_recorded_zero_period; the g is appended because that function accepts the
  // value in g alone.
  basis.record.push_back({"pga", exact_text(made.spectrum.zero_period) + "g"});
  const UsgsDesignBasis& site = read.spectra.basis;
  if (!site.site_class.empty()) basis.record.push_back({"site-class", site.site_class});
  if (!site.risk_category.empty()) basis.record.push_back({"risk-category", site.risk_category});
  for (const auto& [name, value] : {std::pair{"latitude", site.latitude}, std::pair{"longitude", site.longitude},
                                    std::pair{"sds", site.sds}, std::pair{"sd1", site.sd1}, std::pair{"sms", site.sms},
                                    std::pair{"sm1", site.sm1}, std::pair{"pgam", site.pgam}, std::pair{"tl", site.tl}}) {
    // Tests whether the answer gave the value, not whether it is nonzero, so a latitude of 0 is
    // still recorded.
    if (value) basis.record.push_back({name, exact_text(*value)});
  }
  // True when the MCER spectrum was asked for but the answer holds none. The title then says that
  // it is 1.5 times the design spectrum, so it is not mistaken for one the service supplied.
  const bool derived = a.mce && !a.mcer;
  basis.title = std::string("ASCE 7-22 multi-period ") + (a.mce ? "MCER" : "design") +
                (derived ? " (1.5 x design)" : "") +
                (site.site_class.empty() ? std::string() : ", site class " + site.site_class) +
                (site.risk_category.empty() ? std::string() : ", risk category " + site.risk_category) +
                (site.latitude && site.longitude
                     ? ", " + codes::number_text(*site.latitude) + ", " + codes::number_text(*site.longitude)
                     : std::string());
  return basis;
}

// The file is not in the record: the zero-period value and the design basis are.
void asce7_22_recorded_zero_period(const Texts& p, const DeckUnits& units, RecordedBasis& basis) {
  const std::string* pga = p.find("pga");
  if (pga == nullptr) refuse("pga", "missing from the record of an ASCE/SEI 7-22 deck");
  // The recorded value is in g and the result in the deck's unit. The last argument completes
  // in_g's refusal: "give it in g, as the record of an ASCE/SEI 7-22 deck does".
  basis.zero_period = in_g("pga", *pga, "the record of an ASCE/SEI 7-22 deck") * units.factor(g_unit());
  const bool mce = p.flag("mce");
  basis.zero_period_symbol = mce ? "the MCER ordinate at T = 0" : "the design ordinate at T = 0";
  // These three only lengthen the description; a record that lacks them is still read.
  const std::string* file = p.find("usgs-json");
  const std::string* site_class = p.find("site-class");
  const std::string* risk = p.find("risk-category");
  basis.description = std::string("ASCE/SEI 7-22 multi-period ") + (mce ? "MCER" : "design") + " spectrum of " +
                      (file != nullptr ? *file : std::string("(unnamed)")) +
                      (site_class != nullptr ? ", site class " + *site_class : std::string()) +
                      (risk != nullptr ? ", risk category " + *risk : std::string());
}

// --- The table -------------------------------------------------------------

constexpr std::string_view kTableFiles[] = {"csv"};

// Entries are positional, so a row that sets a late member has to spell out those before it, hence
// the false, nullptr and {}. The two rows with a function for the recorded zero period are those
// whose spectrum lies in a file the record does not hold; the other records carry what their
// builder needs. The order here is the order in which the names are listed to the user.
const TargetCode kCodes[] = {
    {"ec8", "EN 1998-1", kEc8Options, ec8_basis, "damping ratio of the code spectrum (--damping)"},
    {"asce7-16", "ASCE/SEI 7-16", kAsce7_16Options, asce7_16_basis,
     "damping ratio of the code spectrum (ASCE/SEI 7-16 spectra are 5 % damped)"},
    {"asce7-22", "ASCE/SEI 7-22", kAsce7_22Options, asce7_22_basis,
     "damping ratio of the code spectrum (ASCE/SEI 7-22 spectra are 5 % damped; not confirmed)", false,
     asce7_22_recorded_zero_period, kAsce7_22Files, kAsce7_22Absent},
    {"tbec-2018", "TBEC-2018", kTbecOptions, tbec_2018_basis,
     "damping ratio of the code spectrum (TBEC-2018 spectra are 5 % damped; not confirmed)", false, nullptr, {},
     kTbecAbsent},
    {"nz-ts1170.5", "TS 1170.5", kNzOptions, ts1170_5_basis,
     "damping ratio of the code spectrum (TS 1170.5 site spectra are 5 % damped; not confirmed)", false, nullptr,
     kNzFiles, kNzAbsent},
    {"gb50011", "GB 50011", kGbOptions, gb50011_basis, "damping ratio of the curve (--damping)", false, nullptr, {},
     kGbAbsent},
    {"table", "a table", kTableOptions, table_basis, "damping ratio of the code spectrum (--damping)", true,
     table_recorded_zero_period, kTableFiles},
};

}  // namespace

// The span views a static array, so it and the rows stay valid for the whole run.
std::span<const TargetCode> target_codes() { return kCodes; }

// Matches the full name, case included, and returns null when there is none. The row belongs to
// kCodes and is not to be freed.
const TargetCode* find_code(std::string_view name) {
  for (const TargetCode& code : kCodes) {
    if (code.name == name) return &code;
  }
  return nullptr;
}

std::string code_names_text() {
  std::string text;
  for (std::size_t i = 0; i < std::size(kCodes); ++i) {
    // The last name is joined with " or " and the others with commas, so the text ends "gb50011 or
    // table".
    if (i > 0) text += i + 1 == std::size(kCodes) ? " or " : ", ";
    text += kCodes[i].name;
  }
  return text;
}

}  // namespace synthoseis::kit::target
