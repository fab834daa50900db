/*
 * Writes the deck of a design-code target spectrum and reads the design basis back from such a
 * deck. A request is checked against its code's row, then make_target works out units, spectrum,
 * settings and points in that order, and the result feeds both the deck's text and the plain list
 * of points. Input that cannot be used is thrown as a Refusal, which the public functions turn
 * into an error text. The writer (record_text) and the reader (recorded_basis) share one marker
 * and one token form, so a change to either has to be made in both.
 */
#include "kit/target/target_deck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "base/capacities.h"
#include "base/constants.h"
#include "kit/run/library_calls.h"
#include "kit/run/text_fields.h"
#include "kit/target/point_layout.h"
#include "kit/target/target_codes.h"
#include "kit/target/target_values.h"

namespace synthoseis::kit {

using namespace target;

namespace {

using codes::CodeSpectrum;

// The written deck's defaults: the companion's own choices, none of them
// a number of a standard. They follow the example deck: a record of
// 20 s at 0.01 s (2,001 samples) and a target from 0.02 s, where a 0.01 s
// step still carries motion.
constexpr double kShortestPeriod = 0.02;   // s
constexpr double kLongestPeriod = 4.0;     // s, where the code sets no limit
// With kStationary these give the default record: 2 + 10 + 8 = 20 s.
constexpr double kRise = 2.0, kDecay = 8.0;  // s
constexpr double kStationary = 10.0;       // s, where the code names no least duration
// Time steps the default takes from, the largest at most half the shortest
// target period: each divides whole seconds.
constexpr double kTimeSteps[] = {0.01, 0.005, 0.004, 0.0025, 0.002, 0.001, 0.0005};
// The help texts in kDeckOptions repeat these defaults in words, so a change here needs one there
// too.
constexpr std::int32_t kSeed = 12345, kMotions = 3, kIterations = 5, kPeriods = 100, kStates = 3;
constexpr double kThreshold = 0.1;  // %

// record_text writes it and recorded_basis searches for it: with another wording, decks already
// written would no longer give up their basis.
constexpr const char* kBasisMarker = "design basis:";

// --- The deck's options, typed ---------------------------------------------

// The deck's options of a request as values, read once (each text that is
// not a number of its kind, or a whole number out of its range, refused).
struct DeckOptions {
  // An empty optional means the option was not given, which is how deck_settings knows to put in a
  // default. The units do not come from here: deck_units works from the texts of the request.
  std::optional<double> gravity, t_min, t_max, dt, duration, rise, plateau, threshold;
  std::optional<std::int32_t> seed, motions, iterations, periods, states;
  std::optional<std::string> length_unit, title;
};

// A row sets one of the three member pointers, and that choice decides how read_deck_options
// parses the text and where it stores it. The range and its wording matter for whole numbers
// alone.
struct DeckOptionRow {
  std::string_view name;
  std::string_view help;
  std::optional<double> DeckOptions::*real = nullptr;
  std::optional<std::int32_t> DeckOptions::*whole = nullptr;
  std::optional<std::string> DeckOptions::*text = nullptr;
  std::int32_t least = 0, most = 0;  // a whole number's range
  // Opens the refusal's sentence: for a seed of 0, "the random seed is from 1 to 2147483646, not
  // 0".
  std::string_view meaning = {};     // "the random seed is": a whole number out of its range
};

using D = DeckOptions;
// The order of the rows is the order in which target_options and deck_option_names list them. A
// new option needs a row here, a member in DeckOptions, and its default and checks in
// deck_settings.
const DeckOptionRow kDeckOptions[] = {
    {"length-unit", "deck unit of length: m, cm, mm, ft, in (m)", nullptr, nullptr, &D::length_unit},
    {"gravity", "gravitational acceleration in the deck's unit (9.81 m/s2)", &D::gravity},
    {"t-min", "shortest target period [s] (0.02)", &D::t_min},
    {"t-max", "longest target period [s] (the code's limit, else 4)", &D::t_max},
    {"dt", "time step [s] (0.01, finer when --t-min asks for it)", &D::dt},
    {"duration", "record duration [s] (rise + stationary part + 8)", &D::duration},
    {"rise", "envelope rise [s] (2)", &D::rise},
    {"plateau", "stationary part of the envelope [s] (the code's least, else 10)", &D::plateau},
    {"seed", "random seed (12345)", nullptr, &D::seed, nullptr, 1, 2147483646, "the random seed is"},
    {"motions", "motions of Phase 1 (3)", nullptr, &D::motions, nullptr, 1, 1000, "the number of motions is"},
    {"iterations", "iterations per motion (5)", nullptr, &D::iterations, nullptr, 1, 1000,
     "the iterations per motion are"},
    {"periods", "spectrum periods, 11 to 501 (100)", nullptr, &D::periods, nullptr, 11, MAX_SPECT_PTS,
     "the spectrum periods are"},
    {"states", "Phase 2 optimization states, 0 to 5 (3)", nullptr, &D::states, nullptr, 0, 5,
     "the optimization states are"},
    {"threshold", "Phase 2 improvement threshold [%] (0.1)", &D::threshold},
    {"title", "deck title (names the code and its parameters)", nullptr, nullptr, &D::title},
};

// nullptr means the name is no deck option. checked_code refuses on that, while recorded_basis
// uses it to sort a record's tokens into deck options and code parameters; a code option must
// therefore not share a name with a row of this table, or its recorded value would land among the
// deck options.
const DeckOptionRow* find_deck_option(std::string_view name) {
  for (const DeckOptionRow& row : kDeckOptions) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// Goes through the table and not through the given texts, so an unknown name would pass unnoticed
// here; checked_code has to run first, as it does in make_target.
DeckOptions read_deck_options(const NamedTexts& given) {
  DeckOptions options;
  for (const DeckOptionRow& row : kDeckOptions) {
    const std::string name(row.name);
    const std::string* text = Texts(given).find(name);
    if (text == nullptr) continue;
    if (row.real != nullptr) options.*row.real = number(name, *text);
    if (row.text != nullptr) options.*row.text = *text;
    if (row.whole != nullptr) {
      const std::int32_t value = integer(name, *text);
      // Both ends are allowed: 11 spectrum periods pass, 10 are refused.
      if (value < row.least || value > row.most) {
        refuse(name, std::string(row.meaning) + " from " + std::to_string(row.least) + " to " +
                         std::to_string(row.most) + ", not " + std::to_string(value));
      }
      options.*row.whole = value;
    }
  }
  return options;
}

// --- The request as a whole -------------------------------------------------

// The request's code, every parameter one it takes. A deck's record may
// hold what the code keeps of a file it read (`recorded_only`); a request
// may not give it.
const TargetCode& checked_code(const TargetRequest& request, bool from_record) {
  const TargetCode* code = find_code(request.code);
  if (code == nullptr) throw Refusal{"CODE: unknown design code \"" + request.code + "\": " + code_names_text()};
  auto option_of = [](const TargetCode& c, const std::string& name) -> const CodeOption* {
    const auto found = std::find_if(c.options.begin(), c.options.end(), [&name](const CodeOption& o) { return o.name == name; });
    return found == c.options.end() ? nullptr : &*found;
  };
  // The tests run from the most specific answer to the least: the code's own option, an option it
  // refuses with its own reason, an option of another code, and last a name nobody knows. A
  // different order would hide the better explanation behind a general one.
  for (const auto& [name, value] : request.parameters) {
    if (const CodeOption* own = option_of(*code, name)) {
      // A value read from a file must not be overridden by hand, but the same name is legitimate
      // when the deck's own record is being read back.
      if (own->recorded_only && !from_record) {
        refuse(name, "is not given to " + request.code + ": the deck records it from the file the code reads");
      }
      continue;
    }
    for (const AbsentOption& absent : code->absent) {
      if (absent.name == name) refuse(name, std::string(absent.reason));
    }
    for (const TargetCode& other : target_codes()) {
      const CodeOption* theirs = option_of(other, name);
      // Another code's record-only option falls through to "unknown option": it can't be given to
      // that code either, so saying that it belongs elsewhere would mislead.
      if (theirs != nullptr && !theirs->recorded_only) refuse(name, "does not apply to " + request.code);
    }
    refuse(name, "unknown option");
  }
  for (const auto& [name, value] : request.deck_options) {
    if (find_deck_option(name) == nullptr) refuse(name, "unknown option");
    // Numbers for the range would contradict the rows, from which deck_settings takes both ends.
    if (code->rows_give_the_range && (name == "t-min" || name == "t-max")) {
      refuse(name, "a table's period range is that of its rows");
    }
  }
  return *code;
}

// The deck's settings after defaults.
struct Settings {
  double t_min = 0, t_max = 0, dt = 0, duration = 0, rise = 0, plateau = 0, threshold = 0;
  std::int32_t seed = 0, motions = 0, iterations = 0, periods = 0, states = 0;
  std::string title;
};

// Fills in defaults and checks the outcome, given or default alike. The order matters: the time
// step follows from the shortest period, the duration from rise and plateau, and the sample count
// from duration and step. What the program cannot run is refused; what it can run but the code
// does not cover adds a warning.
Settings deck_settings(const DeckOptions& o, const Basis& basis, const std::vector<double>& table_periods,
                       std::vector<std::string>& warnings) {
  Settings s;
  const CodeSpectrum& spectrum = basis.spectrum;
  // The first and last row become the range, so table_periods must hold at least one period and be
  // in ascending order.
  if (basis.table) {
    s.t_min = table_periods.front();
    s.t_max = table_periods.back();
  } else {
    // A spectrum given at points starts where its first point above 0 s
    // lies, so that the deck follows its rise; a formula at 0.02 s.
    const double shortest = spectrum.shortest_given_period >= kShortestTargetPeriod ? spectrum.shortest_given_period
                                                                                     : kShortestPeriod;
    s.t_min = o.t_min.value_or(shortest);
    s.t_max = o.t_max.value_or(spectrum.longest_period > 0 ? spectrum.longest_period : kLongestPeriod);
    // Written as a negated comparison, here and in the checks below, so that a NaN is refused too:
    // it fails every comparison, and a plain "less than" would let it through.
    if (!(s.t_min >= kShortestTargetPeriod)) {
      refuse("t-min", "the program's shortest target period is " + exact_text(kShortestTargetPeriod) + " s");
    }
    // The margin keeps the range from shrinking to almost nothing: with --t-min 0.02, a --t-max of
    // 0.025 is refused.
    if (!(s.t_max > s.t_min + 0.01)) refuse("t-max", "must lie above --t-min = " + exact_text(s.t_min) + " s");
    // This throws, so the warning that follows is left for spectra whose last branch can be
    // carried on past their limit.
    if (spectrum.nothing_beyond_longest_period && s.t_max > spectrum.longest_period) {
      refuse("t-max", exact_text(s.t_max) + " s goes beyond " + codes::number_text(spectrum.longest_period) +
                          " s, the longest period of the " + spectrum.name + " (" + spectrum.longest_period_clause +
                          "): nothing is given beyond it, and the deck invents nothing");
    }
    if (spectrum.longest_period > 0 && s.t_max > spectrum.longest_period) {
      warnings.push_back("--t-max " + exact_text(s.t_max) + " s goes beyond the " +
                         codes::number_text(spectrum.longest_period) + " s up to which " + spectrum.name +
                         " is given (" + spectrum.longest_period_clause + "); its last branch is carried on");
    }
  }
  // Half the shortest period stands in when even the finest listed step is too coarse for it.
  double dt = s.t_min / 2;
  // The steps run from coarse to fine, so the first that fits is the largest. A shortest period of
  // 0.02 s allows 0.01 s and takes it; 0.015 s allows 0.0075 s and takes 0.005 s.
  for (double step : kTimeSteps) {
    if (step <= s.t_min / 2) {
      dt = step;
      break;
    }
  }
  s.dt = o.dt.value_or(dt);
  if (!(s.dt > 0)) refuse("dt", "must be above 0 s");
  // Applies to a given step, since the default is at most half the shortest period by
  // construction. With 0.02 s as shortest period, a step of 0.0125 s is refused because 0.025 s is
  // the shortest period it can carry.
  if (2 * s.dt > s.t_min) {
    refuse("dt", exact_text(s.dt) + " s is too coarse for the shortest target period " + exact_text(s.t_min) +
                     " s: at most " + exact_text(s.t_min / 2) + " s");
  }
  // The motion carries periods from twice its time step and is matched
  // from the shortest target period: the points of a spectrum below both
  // are not followed.
  const double resolved_from = std::max(s.t_min, 2 * s.dt);
  // Only a spectrum given at points has a shortest given period above 0. If its corners lie at
  // 0.01, 0.02 and 0.05 s and --t-min is 0.05, the warning names 0.01 and 0.02 and suggests
  // --t-min 0.01 with --dt 0.005.
  if (spectrum.shortest_given_period > 0 && resolved_from > spectrum.shortest_given_period) {
    std::string below;
    for (double period : spectrum.corner_periods) {
      if (period < resolved_from) below += (below.empty() ? "" : ", ") + exact_text(period);
    }
    warnings.push_back("the deck's shortest target period " + exact_text(s.t_min) + " s (--t-min) and time step " +
                       exact_text(s.dt) + " s (--dt) leave the spectrum's points at " + below +
                       " s unmatched: the motion is matched from " + exact_text(resolved_from) + " s only (--t-min " +
                       exact_text(spectrum.shortest_given_period) + " with --dt " +
                       exact_text(spectrum.shortest_given_period / 2) + " or finer resolves them)");
  }
  // A least duration of 0 stands for a code that names none.
  const double least_stationary = spectrum.min_stationary_duration > 0 ? spectrum.min_stationary_duration : kStationary;
  s.rise = o.rise.value_or(kRise);
  s.plateau = o.plateau.value_or(least_stationary);
  if (!(s.rise > 0)) refuse("rise", "must be above 0 s");
  // A plateau of 0 s is accepted, unlike a rise of 0 s: the envelope then goes straight from rise
  // to decay.
  if (!(s.plateau >= 0)) refuse("plateau", "must be 0 s or more");
  s.duration = o.duration.value_or(s.rise + s.plateau + kDecay);
  if (!(s.duration >= 1)) refuse("duration", "the program's shortest record is 1 s");
  // The default duration leaves 8 s after the stationary part, so it is a given --duration that
  // can fail here.
  if (s.rise + s.plateau > s.duration) {
    refuse("duration", exact_text(s.duration) + " s is shorter than the rise and stationary part, " +
                           exact_text(s.rise + s.plateau) + " s");
  }
  // The extra 1 counts the sample at 0 s: 20 s at 0.01 s makes 2,001. The comparison stays in
  // floating point, so an enormous ratio is refused without first being forced into an integer.
  // The step is already known to be above 0.
  if (s.duration / s.dt + 1 > MAX_ACC_PTS) {
    refuse("dt", "a record of " + exact_text(s.duration) + " s at " + exact_text(s.dt) + " s has more than the " +
                     std::to_string(MAX_ACC_PTS) + " samples the program holds");
  }
  // A warning and no refusal, because the clause yields to site-specific data. The default plateau
  // equals the least duration and does not trigger it.
  if (spectrum.min_stationary_duration > 0 && s.plateau < spectrum.min_stationary_duration) {
    warnings.push_back("--plateau " + exact_text(s.plateau) + " s is shorter than the least stationary duration, " +
                       codes::number_text(spectrum.min_stationary_duration) + " s (" +
                       spectrum.min_stationary_duration_clause + "), which applies when no site-specific data say otherwise");
  }
  // The whole numbers need no check here: read_deck_options has held them to their ranges.
  s.seed = o.seed.value_or(kSeed);
  s.motions = o.motions.value_or(kMotions);
  s.iterations = o.iterations.value_or(kIterations);
  s.periods = o.periods.value_or(kPeriods);
  s.states = o.states.value_or(kStates);
  s.threshold = o.threshold.value_or(kThreshold);
  if (!(s.threshold >= 0.0001)) refuse("threshold", "the program's smallest improvement threshold is 0.0001 %");
  s.title = basis.title;
  if (o.title) {
    // A line break in the title would push every later line of the deck down, and the deck is read
    // by position. The cast to unsigned char keeps bytes of 0x80 and above, which can be negative
    // as plain char, from counting as control characters.
    const bool control = std::any_of(o.title->begin(), o.title->end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F;
    });
    if (o.title->size() > 80 || control) refuse("title", "one line of at most 80 characters, without control characters");
    s.title = *o.title;
  }
  // A given title is at most 80 long by now, so this shortens just a title made by the code's
  // basis: the user cannot be blamed for its length.
  if (s.title.size() > 80) s.title.resize(80);
  return s;
}

// --- The deck ----------------------------------------------------------------

struct Target {
  // Everything the writers need, worked out once. periods and values run in parallel and leave out
  // 0 s, whose value is pga; the values are pseudo-velocities when basis.velocity is set,
  // pseudo-accelerations otherwise.
  const TargetCode* code = nullptr;
  DeckUnits units;
  Basis basis;
  Settings settings;
  std::vector<double> periods, values;  // the deck's points, values as written
  double pga = 0;
  std::vector<std::string> warnings;
};

// Turns a request into a finished Target or throws a Refusal, never a half-filled result.
// target_deck and target_points both start from it, so the deck and the listed points cannot
// differ.
Target make_target(const TargetRequest& request) {
  Target t;
  t.code = &checked_code(request, false);
  const Texts options(request.deck_options);
  // The units come before the basis, which needs them to express its values in the deck's unit.
  t.units = deck_units(options);
  t.basis = t.code->basis(Texts(request.parameters), t.units, request.table_text);
  // Copied first, so the basis's own warnings stand ahead of those deck_settings appends.
  t.warnings = t.basis.warnings;
  // Needed before the settings, which take a table's range from these periods. A basis that sets
  // table must come from a request with a csv parameter, whose text is passed on here.
  if (t.basis.table) t.periods = table_periods(t.basis, *Texts(request.parameters).find("csv"));
  t.settings = deck_settings(read_deck_options(request.deck_options), t.basis, t.periods, t.warnings);
  t.pga = t.basis.factor * t.basis.spectrum.zero_period;
  // Values the deck can hold and the program's logarithms can take: an
  // absurd level gives infinities or values that vanish.
  std::vector<double> probes{0.0, t.settings.t_min, t.settings.t_max};
  // The corners are tested along with 0 s and the two ends of the range, even those that lie
  // outside it.
  probes.insert(probes.end(), t.basis.spectrum.corner_periods.begin(), t.basis.spectrum.corner_periods.end());
  for (double period : probes) {
    const double value = t.basis.factor * codes::spectral_value(t.basis.spectrum, period);
    // isnormal turns away zero, subnormal numbers, infinity and NaN; the lower bound also catches
    // negative values. The refusal names the option that scales the spectrum, as that is the one
    // to correct.
    if (!std::isnormal(value) || value > 1e30 || value < 1e-30) {
      refuse(t.basis.scale_option, "gives a spectral value of " + exact_text(value) + " at " + exact_text(period) +
                                       " s, beyond what a deck can hold");
    }
  }
  // A table keeps its own rows, scaled, instead of being evaluated through the spectrum. Rows at 0
  // s are left out, and table_periods must leave out the same ones: values are matched to periods
  // by index when written.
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

// A flag is written by its bare name, and recorded_basis reads a bare name back as "true". Units
// and gravity are recorded even when they are defaults, so the basis can be rebuilt from this line
// alone. Tokens are split at spaces on reading, so no name or value may contain one.
std::string record_text(const std::string& code, const NamedTexts& record, const DeckUnits& units) {
  std::string text = std::string(kBasisMarker) + " " + code;
  for (const auto& [name, value] : record) text += value == "true" && is_flag(name) ? " " + name : " " + name + "=" + value;
  return text + " length-unit=" + units.length->name + " gravity=" + exact_text(units.gravity);
}

// The numbers of the standard the points come from, grouped by clause:
// "S 1.15, TB 0.2 s, TC 0.6 s, TD 2 s (EN 1998-1:2004 Table 3.2)".
std::string numbers_text(const CodeSpectrum& spectrum) {
  // clause holds the clause of the number before, and its text is written once the clause changes
  // or the list ends. Numbers of one clause must stand next to each other to share a single
  // bracket.
  std::string text, clause;
  for (const codes::CodeNumber& n : spectrum.numbers) {
    // Skipped before the clause is compared, so a left-out number does not break up a group.
    if (n.clause == "given" || n.unit.empty()) continue;
    if (n.clause != clause && !clause.empty()) text += " (" + clause + "); ";
    else if (!clause.empty()) text += ", ";
    text += n.symbol + " " + codes::number_text(n.value) + (n.unit == "s" ? " s" : "");
    clause = n.clause;
  }
  if (!clause.empty()) text += " (" + clause + ")";
  return text;
}

// The deck, group by group in the order the program's reader takes them
// (the title first, then each group after its comment line).
std::string deck_text(const TargetRequest& request, const Target& t) {
  // Formats what make_target settled and decides nothing anew. The comment lines also tell a
  // reader of the deck which option changes each value.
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
  struct Written {
    std::string comment;  // the comment line before the group (none before the title)
    std::string values;   // its lines, each with its line end
  };
  // Slots are addressed by DeckGroup, so the enum's order sets the order in the deck, not the
  // order of the calls below. A new group needs its own call: an unfilled slot would write an
  // empty comment line and no values.
  std::array<Written, kDeckGroups> groups;
  auto group = [&groups](DeckGroup which, std::string comment, std::string values) {
    groups[static_cast<std::size_t>(which)] = {std::move(comment), std::move(values) + "\n"};
  };
  group(DeckGroup::TITLE, "", s.title);
  group(DeckGroup::LENGTH_UNIT,
        "unit of length of every value below (--length-unit); accelerations in " + acc + "; deck written by synthoseis-kit target",
        t.units.length->name);
  group(DeckGroup::PERIOD_RANGE,
        "target period range [s] (" + range_note + "); motion content range and frequency step 0: the program's defaults",
        exact_text(s.t_min) + " " + exact_text(s.t_max) + " 0 0 0");
  group(DeckGroup::ENVELOPE,
        "envelope 2 trapezoidal; rise [s] (--rise), stationary part [s] (--plateau; " + least + "), duration [s] (--duration)",
        "2 " + exact_text(s.rise) + " " + exact_text(s.plateau) + " " + exact_text(s.duration));
  // Written although envelope 2 ignores it, since the deck is read group after group and a missing
  // line would shift the rest.
  group(DeckGroup::ENVELOPE_PARAMETERS, "power, A0, alpha, beta of the compound and exponential envelopes (not used by envelope 2)",
        "2 1 0.5 0.1");
  group(DeckGroup::STEP_AND_PGA,
        "time step [s] (--dt); PGA_TARGET [" + acc + "] = " + spectrum.zero_period_symbol +
            ", the code spectrum's zero-period value",
        exact_text(s.dt) + " " + exact_text(t.pga));
  group(DeckGroup::GRAVITY, "gravitational acceleration [" + acc + "] (--gravity)", exact_text(t.units.gravity));
  // The fixed 1 is the number of damping ratios and must agree with the single ratio written in
  // DAMPING_RATIOS; the last number must equal the count of point lines.
  group(DeckGroup::COUNTS,
        "seed (--seed), damping ratios, iterations per motion (--iterations), motions (--motions), "
        "spectrum periods (--periods), target points",
        std::to_string(s.seed) + " 1 " + std::to_string(s.iterations) + " " + std::to_string(s.motions) + " " +
            std::to_string(s.periods) + " " + std::to_string(t.periods.size()));
  group(DeckGroup::DAMPING_RATIOS, std::string(t.code->damping_comment), exact_text(spectrum.damping));
  group(DeckGroup::PHASE2, "optimization states of Phase 2 (--states), improvement threshold [%] (--threshold)",
        std::to_string(s.states) + " " + exact_text(s.threshold));
  // The same flag picks the unit named above the points, so type, unit and values stay in step.
  group(DeckGroup::TARGET_TYPE, t.basis.velocity ? "target type: 1 pseudo-velocities" : "target type: 0 pseudo-accelerations",
        t.basis.velocity ? "1" : "0");
  const std::string numbers = numbers_text(spectrum);
  // The record comes last on the line because recorded_basis takes everything after the marker as
  // tokens: text behind it would be read as options.
  group(DeckGroup::TARGET_POINTS,
        "period [s], " + std::string(t.basis.velocity ? "pseudo-velocity [" + t.units.velocity() : "pseudo-acceleration [" + acc) +
            "] of the " + spectrum.name + (numbers.empty() ? "" : ": " + numbers) + "; " +
            record_text(request.code, t.basis.record, t.units),
        "");
  // One point a line.
  std::string& points = groups[static_cast<std::size_t>(DeckGroup::TARGET_POINTS)].values;
  // group() has ended the empty text with a line end; left in place, it would put a blank line
  // before the first point.
  points.clear();
  for (std::size_t i = 0; i < t.periods.size(); ++i) points += exact_text(t.periods[i]) + " " + exact_text(t.values[i]) + "\n";
  std::string d;
  for (int g = 0; g < kDeckGroups; ++g) {
    const Written& written = groups[static_cast<std::size_t>(g)];
    if (static_cast<DeckGroup>(g) != DeckGroup::TITLE) d += written.comment + "\n";
    d += written.values;
  }
  return d;
}

}  // namespace

std::vector<std::string> target_code_names() {
  std::vector<std::string> names;
  for (const TargetCode& code : target_codes()) names.emplace_back(code.name);
  return names;
}

// The list is built on the first call and kept, so the returned reference stays valid. It includes
// the record-only options; a name that is no code gets the empty list.
const std::vector<std::string>& code_parameter_names(const std::string& code) {
  static const std::vector<std::string> none;
  static const auto names = [] {
    std::vector<std::pair<std::string, std::vector<std::string>>> all;
    for (const TargetCode& c : target_codes()) {
      std::vector<std::string> own;
      for (const CodeOption& option : c.options) own.emplace_back(option.name);
      all.emplace_back(std::string(c.name), std::move(own));
    }
    return all;
  }();
  for (const auto& [name, own] : names) {
    if (name == code) return own;
  }
  return none;
}

const std::vector<std::string>& deck_option_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const DeckOptionRow& row : kDeckOptions) all.emplace_back(row.name);
    return all;
  }();
  return names;
}

