/*
 * Turns a report's text into a Report in one pass over its lines. The helpers read single tokens,
 * labelled lines and table rows; read_report recognises headings and keeps a current block that
 * decides which list a labelled value joins. Tables are read ahead by moving the loop's own index,
 * so their rows are not tested as headings or labelled lines. The order of the tests matters,
 * since a line that matches one usually goes no further.
 */
#include "kit/report_reader.h"

#include "kit/text_fields.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace synthoseis::kit {

namespace {


// A text shorter than the prefix compares unequal, as substr stops at its end.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// The pieces are views into text, which must outlive them. Empty lines are kept, but a closing
// newline adds none: "a\n\nb\n" gives "a", "" and "b". The test for a complete report counts on
// this.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}


bool is_not_finite_word(std::string_view token) {
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) token.remove_prefix(1);
  // Numbers start with a digit or a point: only words need a closer look.
  if (token.empty() || !std::isalpha(static_cast<unsigned char>(token.front()))) return false;
  // Compares the whole token, with word given in lower case, so a longer word that merely begins
  // with "inf" does not count.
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
  // "PGA ..... 0.30 g" gives the label "PGA", the text "0.30", the value 0.3 and the unit "g". The
  // blank before the dots is part of the search, so a decimal point does not start a leader.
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
  // A value that is no number keeps its text and gets NaN, so the line is still listed; callers
  // must not take NaN here for a NaN the report printed.
  value.value = number ? *number : std::numeric_limits<double>::quiet_NaN();
  const std::size_t unit_start = rest.find(tokens[0]) + tokens[0].size();
  value.unit = std::string(trim(rest.substr(unit_start)));
  return value;
}

