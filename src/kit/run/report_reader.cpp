/*
 * Turns the text of a finished report back into values and judges whether they may be used with a
 * given deck. One pass over the lines fills a Report: a current block decides which list a
 * labelled line joins, and headings hand control to inner loops that take table rows until a line
 * no longer fits. The pass itself refuses nothing; it records what it found, including the first
 * value that is not finite. The refusal check then compares the text with the deck's own echo and
 * the tables with the deck's sizes, and the figures are picked from the labelled lines by label
 * and by position.
 */
#include "kit/run/report_reader.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/capacities.h"
#include "results/results_report.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit {

namespace {

// substr cuts at the end of the text, so a text shorter than the prefix compares unequal instead
// of failing.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// A label's words and the start of its dot leader: how its line begins.
std::string leader_start(std::string_view label) { return std::string(label_words(label)) + " .."; }

// Compares the whole word after one optional sign, without regard to case: "-Infinity" and "NaN"
// match, "INFO" does not.
bool is_not_finite_word(std::string_view token) {
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) token.remove_prefix(1);
  // Numbers start with a digit or a point: only words need a closer look.
  if (token.empty() || !std::isalpha(static_cast<unsigned char>(token.front()))) return false;
  // Only the token is lowered, so the words passed in must be in lower case.
  auto same = [token](std::string_view word) {
    if (token.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(token[i])) != word[i]) return false;
    }
    return true;
  };
  return same("nan") || same("inf") || same("infinity");
}

// A labelled line: label, a leader of dots, the value and its unit.
std::optional<LabelledValue> labelled(std::string_view line) {
  // A leader is a blank followed by at least two dots, so a single point within a label does not
  // end it.
  const std::size_t dots = line.find(" ..");
  if (dots == std::string_view::npos) return std::nullopt;
  std::size_t after = dots + 1;
  while (after < line.size() && line[after] == '.') ++after;
  LabelledValue value;
  value.label = std::string(trim(line.substr(0, dots)));
  const std::string_view rest = line.substr(after);
  const auto tokens = fields(rest);
  if (tokens.empty()) return std::nullopt;
  value.text = std::string(tokens[0]);
  const auto number = report_number(tokens[0]);
  // A value that is no number, such as asterisks, becomes NaN while its text is kept, so the line
  // still counts as labelled.
  value.value = number ? *number : std::numeric_limits<double>::quiet_NaN();
  // All that follows the first word is the unit, which may be several words or empty.
  const std::size_t unit_start = rest.find(tokens[0]) + tokens[0].size();
  value.unit = std::string(trim(rest.substr(unit_start)));
  return value;
}

// Numbers of a table row of `count` fields (at most 9); empty when a field
// is not a number at all. A field of asterisks (a value too wide for it)
// is allowed in one column and read as infinity.
using RowValues = std::array<double, 9>;
// Fields are counted from 0, so the default of 99 allows asterisks in no column. The callers find
// the end of a table by the empty result: a blank line has 0 fields and a heading holds words, and
// neither gives `count` numbers.
std::optional<RowValues> row_numbers(std::string_view line, std::size_t count, std::size_t asterisk_field = 99) {
  RowValues values{};
  std::size_t n = 0, i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    // Tested before the value is stored, which keeps n inside the array as long as count is at
    // most 9.
    if (n >= count) return std::nullopt;
    const std::string_view token = line.substr(start, i - start);
    const auto number = report_number(token);
    if (number) {
      // The words NaN and Infinity pass as numbers here, so such a row stays in its table and
      // note_row reports it.
      values[n] = *number;
    } else if (n == asterisk_field && token.find_first_not_of('*') == std::string_view::npos) {
      values[n] = std::numeric_limits<double>::infinity();
    } else {
      return std::nullopt;
    }
    ++n;
  }
  if (n != count) return std::nullopt;
  return values;
}

// A row of the primary damping table split at its fields' ends, as the
// program's layout puts them: the difference's field follows the computed
// value's with no blank between them, so the two read as one word when
// either fills its field (asterisks, a difference of 1000 % or more).
std::optional<RowValues> primary_row_by_columns(std::string_view line) {
  RowValues values{};
  std::size_t start = 0, n = 0;
  for (const int end : PRIMARY_TABLE_FIELD_ENDS) {
    const auto stop = static_cast<std::size_t>(end);
    // A line that stops short of a field's end is no row of this table; the test also keeps the
    // substr below within the line.
    if (line.size() < stop) return std::nullopt;
    const std::string_view field = trim(line.substr(start, stop - start));
    const auto number = report_number(field);
    if (number) {
      // Field 5 is the difference, the same column row_numbers is told to accept asterisks in. The
      // empty test is needed because a blank field also has no character other than an asterisk
      // and would read as infinity.
      values[n] = *number;
    } else if (n == 5 && !field.empty() && field.find_first_not_of('*') == std::string_view::npos) {
      values[n] = std::numeric_limits<double>::infinity();
    } else {
      return std::nullopt;
    }
    start = stop;
    ++n;
  }
  if (!trim(line.substr(start)).empty()) return std::nullopt;
  return values;
}