// The first code that has the option decides, so codes sharing an option name must agree on
// whether it is a flag. Deck options and unknown names give false.
bool is_flag(const std::string& name) {
  for (const TargetCode& code : target_codes()) {
    for (const CodeOption& option : code.options) {
      if (option.name == name) return option.flag;
    }
  }
  return false;
}

// Gathers in a first pass and words the help in a second, because the codes that share a wording
// are known only once every code has been seen. Deck options follow at the end with no codes
// named, as they apply whatever the code.
std::vector<TargetOption> target_options() {
  // Each option once, with every code that takes it; codes whose help
  // words it alike share one help: "ec8, table: damping ratio ...;
  // gb50011: damping ratio of the curve ...".
  struct Worded {
    std::string codes, help;
  };
  std::vector<std::pair<TargetOption, std::vector<Worded>>> gathered;
  for (const TargetCode& code : target_codes()) {
    for (const CodeOption& option : code.options) {
      if (option.recorded_only) continue;
      auto known = std::find_if(gathered.begin(), gathered.end(),
                                [&option](const auto& o) { return o.first.name == option.name; });
      if (known == gathered.end()) {
        gathered.push_back({{std::string(option.name), "", "", option.flag}, {}});
        // Found again after the push_back, which may move the vector's elements and leave the old
        // iterator invalid.
        known = gathered.end() - 1;
      }
      known->first.codes += (known->first.codes.empty() ? "" : ", ") + std::string(code.name);
      auto alike = std::find_if(known->second.begin(), known->second.end(),
                                [&option](const Worded& w) { return w.help == option.help; });
      if (alike == known->second.end()) {
        known->second.push_back({std::string(code.name), std::string(option.help)});
      } else {
        alike->codes += ", " + std::string(code.name);
      }
    }
  }
  std::vector<TargetOption> options;
  for (auto& [option, wordings] : gathered) {
    // "ec8, table: damping ratio ...", "ec8 --vertical: national avg/ag ...".
    for (const Worded& w : wordings) {
      option.help += (option.help.empty() ? "" : "; ") + w.codes + (w.help.starts_with("--") ? " " : ": ") + w.help;
    }
    options.push_back(std::move(option));
  }
  for (const DeckOptionRow& row : kDeckOptions) options.push_back({std::string(row.name), std::string(row.help), "", false});
  return options;
}

