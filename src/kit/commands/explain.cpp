/*
 * Puts a deck into words without generating its motion. explain_deck has prepare_deck read and
 * complete the deck, and returns early with a failure text when the deck is unreadable or makes
 * the program stop. Otherwise it sets the values as read beside the values the program uses, row
 * by row from value_table, then adds derived values and the estimated cost. The checks that follow
 * collect their findings through add_warning, and the verdict is settled at the end from whether
 * that list is empty. Line numbers come from the layout of the same read.
 */
#include "kit/commands/explain.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "base/capacities.h"
#include "kit/commands/basis_checks.h"
#include "kit/files/export.h"
#include "kit/files/run_notices.h"
#include "kit/run/library_calls.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit {

namespace {

// Formats to significant digits, not decimals: at the default of 4, 0.123456 becomes 0.1235 and
// 123456 becomes 1.235e+05.
std::string rounded(double value, int digits = 4) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

// One value of the deck: where it stands, what it means and its unit.
struct ValueInfo {
  // Must be spelled as in the deck's own item lists: group_of finds the deck line by this name,
  // and default_note and used_by_envelope choose their notes by it.
  const char* name;
  // A string and not a literal, because the unit of the accelerations is put together from the
  // deck's length unit.
  std::string unit;
  const char* meaning;
  // Takes the DeckValues as an argument, so the same row can read the value as written and the
  // value after the program completed it.
  std::function<double(const DeckValues&)> get;
  bool integer = false;
};

std::vector<ValueInfo> value_table(const std::string& length) {
  const std::string acc = length.empty() ? "length unit/s2" : length + "/s2";
  auto real = [](double DeckValues::*field) { return [field](const DeckValues& d) { return d.*field; }; };
  // A 32-bit integer fits a double exactly, so integers share the accessor type of the reals and
  // can still be compared with == without rounding.
  auto integer = [](std::int32_t DeckValues::*field) {
    return [field](const DeckValues& d) { return static_cast<double>(d.*field); };
  };
  return {
      {"T_TARGET_MIN", "s", "shortest period of every response spectrum of the run", real(&DeckValues::T_TARGET_MIN), false},
      {"T_TARGET_MAX", "s", "longest period of every response spectrum of the run", real(&DeckValues::T_TARGET_MAX), false},
      {"T_CONT_MIN", "s", "shortest period of the motion's frequency content", real(&DeckValues::T_CONT_MIN), false},
      {"T_CONT_MAX", "s", "longest period of the motion's frequency content", real(&DeckValues::T_CONT_MAX), false},
      {"REL_FREQ_INC", "-", "relative step of the synthesis frequencies (each adds this fraction of the last)", real(&DeckValues::REL_FREQ_INC), false},
      {"ENV_TYPE", "-", "intensity envelope: 1 none, 2 trapezoidal, 3 exponential, 4 compound", integer(&DeckValues::ENV_TYPE), true},
      {"ENV_RISE_TIME", "s", "rise time of the trapezoidal and compound envelopes", real(&DeckValues::ENV_RISE_TIME), false},
      {"ENV_PLATEAU_TIME", "s", "plateau duration of the trapezoidal and compound envelopes", real(&DeckValues::ENV_PLATEAU_TIME), false},
      {"DURATION_SIGNAL", "s", "duration of the generated motion", real(&DeckValues::DURATION_SIGNAL), false},
      {"PARAM_POWER_RISE", "-", "power of the rise of the compound envelope", real(&DeckValues::PARAM_POWER_RISE), false},
      {"PARAM_A0_EXP", "-", "amplitude factor of the exponential envelope", real(&DeckValues::PARAM_A0_EXP), false},
      {"PARAM_ALPHA_EXP", "-", "rise exponent of the exponential envelope; decay parameter of the compound one", real(&DeckValues::PARAM_ALPHA_EXP), false},
      {"PARAM_BETA_EXP", "-", "decay exponent of the exponential envelope", real(&DeckValues::PARAM_BETA_EXP), false},
      {"DT_SIGNAL", "s", "time step of the motion", real(&DeckValues::DT_SIGNAL), false},
      {"PGA_TARGET", acc, "peak ground acceleration the motions are scaled to (a length per s2, not g)", real(&DeckValues::PGA_TARGET), false},
      {"GRAV_ACCEL", acc, "gravitational acceleration, for the Arias intensity", real(&DeckValues::GRAV_ACCEL), false},
      {"RANDOM_SEED", "-", "seed of the random phases of the first motion", integer(&DeckValues::RANDOM_SEED), true},
      {"N_DAMP_RATIOS", "-", "number of damping ratios (at most 5)", integer(&DeckValues::N_DAMP_RATIOS), true},
      {"N_ITER_MATCH", "-", "spectrum-matching iterations per motion in Phase 1", integer(&DeckValues::N_ITER_MATCH), true},
      {"N_MOTIONS", "-", "motions generated in Phase 1 (the best one is kept)", integer(&DeckValues::N_MOTIONS), true},
      {"N_PERIODS_SPECT", "-", "periods of every response spectrum (11 to 501)", integer(&DeckValues::N_PERIODS_SPECT), true},
      {"N_PTS_TARGET_SPECT", "-", "target points read after the last comment line", integer(&DeckValues::N_PTS_TARGET_SPECT), true},
      {"MAX_STATES", "-", "Phase 2 optimization states of decreasing wavelet strength (0 skips Phase 2)", integer(&DeckValues::MAX_STATES), true},
      {"TD_IMPROVE_THRESHOLD", "%", "Phase 2 moves to the next state when a sweep improves the fit by less than this", real(&DeckValues::TD_IMPROVE_THRESHOLD), false},
      {"ICODE_TARGET_TYPE", "-", "target values: 0 spectral accelerations, 1 pseudo-velocities", integer(&DeckValues::ICODE_TARGET_TYPE), true},
  };
}

// Which envelope types use a value, for the note on unused ones.
bool used_by_envelope(const std::string& name, int type) {
  // Envelope type 1 matches none of these tests, so with it all five envelope shape values are
  // reported as not used.
  if (name == "ENV_RISE_TIME" || name == "ENV_PLATEAU_TIME") return type == 2 || type == 4;
  if (name == "PARAM_POWER_RISE") return type == 4;
  if (name == "PARAM_A0_EXP" || name == "PARAM_BETA_EXP") return type == 3;
  if (name == "PARAM_ALPHA_EXP") return type == 3 || type == 4;
  // A name that is not a shape value of an envelope counts as used, which keeps the "not used"
  // note off the other rows.
  return true;
}

// Called only for a value that differs between raw and final, so the last line can say it was
// changed without testing it. Order matters for TD_IMPROVE_THRESHOLD: 0 has to meet the "0 or
// less" test first, as it is also below 0.0001, while 0.00005 passes that test and is reported as
// raised.
std::string default_note(const std::string& name, const DeckValues& raw, const DeckValues& final) {
  if (name == "T_CONT_MIN" && raw.T_CONT_MIN <= 0) return "0 or less: takes T_TARGET_MIN";
  if (name == "T_CONT_MAX" && raw.T_CONT_MAX <= 0) return "0 or less: takes T_TARGET_MAX";
  if (name == "REL_FREQ_INC" && raw.REL_FREQ_INC <= 0) return "0 or less: default 0.5 x T_TARGET_MIN";
  if (name == "DT_SIGNAL" && raw.DT_SIGNAL <= 0) return "0 or less: default DURATION_SIGNAL / 10000";
  if (name == "TD_IMPROVE_THRESHOLD" && raw.TD_IMPROVE_THRESHOLD <= 0) return "0 or less: default 0.05";
  if (name == "TD_IMPROVE_THRESHOLD" && raw.TD_IMPROVE_THRESHOLD < 0.0001) return "raised to the smallest threshold, 0.0001";
  if (name == "MAX_STATES" && raw.MAX_STATES != final.MAX_STATES) return "clamped to 0..5";
  if (name == "N_ITER_MATCH" && raw.N_ITER_MATCH < 1) return "at least 1";
  if (name == "T_TARGET_MIN" || name == "T_TARGET_MAX") return "narrowed to the target points";
  if (name == "ENV_RISE_TIME" || name == "ENV_PLATEAU_TIME") return "set by the program for this envelope";
  return "changed by the program";
}

// The deck value a stop message is about.
const char* value_of_stop(const std::string& message) {
  // The left side is a piece of the stop message, the right side the deck value it concerns. Some
  // of those values, such as PERIOD_TARG_USER, have no row in value_table; their deck line is
  // looked up through group_of.
  static const std::pair<const char*, const char*> kStops[] = {
      {"MAX_DAMP_VALS", "N_DAMP_RATIOS"},
      {"MAX_USER_TARG_PTS", "N_PTS_TARGET_SPECT"},
      {"NUMBER OF PERIODS FOR RESPONSE SPECTRUM", "N_PERIODS_SPECT"},
      {"N_PTS_TARGET_SPECT MUST BE", "N_PTS_TARGET_SPECT"},
      {"DURATION SIGNAL MUST BE", "DURATION_SIGNAL"},
      {"INVALID ENVELOPE FUNCTION TYPE", "ENV_TYPE"},
      {"PARAM_ALPHA_EXP MUST BE > PARAM_BETA_EXP", "PARAM_ALPHA_EXP"},
      {"PARAM_BETA_EXP MUST BE > 0", "PARAM_BETA_EXP"},
      {"DURATION_SIGNAL TOO SHORT", "DURATION_SIGNAL"},
      {"INVALID PERIOD IN TARGET SPECTRUM", "PERIOD_TARG_USER"},
      {"TARGET SPECTRUM PERIODS MUST BE", "PERIOD_TARG_USER"},
      {"INVALID TARGET SPECTRUM TYPE", "ICODE_TARGET_TYPE"},
      {"MAX_ACC_PTS", "DT_SIGNAL"},
      {"MAX_SPECT_PTS", "N_PERIODS_SPECT"},
      {"MAX_DENSE_TARG_PTS", "PERIOD_TARG_USER"},
      {"LOGSPACE", "T_TARGET_MIN"},
      {"PRIMARY DAMPING", "DAMP_RATIOS"},
  };
  // The first piece found in the message wins, so a more specific piece has to stand before a more
  // general one. With no match the result is null, and the stop is then reported without a deck
  // line.
  for (const auto& [part, name] : kStops) {
    if (message.find(part) != std::string::npos) return name;
  }
  return nullptr;
}

// The value reads in the explainer's words.
std::string group_words(DeckGroup group) {
  // Without a default branch a compiler can point out a DeckGroup that was added and has no words
  // here.
  switch (group) {
    case DeckGroup::PERIOD_RANGE: return "the period range and frequency step";
    case DeckGroup::ENVELOPE: return "the envelope type, rise, plateau and duration";
    case DeckGroup::ENVELOPE_PARAMETERS: return "the envelope parameters";
    case DeckGroup::STEP_AND_PGA: return "the time step and target PGA";
    case DeckGroup::GRAVITY: return "the gravitational acceleration";
    case DeckGroup::COUNTS: return "the seed and counts";
    case DeckGroup::DAMPING_RATIOS: return "the damping ratios";
    case DeckGroup::PHASE2: return "the optimization states and threshold";
    case DeckGroup::TARGET_TYPE: return "the target type";
    case DeckGroup::TARGET_POINTS: return "the target points";
    case DeckGroup::TITLE: return "the title";
    case DeckGroup::LENGTH_UNIT: return "the length unit";
  }
  return "";
}

// The value reads that may run short, in the order the deck holds them: a
// read of one value or more that went on past its own line.
constexpr DeckGroup kValueReads[] = {DeckGroup::PERIOD_RANGE,  DeckGroup::ENVELOPE, DeckGroup::ENVELOPE_PARAMETERS,
                                     DeckGroup::STEP_AND_PGA,  DeckGroup::GRAVITY,  DeckGroup::COUNTS,
                                     DeckGroup::DAMPING_RATIOS, DeckGroup::PHASE2,  DeckGroup::TARGET_TYPE};

// The group a value of the deck is read in.
DeckGroup group_of(std::string_view name) {
  // Relies on the groups being numbered without gaps from 0 to kDeckGroups - 1.
  for (int g = 0; g < kDeckGroups; ++g) {
    const auto group = static_cast<DeckGroup>(g);
    for (std::string_view item : deck_group_items(group)) {
      if (item == name) return group;
    }
  }
  // A name that no group lists falls back to the title, so the result can still be used as an
  // index into the layout.
  return DeckGroup::TITLE;
}

// A value read that went on to the line after its own: the comment line
// there was taken as values.
std::string short_read_note(const DeckLayout& layout, DeckGroup group, const std::vector<std::string>& lines) {
  const DeckLineSpan span = layout[group];
  std::string note = "the values of " + group_words(group) + " (deck line " +
                     std::to_string(span.first_line) + ") ran short: the read went on to line " +
                     std::to_string(span.last_line);
  // Deck lines count from 1 and the vector from 0. When the read ended outside the text there is
  // nothing to quote, and the note gives the number alone.
  if (span.last_line >= 1 && span.last_line <= static_cast<std::int64_t>(lines.size())) {
    note += " \"" + trimmed(lines[static_cast<std::size_t>(span.last_line - 1)]) + "\"";
  }
  return note + ", meant as a comment line, and every later line is read one place late";
}

// Values written on the given lines, as the free-format rules count them
// (a repeat count r*v stands for r values; a slash ends the read).
std::size_t values_on_lines(const std::vector<std::string>& lines, std::int64_t first, std::int64_t last) {
  std::size_t count = 0;
  // first counts from 1, and a last beyond the text is cut to the lines there are.
  for (std::int64_t n = first; n <= last && n <= static_cast<std::int64_t>(lines.size()); ++n) {
    std::string line = lines[static_cast<std::size_t>(n - 1)];
    const auto slash = line.find('/');
    if (slash != std::string::npos) line.erase(slash);
    for (char& c : line) {
      // Commas and tabs separate values just as blanks do, so they become blanks before the line
      // is split into fields.
      if (c == ',' || c == '\t') c = ' ';
    }
    for (std::string_view field : fields(line)) {
      const std::string token(field);
      const auto star = token.find('*');
      // atol stops at the star, so "3*0.5" counts as 3 values. A repeat count that reads as 0 or
      // less still counts as one.
      count += star == std::string::npos ? 1 : static_cast<std::size_t>(std::max(1L, std::atol(token.c_str())));
    }
  }
  return count;
}

}  // namespace