// A count or seed as the report prints it (an integer field): the whole
// number, or `otherwise` for a field that holds none (NaN, a fraction,
// a value beyond 32 bits, as a damaged report may).
std::int64_t whole_number(double value, std::int64_t otherwise) {
  // Written as a negated range so that NaN, for which both comparisons are false, is turned away
  // too. The range must be checked before the cast, since converting a double outside the
  // integer's range is undefined. A value of 12.5 differs from its truncation 12 and gives
  // `otherwise`.
  if (!(value >= -2147483648.0 && value <= 2147483647.0) || value != std::trunc(value)) return otherwise;
  return static_cast<std::int64_t>(value);
}

}  // namespace

// Rewrites the text into the form the standard conversion accepts, then requires that the whole of
// it is used: "0.123456-100" becomes "0.123456e-100", and "-1.5D+03" becomes "-1.5e+03", which is
// -1500.
std::optional<double> report_number(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  // Handled before the digits are scanned, as a word has none and would be returned as no number.
  if (is_not_finite_word(text)) {
    std::string word;
    for (char c : text) word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    const bool negative = text.front() == '-';
    if (contains(word, "nan")) return std::numeric_limits<double>::quiet_NaN();
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  // The text rewritten with a letter before every exponent, so that the
  // standard conversion reads it (correctly rounded).
  char normal[64];
  std::size_t length = 0, i = 0;
  // The rewritten text can be one character longer than the original, for an added exponent
  // letter, and may need a closing zero: 62 characters at most, within the 64 of the buffer.
  if (text.size() > 60) return std::nullopt;
  // A leading plus is dropped because from_chars does not accept one; a plus in the exponent is
  // accepted and is copied below.
  if (text[i] == '+' || text[i] == '-') {
    if (text[i] == '-') normal[length++] = '-';
    ++i;
  }
  bool digits = false;
  while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) {
    if (text[i] != '.') digits = true;
    normal[length++] = text[i++];
  }
  // A lone sign or point ends here.
  if (!digits) return std::nullopt;
  if (i < text.size()) {
    // An exponent: a letter and a signed integer, or a sign alone before
    // three digits.
    if (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd') ++i;
    if (i >= text.size()) return std::nullopt;
    // Written whether a letter was read or the sign came at once. Any other character, as in
    // "12abc", also gets this far and is turned away by the digit test below.
    normal[length++] = 'e';
    if (text[i] == '+' || text[i] == '-') normal[length++] = text[i++];
    if (i >= text.size()) return std::nullopt;
    while (i < text.size()) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
      normal[length++] = text[i++];
    }
  }
  double value = 0;
  const auto result = std::from_chars(normal, normal + length, value);
  // from_chars leaves value untouched when the result is out of range, so returning it would give
  // 0 even for an overflow.
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond the range of doubles (or below it): the standard conversion
    // gives the limit (infinity or zero) for those.
    normal[length] = '\0';
    return std::strtod(normal, nullptr);
  }
  // The end pointer catches what the scan let through: "1.2.3" is copied whole, but the conversion
  // stops at the second point.
  if (result.ec != std::errc() || result.ptr != normal + length) return std::nullopt;
  return value;
}

// Searches the results only, not the metrics of the two phases. The pointer is into that vector
// and holds only while the vector is unchanged.
const LabelledValue* Report::find(std::string_view label_start) const {
  for (const LabelledValue& value : results) {
    if (starts_with(value.label, label_start)) return &value;
  }
  return nullptr;
}