// An unknown code gives an empty list, the same as a code that reads no file.
std::vector<std::string> code_file_options(const std::string& code) {
  std::vector<std::string> names;
  if (const TargetCode* found = find_code(code)) {
    for (std::string_view name : found->file_options) names.emplace_back(name);
  }
  return names;
}

std::string target_codes_description() {
  std::string text;
  const auto codes = target_codes();
  for (std::size_t i = 0; i < codes.size(); ++i) text += (i > 0 ? ", " : "") + std::string(codes[i].standard);
  return text;
}

// When make_target refuses, error is set and the text, warnings and summary stay empty.
TargetDeck target_deck(const TargetRequest& request) {
  TargetDeck deck;
  try {
    const Target t = make_target(request);
    deck.text = deck_text(request, t);
    deck.warnings = t.warnings;
    // For people: ten significant digits, without the last-bit noise of a
    // product such as 0.4 x 9.81 (the deck holds the value exactly).
    deck.summary = t.settings.title + "; " + std::to_string(t.periods.size()) + " target points from " +
                   exact_text(t.settings.t_min) + " to " + exact_text(t.settings.t_max) + " s; PGA_TARGET " +
                   formatted("%.10g", t.pga) + " " + t.units.acceleration();
  } catch (const Refusal& refusal) {
    deck.error = refusal.reason;
  }
  return deck;
}