// Numbers of a table row of `count` fields (at most 9); empty when a field
// is not a number at all. A field of asterisks (a value too wide for it)
// is allowed in one column and read as infinity.
using RowValues = std::array<double, 9>;
// count must not exceed 9, the size of RowValues. The default asterisk_field of 99 matches no
// column, so asterisks are then refused. Callers use the empty result to find the end of a table.
std::optional<RowValues> row_numbers(std::string_view line, std::size_t count, std::size_t asterisk_field = 99) {
  RowValues values{};
  std::size_t n = 0, i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    // Checked before the value is stored, so a line with too many fields cannot write past the
    // array.
    if (n >= count) return std::nullopt;
    const std::string_view token = line.substr(start, i - start);
    const auto number = report_number(token);
    if (number) {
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

}  // namespace

// Reads a number in the forms a Fortran report uses: "0.12D+04" becomes "0.12e+04" and "1.5-103"
// becomes "1.5e-103" before conversion. Text left over after the number makes the whole token no
// number.
std::optional<double> report_number(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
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
  // Leaves room in the 64 characters for the added 'e' and the closing null.
  if (text.size() > 60) return std::nullopt;
  if (text[i] == '+' || text[i] == '-') {
    // A leading plus is dropped, because from_chars does not accept one.
    if (text[i] == '-') normal[length++] = '-';
    ++i;
  }
  bool digits = false;
  while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) {
    if (text[i] != '.') digits = true;
    normal[length++] = text[i++];
  }
  // Refuses a lone sign or point, and words, before any exponent is looked for.
  if (!digits) return std::nullopt;
  if (i < text.size()) {
    // An exponent: a letter and a signed integer, or a sign alone before
    // three digits.
    if (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd') ++i;
    if (i >= text.size()) return std::nullopt;
    // Added for any character that follows the digits; one that is neither a sign nor a digit, as
    // in "12x", is refused in the loop below.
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
  // from_chars leaves value untouched in this case, so returning it would give 0 even for an
  // overflow.
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond the range of doubles (or below it): the standard conversion
    // gives the limit (infinity or zero) for those.
    normal[length] = '\0';
    return std::strtod(normal, nullptr);
  }
  // A second point, as in "1.2.3", passes the copying loop above; from_chars stops in front of it,
  // and the pointer test refuses the token.
  if (result.ec != std::errc() || result.ptr != normal + length) return std::nullopt;
  return value;
}

// The first match in report order wins, so label_start must be long enough to tell similar labels
// apart. The pointer goes into results and holds only while that list is unchanged.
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
  // A report cut off at any earlier point normally lacks this ending: an empty line, 80 asterisks
  // and a newline.
  report.complete = text.size() > 0 && text.back() == '\n' && lines.size() >= 2 &&
                    lines.back() == stars && lines[lines.size() - 2].empty();
  if (lines.size() > 4 && lines[0] == stars) report.title = std::string(lines[4]);

  enum class Block { none, phase1_metrics, phase2_metrics, results };
  Block block = Block::none;
  auto note_not_finite = [&](std::size_t index, std::string_view line) {
    // Only the first occurrence is kept; index counts from 0 and the message from 1.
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

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::string_view content = trim(line);
    // Tested ahead of the headings, so warnings and errors count in every part of the report
    // outside the tables. Of several ERROR lines the last one stays.
    if (starts_with(content, "WARNING")) report.warnings.emplace_back(content);
    if (starts_with(content, "ERROR")) report.stop_line = std::string(content);
    // "DAMP1=0.05 DAMP2=0.02" adds "0.05" and "0.02", kept as text just as the report prints them.
    if (starts_with(content, "DAMP1=")) {
      for (std::string_view token : fields(content)) {
        const auto equals = token.find('=');
        if (equals != std::string_view::npos) report.echo_damping.emplace_back(token.substr(equals + 1));
      }
      continue;
    }
    if (contains(line, "TARGET PEAK GROUND ACCELERATION (PGA) ..")) {
      if (auto value = labelled(line)) report.unit_acc = value->unit;
      continue;
    }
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
    // Up to the results heading only the lines tested above matter. A metrics heading met earlier
    // sets block, but its values are skipped here and the results heading then replaces the block.
    if (!report.has_results) continue;
    // An empty line closes a metrics list and later values count as results again, so the list
    // must follow its heading directly.
    if (content.empty() && block != Block::results && block != Block::none) {
      block = Block::results;
      continue;
    }
    if (contains(line, "NORMALIZED HUSID PLOT")) {
      i += 1;  // unit line
      // i stays on the last line used while lines[i + 1] is tried. The first line that is no row
      // is thus left for the outer loop, which may find a heading in it.
      while (i + 1 < lines.size()) {
        const auto row = row_numbers(lines[i + 1], 3);
        if (!row) break;
        note_row(i + 1, lines[i + 1], *row, 3);
        report.husid.push_back({(*row)[1], (*row)[2]});
        ++i;
      }
      // Labelled lines after this plot belong to no list, until a metrics or results heading opens
      // a block again.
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
        // Primary tables have nine columns and may hold asterisks in the sixth, index 5; secondary
        // ones have seven and allow none. In both the first column is read but not kept.
        const auto row = row_numbers(lines[i + 1], primary ? 9 : 7, primary ? 5 : 99);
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
      // Added even without rows, so a heading always leaves its table in the list.
      report.spectra.push_back(std::move(table));
      continue;
    }
    if (contains(line, "NUMBER OF POINTS IN TIME HISTORY ..")) {
      if (auto value = labelled(line)) report.history_points = static_cast<int>(value->value);
      continue;
    }
    if (starts_with(content, "TIME INCREMENT ..")) {
      if (auto value = labelled(line)) {
        report.history_time_step = value->value;
        // The text is kept beside the value, so the step remains available exactly as printed.
        report.history_time_step_text = value->text;
      }
      continue;
    }
    // The history's heading is known by these three words standing on one line; five numbers per
    // row follow its unit line.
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
      note_not_finite(i, line);
      if (block == Block::phase1_metrics) {
        report.phase1_metrics.push_back(*value);
      } else if (block == Block::phase2_metrics) {
        report.phase2_metrics.push_back(*value);
      } else {
        report.results.push_back(*value);
        // The velocity and displacement units come from the labels of these two results, as the
        // acceleration unit came from the target PGA line.
        if (starts_with(value->label, "MAXIMUM GROUND VELOCITY")) report.unit_vel = value->unit;
        if (starts_with(value->label, "MAXIMUM GROUND DISPLACEMENT")) report.unit_disp = value->unit;
      }
    }
  }
  return report;
}

}  // namespace synthoseis::kit