Report read_report(std::string_view text) {
  Report report;
  const auto lines = split_lines(text);
  const std::string stars(80, '*');
  report.complete = is_finished_report(text);
  // The fifth line is the title only when the text opens with the banner's line of 80 asterisks;
  // otherwise the title stays empty.
  if (lines.size() > 4 && lines[0] == stars) report.title = std::string(lines[4]);

  enum class Block { none, phase1_metrics, phase2_metrics, results };
  Block block = Block::none;
  // Keeps the first finding only, with the line counted from 1 as a reader of the report would.
  auto note_not_finite = [&](std::size_t index, std::string_view line) {
    if (!report.first_non_finite.empty()) return;
    for (std::string_view token : fields(line)) {
      if (is_not_finite_word(token)) {
        report.first_non_finite = "line " + std::to_string(index + 1) + ": " + std::string(trim(line));
        return;
      }
    }
  };
  // A table row: its values are already read, and only a NaN or an
  // infinity among them sends the row to the closer look above (a field of
  // asterisks is read as infinity too, but is no word).
  auto note_row = [&](std::size_t index, std::string_view line, const RowValues& values, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      if (!std::isfinite(values[k])) {
        note_not_finite(index, line);
        return;
      }
    }
  };

  // The table loops below advance i themselves and leave it on the last row they took, so the
  // increment here goes on to the line that ended the table and that line is still examined.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::string_view content = trim(line);
    if (starts_with(content, "WARNING")) report.warnings.emplace_back(content);
    // Each further ERROR line replaces the one before, so the last one remains.
    if (starts_with(content, "ERROR")) report.stop_line = std::string(content);
    if (starts_with(content, "DAMP1=")) {
      for (std::string_view token : fields(content)) {
        const auto equals = token.find('=');
        if (equals != std::string_view::npos) report.echo_damping.emplace_back(token.substr(equals + 1));
      }
      continue;
    }
    // This line is read ahead of the has_results gate below, so it is found in the part of the
    // report before the final motion.
    if (contains(line, "TARGET PEAK GROUND ACCELERATION (PGA) ..")) {
      if (auto value = labelled(line)) report.unit_acc = value->unit;
      continue;
    }
    // Opens the gate below. It also sets the block anew, so a metrics heading met earlier has no
    // effect on the lines that follow.
    if (contains(line, "OVERALL BEST GROUND MOTION")) {
      report.has_results = true;
      block = Block::results;
      continue;
    }
    if (contains(line, "METRICS AFTER FREQUENCY-DOMAIN")) {
      block = Block::phase1_metrics;
      continue;
    }
    if (contains(line, "METRICS AFTER TIME-DOMAIN")) {
      block = Block::phase2_metrics;
      continue;
    }
    if (!report.has_results) continue;
    // The first blank line after a metrics heading ends that list, and later labelled lines count
    // as results. After the Husid plot the block is none, and a blank line does not reopen it.
    if (content.empty() && block != Block::results && block != Block::none) {
      block = Block::results;
      continue;
    }
    if (contains(line, "NORMALIZED HUSID PLOT")) {
      i += 1;  // unit line
      while (i + 1 < lines.size()) {
        const auto row = row_numbers(lines[i + 1], 3);
        if (!row) break;
        note_row(i + 1, lines[i + 1], *row, 3);
        // The first of the three columns must be a number for the row to count, but is not kept;
        // the other tables treat theirs the same way.
        report.husid.push_back({(*row)[1], (*row)[2]});
        ++i;
      }
      // Labelled lines from here on are no longer collected as results; the tables and the
      // history's own two lines are still recognised, being tested before the block is.
      block = Block::none;
      continue;
    }
    const bool primary = contains(line, "RESPONSE SPECTRUM FOR PRIMARY DAMPING =");
    if (primary || contains(line, "RESPONSE SPECTRUM FOR SECONDARY DAMPING =")) {
      SpectrumTable table;
      const std::size_t equals = line.find('=');
      table.damping_text = std::string(line.substr(equals + 1, 6));
      table.damping = report_number(table.damping_text).value_or(0.0);
      i += 3;  // empty line, heading, unit line
      while (i + 1 < lines.size()) {
        auto row = row_numbers(lines[i + 1], primary ? 9 : 7, primary ? 5 : 99);
        // When the computed value and the difference run together, the line has eight words
        // instead of nine and the first reading fails; the split by columns then recovers the row.
        // Without it the table would end there.
        if (!row && primary) row = primary_row_by_columns(lines[i + 1]);
        if (!row) break;
        note_row(i + 1, lines[i + 1], *row, primary ? 9 : 7);
        const auto& r = *row;
        if (primary) {
          table.primary.push_back({r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]});
        } else {
          table.secondary.push_back({r[1], r[2], r[3], r[4], r[5], r[6]});
        }
        ++i;
      }
      report.spectra.push_back(std::move(table));
      continue;
    }
    if (contains(line, leader_start(result_labels::HISTORY_POINTS))) {
      // A count that cannot be read gives -1, the same as a report without this line.
      if (auto value = labelled(line)) report.history_points = static_cast<int>(whole_number(value->value, -1));
      continue;
    }
    if (starts_with(content, leader_start(result_labels::TIME_INCREMENT))) {
      if (auto value = labelled(line)) {
        report.history_time_step = value->value;
        report.history_time_step_text = value->text;
      }
      continue;
    }
    // The heading is known by three column names on one line, since each alone can occur
    // elsewhere.
    if (contains(line, "DISPLACEMENT") && contains(line, "ACCELERATION") && contains(line, "TIME")) {
      i += 1;  // unit line
      while (i + 1 < lines.size()) {
        const auto row = row_numbers(lines[i + 1], 5);
        if (!row) break;
        note_row(i + 1, lines[i + 1], *row, 5);
        const auto& r = *row;
        report.history.push_back({r[1], r[2], r[3], r[4]});
        ++i;
      }
      continue;
    }
    if (block == Block::none) continue;
    if (auto value = labelled(line)) {
      // Looks at every word of the line, not just the value, but only a whole word such as NaN or
      // Infinity is noted; asterisks are not.
      note_not_finite(i, line);
      if (block == Block::phase1_metrics) {
        report.phase1_metrics.push_back(*value);
      } else if (block == Block::phase2_metrics) {
        report.phase2_metrics.push_back(*value);
      } else {
        report.results.push_back(*value);
        // The velocity and displacement units have no line of their own and are taken from the
        // peak values' lines.
        if (starts_with(value->label, label_words(result_labels::PGV))) report.unit_vel = value->unit;
        if (starts_with(value->label, label_words(result_labels::PGD))) report.unit_disp = value->unit;
      }
    }
  }
  return report;
}

}  // namespace synthoseis::kit