// The list starts with the zero-period value at 0 s, which the deck holds apart from its points as
// PGA_TARGET.
TargetPoints target_points(const TargetRequest& request) {
  TargetPoints points;
  try {
    const Target t = make_target(request);
    points.acceleration_unit = t.units.acceleration();
    points.warnings = t.warnings;
    points.periods.push_back(0.0);
    points.values.push_back(t.pga);
    // These periods lie above 0 s, so the division is sound. A pseudo-velocity of 0.5 m/s at 2 s
    // becomes 2 pi x 0.5 / 2 = 1.571 m/s2.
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

// Points from a refused request give the header line alone.
std::string target_points_csv(const TargetPoints& points) {
  std::string csv = "period [s],pseudo-acceleration [" + points.acceleration_unit + "]\n";
  for (std::size_t i = 0; i < points.periods.size(); ++i) {
    csv += exact_text(points.periods[i]) + "," + exact_text(points.values[i]) + "\n";
  }
  return csv;
}

// The first line with the marker decides, whether it gives a basis or a refusal. No marker returns
// nullopt and leaves problem untouched, so a caller can tell a deck without a record from one
// whose record cannot be used.
std::optional<RecordedBasis> recorded_basis(std::string_view deck_text, std::string* problem) {
  std::size_t start = deck_text.find('\n');
  for (int line = 2; start != std::string_view::npos && start < deck_text.size(); ++line) {
    ++start;
    std::size_t end = deck_text.find('\n', start);
    // The last line may lack a line end.
    if (end == std::string_view::npos) end = deck_text.size();
    std::string_view text = deck_text.substr(start, end - start);
    start = end;
    const std::size_t marker = text.find(kBasisMarker);
    if (marker == std::string_view::npos) continue;

    std::string record(text.substr(marker + std::string_view(kBasisMarker).size()));
    // A deck saved with CR LF line ends would otherwise carry the CR into the last value, normally
    // the gravity.
    if (!record.empty() && record.back() == '\r') record.pop_back();
    TargetRequest request;
    // Splits at runs of spaces. From " ec8 length-unit=m gravity=9.81" the first token becomes the
    // code, and the other two go to the deck options as name and value.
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
          // The split is at the first equals sign, so a value may contain further ones. Without
          // any, substr takes the whole token as the name.
          std::string name = token.substr(0, equals);
          std::string value = equals == std::string::npos ? "true" : token.substr(equals + 1);
          (find_deck_option(name) != nullptr ? request.deck_options : request.parameters)
              .push_back({std::move(name), std::move(value)});
        }
      }
      i = j;
    }
    try {
      const TargetCode& code = checked_code(request, true);
      const DeckUnits units = deck_units(Texts(request.deck_options));
      RecordedBasis basis;
      basis.code = request.code;
      basis.parameters = request.parameters;
      basis.acceleration_unit = units.acceleration();
      basis.line = line;
      // Such a code fills in the basis itself from the recorded options, as its spectrum's rows
      // are not in the record.
      if (code.recorded_zero_period != nullptr) {
        code.recorded_zero_period(Texts(request.parameters), units, basis);
      } else {
        // No table text is at hand when only the deck is read, so a code that needs one has to
        // supply recorded_zero_period.
        const Basis made = code.basis(Texts(request.parameters), units, "");
        // The same product as pga in make_target, so it can be compared with the PGA_TARGET of the
        // deck.
        basis.zero_period = made.factor * made.spectrum.zero_period;
        basis.zero_period_symbol = made.spectrum.zero_period_symbol;
        basis.description = made.title;
      }
      return basis;
    } catch (const Refusal& refusal) {
      // The caller may pass nullptr when the reason is of no interest.
      if (problem != nullptr) *problem = "deck line " + std::to_string(line) + ": " + refusal.reason;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace synthoseis::kit