Explanation explain_deck(std::string_view deck_text) {
  Explanation result;
  const PreparedDeck prepared = prepare_deck(deck_text);
  std::vector<std::string> lines;
  // Split once and kept for quoting: deck line n is lines[n - 1] throughout.
  for (std::string_view line : split_lines(deck_text)) lines.emplace_back(line);
  // Where the program's reader found each group, from the same read.
  const DeckLayout& layout = prepared.layout;
  if (prepared.status == PreparedDeck::Status::unreadable) {
    result.verdict = Explanation::Verdict::unusable;
    result.failure = "the program cannot read the deck: " + prepared.message;
    // Only the first group that ran on is named. It shifts every later read by a line, so later
    // overruns may be mere consequences, and kValueReads is in deck order so that the first found
    // is the earliest.
    for (DeckGroup group : kValueReads) {
      if (layout[group].last_line > layout[group].first_line) {
        result.failure += "\n  probable cause: " + short_read_note(layout, group, lines);
        break;
      }
    }
    return result;
  }
  const std::vector<ValueInfo> table = value_table(export_unit(prepared.deck).length);
  auto line_of = [&](const std::string& name) -> std::int64_t { return layout[group_of(name)].first_line; };
  // Gives the line trimmed and in quotes, or nothing for a number outside the text, so it can be
  // put into a message without a test beforehand.
  auto line_text = [&](std::int64_t n) -> std::string {
    if (n < 1 || n > static_cast<std::int64_t>(lines.size())) return "";
    std::string quoted(1, '"');
    quoted.append(trimmed(lines[static_cast<std::size_t>(n - 1)])).push_back('"');
    return quoted;
  };

  if (prepared.status == PreparedDeck::Status::stopped) {
    result.verdict = Explanation::Verdict::unusable;
    std::string text = "the program stops: STOP " + prepared.message;
    if (const char* name = value_of_stop(prepared.message)) {
      const std::int64_t line = line_of(name);
      // The place is added only when the layout has a line for the value; otherwise the stop
      // message stands alone.
      if (line > 0) text += " (" + std::string(name) + ", deck line " + std::to_string(line) + ": " + line_text(line) + ")";
    }
    // The last character of error_lines is left off. The test for empty text has to come first,
    // since size() - 1 would wrap around on an empty string.
    if (!prepared.error_lines.empty()) text += "\n  its report ends with:" + prepared.error_lines.substr(0, prepared.error_lines.size() - 1);
    result.failure = text;
    return result;
  }

  // raw holds the values as the deck gives them, and deck the same values after the program's
  // defaults and limits. The notes and several warnings below rest on comparing the two.
  const DeckValues& raw = layout.as_read;
  const DeckValues& deck = prepared.deck;
  std::string& out = result.text;
  auto add_warning = [&result](std::string warning) { result.warnings.push_back(std::move(warning)); };

  out += "Title:        " + trimmed(deck.TITLE) + "\n";
  const std::string unit = export_unit(deck).length;
  out += "Length unit:  " + (unit.empty() ? std::string("(none: unit labels are blank)") : unit) + "\n\n";
  out += "Values as read (deck line, name, value, unit, meaning; what the program makes of it):\n";
  char row[512];
  for (const ValueInfo& info : table) {
    const double given = info.get(raw), used = info.get(deck);
    std::snprintf(row, sizeof row, "  line %-4lld %-21s %-14s %-8s %s\n", static_cast<long long>(line_of(info.name)),
                  info.name, exact_number_text(given).c_str(), info.unit.c_str(), info.meaning);
    out += row;
    // NaN is not equal to itself, so without the second test a value written as NaN and left alone
    // would be shown as changed.
    const bool same = given == used || (std::isnan(given) && std::isnan(used));
    if (!same) {
      out += "            -> " + exact_number_text(used) + " (" + default_note(info.name, raw, deck) + ")\n";
    }
    // Completions the run makes later, when it lays out the envelope.
    const bool trapezoid_or_compound = deck.ENV_TYPE == 2 || deck.ENV_TYPE == 4;
    // Prepared values do not show this completion yet, so it is worked out here: with a duration
    // of 20 s and a rise time of 0 the row adds 5. The negated test takes in NaN too.
    if (trapezoid_or_compound && std::string(info.name) == "ENV_RISE_TIME" && !(given > 0)) {
      out += "            -> " + exact_number_text(0.25 * deck.DURATION_SIGNAL) +
             " (0 or less: a quarter of the duration, and the plateau becomes 0)\n";
    }
    // Shown for the compound envelope only: a power of 0.5 is noted as becoming 1, while 1 itself
    // gets no note.
    if (deck.ENV_TYPE == 4 && std::string(info.name) == "PARAM_POWER_RISE" && given < 1) {
      out += "            -> 1 (a power below 1 becomes 1)\n";
    }
    // Tied to same, so a value the program changed keeps its change note and is not also called
    // unused.
    if (!used_by_envelope(info.name, deck.ENV_TYPE) && same) {
      out += "            -> not used by envelope type " + std::to_string(deck.ENV_TYPE) + "\n";
    }
  }
  out += "  line " + std::to_string(layout[DeckGroup::DAMPING_RATIOS].first_line) + "   DAMP_RATIOS           ";
  for (std::int32_t i = 0; i < deck.N_DAMP_RATIOS; ++i) out += exact_number_text(raw.DAMP_RATIOS[i]) + " ";
  out += "  fractions of critical damping; the first is the primary ratio the run matches\n";
  const DeckLineSpan points = layout[DeckGroup::TARGET_POINTS];
  out += "  lines " + std::to_string(points.first_line) + "-" + std::to_string(points.last_line) +
         " target points: " + std::to_string(deck.N_PTS_TARGET_SPECT) + " pairs (period [s], " +
         (deck.ICODE_TARGET_TYPE == 1 ? "pseudo-velocity" : "spectral acceleration") + ")\n\n";

  // What the run costs, in oscillator sub-steps and synthesis terms (about
  // a nanosecond each on today's machines).
  const RunCostEstimate cost = estimated_run_cost(deck);
  out += "Derived values:\n";
  out += "  N_PTS_SIGNAL          " + std::to_string(deck.N_PTS_SIGNAL) + " samples (DURATION_SIGNAL / DT_SIGNAL + 1)\n";
  out += "  spectrum periods      " + std::to_string(deck.N_PERIODS_SPECT) + " from " + exact_number_text(deck.T_TARGET_MIN) +
         " s to " + exact_number_text(deck.T_TARGET_MAX) + " s (the range actually used)\n";
  // The working target can hold more points than the deck, because a short list of user points is
  // densified; above kMostPointsDensified points it is described as the user points themselves.
  out += "  working target        " + std::to_string(prepared.target_periods.size()) + " points" +
         (deck.N_PTS_TARGET_SPECT <= kMostPointsDensified ? " (the user points densified along their segments)" : " (the user points)") + "\n";
  out += "  content frequencies   " + rounded(deck.OMEGA_CONT_MIN) + " to " + rounded(deck.OMEGA_CONT_MAX) + " rad/s\n";
  out += "  cost                  about " + rounded(cost.total, 3) + " oscillator sub-steps and synthesis terms (" +
         rounded(cost.oscillators, 3) + " oscillators of up to " + rounded(cost.substeps_per_oscillator, 3) +
         " sub-steps each)\n";

  // Pitfalls the report does not show.
  for (DeckGroup group : kValueReads) {
    // The deck could be read here in spite of the overrun, so every group that ran on gets its own
    // warning, unlike the single probable cause given for an unreadable deck.
    if (layout[group].last_line > layout[group].first_line) add_warning(short_read_note(layout, group, lines));
  }
  if (points.last_line > 0) {
    const DeckLineSpan span = points;
    const std::size_t written = values_on_lines(lines, span.first_line, span.last_line);
    // Each point is a pair, so 10 points need 20 values. If 22 are counted on the lines of the
    // block, the warning reports 2 that are never read.
    const std::size_t needed = 2 * static_cast<std::size_t>(deck.N_PTS_TARGET_SPECT);
    if (written > needed) {
      add_warning("line " + std::to_string(span.last_line) + " holds " + std::to_string(written - needed) +
                  " value(s) after the last of the " + std::to_string(deck.N_PTS_TARGET_SPECT) +
                  " target points; they are never read");
    }
    // Lines count from 1, so 0 in first_unread means that none has been found. Blank lines at the
    // end of a deck are passed over and raise no warning.
    std::int64_t first_unread = 0, unread = 0;
    for (std::int64_t n = span.last_line + 1; n <= static_cast<std::int64_t>(lines.size()); ++n) {
      if (trimmed(lines[static_cast<std::size_t>(n - 1)]).empty()) continue;
      if (first_unread == 0) first_unread = n;
      ++unread;
    }
    if (unread > 0) {
      add_warning(std::to_string(unread) + " line(s) after the last of the " + std::to_string(deck.N_PTS_TARGET_SPECT) +
                  " target points are never read, from line " + std::to_string(first_unread) + " " +
                  line_text(first_unread) + "; is N_PTS_TARGET_SPECT too small?");
    }
  }
  // The message puts the target and the PGA in the deck's unit, so it needs a unit to name and is
  // left out when that is blank.
  if (!unit.empty() && pga_looks_in_g(prepared)) {
    const double sa0 = prepared.target_sa.front();
    // Reads the written number as a multiple of g: 0.3 with a gravity of 9.81 m/s2 gives the
    // suggestion 2.943 m/s2.
    const double in_unit = deck.PGA_TARGET * deck.GRAV_ACCEL;
    {
      add_warning("PGA_TARGET = " + exact_number_text(deck.PGA_TARGET) + " " + unit + "/s2 looks written in g: the target " +
                  "spectrum starts at " + rounded(sa0) + " " + unit + "/s2 at its shortest period; in " + unit +
                  "/s2 it would probably be " + rounded(in_unit, 6));
    }
  }
  for (std::string& warning : basis_warnings(deck_text, prepared)) add_warning(std::move(warning));
  // Sampling at a step dt carries no period shorter than 2 dt. A step of 0.01 s reaches down to
  // 0.02 s, so a shortest target period of 0.015 s brings the warning and the advice of at most
  // 0.0075 s.
  if (2 * deck.DT_SIGNAL > deck.T_TARGET_MIN) {
    add_warning("DT_SIGNAL = " + exact_number_text(deck.DT_SIGNAL) + " s is too coarse for the shortest target period " +
                exact_number_text(deck.T_TARGET_MIN) + " s: a record sampled at this step carries no motion at periods below " +
                exact_number_text(2 * deck.DT_SIGNAL) + " s; use a step of at most " + exact_number_text(deck.T_TARGET_MIN / 2) + " s");
  }
  // Warns only when the range shrank at one end or the other; the row notes above show each
  // changed end, and this line gives both ranges together.
  if (deck.T_TARGET_MIN > raw.T_TARGET_MIN || deck.T_TARGET_MAX < raw.T_TARGET_MAX) {
    add_warning("the target range " + exact_number_text(raw.T_TARGET_MIN) + " to " + exact_number_text(raw.T_TARGET_MAX) +
                " s is narrowed to the target points given: spectra span " + exact_number_text(deck.T_TARGET_MIN) + " to " +
                exact_number_text(deck.T_TARGET_MAX) + " s");
  }
  // Both seed checks look at raw, the seed as the deck gives it, since that is the number the user
  // has to change.
  if (raw.RANDOM_SEED == 0) {
    add_warning("RANDOM_SEED = 0 is replaced by the program with " + std::to_string(kZeroSeedReplacement));
  }
  if (raw.RANDOM_SEED == kStuckSeed) {
    add_warning("RANDOM_SEED = " + std::to_string(kStuckSeed) +
                " leaves the random generator stuck: every phase is the same value");
  }
  for (const std::string& name : non_finite_deck_values(raw)) {
    // An array element is named with its index in brackets, counted from 1: "DAMP_RATIOS(2)" gives
    // the base DAMP_RATIOS and index 1. Without a bracket find returns npos, and substr then keeps
    // the whole name.
    const std::size_t open = name.find('(');
    const std::string base = name.substr(0, open);
    const auto index = open == std::string::npos ? 0 : static_cast<std::size_t>(std::stoi(name.substr(open + 1)) - 1);
    double given = 0;
    if (base == "DAMP_RATIOS") {
      given = raw.DAMP_RATIOS[index];
    } else if (base == "PERIOD_TARG_USER") {
      given = raw.PERIOD_TARG_USER[index];
    } else if (base == "VALUE_TARG_USER") {
      given = raw.VALUE_TARG_USER[index];
    } else {
      // A single value is looked up by name in the same table that printed the rows, so both
      // places read it through the same accessor.
      for (const ValueInfo& info : table) {
        if (base == info.name) given = info.get(raw);
      }
    }
    // The layout gives the target points one span for the whole block, so their message names the
    // element and no deck line.
    if (base == "PERIOD_TARG_USER" || base == "VALUE_TARG_USER") {
      add_warning(name + " of the target points is written as " + exact_number_text(given));
    } else {
      add_warning(name + " on deck line " + std::to_string(line_of(base)) + " is written as " +
                  exact_number_text(given) + "; the program accepts it and its results are not numbers");
    }
  }
  // A run past an hour at a nanosecond a unit: a time step far larger than
  // the duration leaves a one-sample record whose spectrum still takes
  // billions of oscillator sub-steps.
  if (!(cost.total <= 3.6e12)) {
    // The limit of 3.6e12 units is 3600 s at 1 ns each, so a total of 7.2e12 is reported as about
    // 2 hours. The test is negated so that a total that came out as NaN also leads here.
    add_warning("DT_SIGNAL = " + exact_number_text(deck.DT_SIGNAL) + " s with DURATION_SIGNAL = " +
                exact_number_text(deck.DURATION_SIGNAL) + " s gives " + std::to_string(deck.N_PTS_SIGNAL) +
                " sample(s), yet the run takes an estimated " + rounded(cost.total, 3) +
                " oscillator sub-steps and synthesis terms, about " + rounded(cost.total * 1e-9 / 3600.0, 3) +
                " hours at 1 ns each");
  }

  out += "\n";
  // The verdict depends on this list alone, so a new check has to call add_warning before this
  // point to be printed and to change the exit status. With an empty list the verdict keeps its
  // initial value.
  if (result.warnings.empty()) {
    out += "No warnings.\n";
  } else {
    result.verdict = Explanation::Verdict::warnings;
    out += "Warnings:\n";
    for (const std::string& warning : result.warnings) out += "  WARNING: " + warning + "\n";
  }
  return result;
}

}  // namespace synthoseis::kit