namespace synthoseis::kit {

namespace {

// The line of the deck's own echo that the report's line differs from,
// described by its label and the two values.
std::string echo_difference(std::string_view deck_echo, std::string_view report_text) {
  // Compares only as many lines as the deck's echo has; whatever the report holds after them is
  // not looked at.
  const auto expected = split_lines(deck_echo);
  const auto found = split_lines(report_text);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string_view mine = expected[i];
    const std::string_view theirs = i < found.size() ? found[i] : std::string_view();
    // Tested before the end of the report is, so an empty expected line beyond that end is no
    // difference.
    if (mine == theirs) continue;
    if (i >= found.size()) return "the report ends within the parameter echo";
    const auto deck_value = labelled(mine), report_value = labelled(theirs);
    // With equal labels only the value or unit can differ in substance, so the message names the
    // quantity and both values instead of quoting the lines.
    if (deck_value && report_value && deck_value->label == report_value->label) {
      return deck_value->label + " is " + report_value->text + " " + report_value->unit + " in the report, " +
             deck_value->text + " " + deck_value->unit + " in the deck";
    }
    // Index 4 is the banner line that read_report takes as the title.
    if (i == 4) return "its title is \"" + trimmed(theirs) + "\", the deck's \"" + trimmed(mine) + "\"";
    if (trim(mine).starts_with("DAMP1=")) {
      return "its damping ratios are " + trimmed(theirs) + " in the report, " + trimmed(mine) + " in the deck";
    }
    return "report line " + std::to_string(i + 1) + " is \"" + trimmed(theirs) + "\" where the deck gives \"" +
           trimmed(mine) + "\"";
  }
  return "";
}

// The value of the first results line whose label starts with `label`,
// and of the line after it (the time of a peak, the period of the PFA).
struct Pair {
  double value = 0, next = 0;
};
// Relies on the order in which the lines are printed: the companion value is whatever labelled
// line comes next. No match gives zeros, which cannot be told from a printed 0.
Pair labelled_pair(const std::vector<LabelledValue>& values, std::string_view label) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!values[i].label.starts_with(label)) continue;
    return {values[i].value, i + 1 < values.size() ? values[i + 1].value : 0.0};
  }
  return {};
}

// The four figures are taken by position, not by label, so they follow the order of the metrics
// lines. With fewer than four the figures keep their defaults.
MatchFigures match_figures(const std::vector<LabelledValue>& values) {
  MatchFigures figures;
  if (values.size() >= 4) figures = {values[0].value, values[1].value, values[2].value, values[3].value};
  return figures;
}

}  // namespace

std::string report_refusal(const PreparedDeck& prepared, std::string_view report_text, const Report& report) {
  // Comes first because the deck's values and echo, used below, are those of a deck that is ready.
  if (prepared.status != PreparedDeck::Status::ready) return "the deck does not run: " + prepared.message;
  const DeckValues& deck = prepared.deck;
  if (!report.complete) {
    if (!report.stop_line.empty()) return "the run stopped: " + report.stop_line;
    return "the report is incomplete (no closing line of asterisks): the run was interrupted or stopped";
  }
  // Checked before the sizes, so that a report of another deck is named as such and not as one
  // with missing rows.
  const std::string difference = echo_difference(prepared.echo, report_text);
  if (!difference.empty()) return "the report belongs to another deck: " + difference;
  if (!report.has_results) return "the report holds no final motion (the run generated none)";
  if (!report.first_non_finite.empty()) return "the report holds a value that is not a number (" + report.first_non_finite + ")";
  // Both the printed count and the rows read must agree with the deck. A row that cannot be read
  // ends its table, so damage in the middle of the history shows up here as too few rows.
  if (report.history_points != deck.N_PTS_SIGNAL || static_cast<int>(report.history.size()) != deck.N_PTS_SIGNAL) {
    return "the report's time history has " + std::to_string(report.history.size()) + " rows of " +
           std::to_string(deck.N_PTS_SIGNAL) + " samples";
  }
  if (static_cast<int>(report.spectra.size()) != deck.N_DAMP_RATIOS) {
    return "the report has " + std::to_string(report.spectra.size()) + " spectrum tables for " +
           std::to_string(deck.N_DAMP_RATIOS) + " damping ratios";
  }
  for (std::size_t d = 0; d < report.spectra.size(); ++d) {
    const std::size_t rows = d == 0 ? report.spectra[d].primary.size() : report.spectra[d].secondary.size();
    // The second condition ties the kind of table to its place: the first must have primary rows,
    // and a later one must have none.
    if (rows != static_cast<std::size_t>(N_TABLE_PTS) || (d == 0) == report.spectra[d].primary.empty()) {
      return "the report's spectrum table " + std::to_string(d + 1) + " is incomplete";
    }
  }
  const std::size_t husid_rows = report.husid.size();
  // A report without a Husid plot is accepted; one that has it needs a row for each row of the
  // history.
  if (husid_rows != 0 && husid_rows != report.history.size()) {
    return "the report's Husid plot has " + std::to_string(husid_rows) + " rows of " +
           std::to_string(report.history.size());
  }
  return "";
}

// A line that is missing leaves its figure at 0 without any notice, so completeness has to be
// settled by report_refusal beforehand.
ReportFigures report_figures(const Report& report) {
  ReportFigures figures;
  const auto& r = report.results;
  RunMeasures& m = figures.measures;
  // The line after the peak gives its time; the pair before scaling is read the same way, and for
  // the PFA the next line is the period.
  const Pair pga = labelled_pair(r, label_words(result_labels::PGA_FINAL));
  m.pga = pga.value;
  m.pga_time = pga.next;
  const Pair before = labelled_pair(r, label_words(result_labels::PGA_BEFORE_SCALE));
  m.pga_before_scaling = before.value;
  m.pga_before_scaling_time = before.next;
  m.pgv = labelled_pair(r, label_words(result_labels::PGV)).value;
  m.pgd = labelled_pair(r, label_words(result_labels::PGD)).value;
  const Pair pfa = labelled_pair(r, label_words(result_labels::PFA));
  m.pfa = pfa.value;
  m.pfa_period = pfa.next;
  m.arias = labelled_pair(r, label_words(result_labels::ARIAS)).value;
  m.id_plus = labelled_pair(r, label_words(result_labels::ID_PLUS)).value;
  m.id_minus = labelled_pair(r, label_words(result_labels::ID_MINUS)).value;
  m.cav = labelled_pair(r, label_words(result_labels::CAV)).value;
  m.housner = labelled_pair(r, label_words(result_labels::HOUSNER)).value;
  m.d5_95 = labelled_pair(r, label_words(result_labels::D5_95)).value;
  // A number that is missing, fractional or not finite becomes 0.
  figures.motion_best = static_cast<std::int32_t>(whole_number(labelled_pair(r, label_words(result_labels::MOTION_BEST)).value, 0));
  figures.iteration_best = static_cast<std::int32_t>(whole_number(labelled_pair(r, label_words(result_labels::ITERATION_BEST)).value, 0));
  figures.seed_best = whole_number(labelled_pair(r, label_words(result_labels::SEED_BEST)).value, 0);
  figures.after_phase1 = match_figures(report.phase1_metrics);
  figures.phase2_ran = !report.phase2_metrics.empty();
  // Without metrics after the time-domain phase, the motion's final match is the one Phase 1
  // reached.
  figures.final_match = figures.phase2_ran ? match_figures(report.phase2_metrics) : figures.after_phase1;
  return figures;
}

}  // namespace synthoseis::kit
