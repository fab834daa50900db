/*
 * Turns CSV text into rows, and rows into a spectrum that covers every period from 0 upwards. The
 * two steps are separate: read_table_csv checks only the form of the text, while table_spectrum
 * checks the order and sign of the numbers, so rows from another source get the same checks. The
 * line number stored with each row links them, letting a later refusal point at the text. Both
 * stop at the first fault and report it as a reason instead of throwing.
 */
#include "codes/user_table.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/constants.h"

namespace synthoseis::codes {

namespace {

CodeResult refused(const char* parameter, std::string reason) {
  CodeResult result;
  result.parameter = parameter;
  result.reason = std::move(reason);
  return result;
}

// The whole field must be consumed, so "2.5g" is refused, as is an overflow such as "1e999", which
// strtod turns into infinity. The output may have been overwritten even when the result is false.
bool read_number(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

// Two commas in a row yield an empty field between them, while a run of blanks counts as one
// separator and a trailing comma adds nothing. A row with decimal commas, "0,1;2,5", splits into
// four fields and is refused by the count instead of being misread.
std::vector<std::string> row_fields(std::string_view line) {
  std::vector<std::string> out;
  std::string field;
  bool separator_seen = false;
  for (char c : line) {
    if (c == ',' || c == ';' || c == '\t' || c == ' ') {
      // A comma or semicolon always ends a field; blanks around it do not
      // make an empty field of their own.
      if (!field.empty() || ((c == ',' || c == ';') && separator_seen)) out.push_back(field);
      separator_seen = c == ',' || c == ';';
      field.clear();
      continue;
    }
    separator_seen = false;
    field.push_back(c);
  }
  if (!field.empty()) out.push_back(field);
  return out;
}

std::string at_line(int line) { return "line " + std::to_string(line) + ": "; }

}  // namespace

TableText read_table_csv(std::string_view text) {
  TableText table;
  std::size_t start = 0;
  for (int line = 1; start < text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(start, end - start);
    start = end + 1;
    // A carriage return is not a separator, so one left by a CRLF line end would stick to the last
    // field and make it unreadable as a number.
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    const std::vector<std::string> fields = row_fields(content);
    // A line such as ",," has an empty first field, so emptiness is tested before its first
    // character is read.
    if (fields.empty() || (!fields.front().empty() && fields.front().front() == '#')) continue;
    double period = 0, value = 0;
    const bool numeric = read_number(fields[0], period);
    // Text is tolerated only until the first row is stored; after that, a line without a leading
    // number is an error.
    if (!numeric && table.rows.periods.empty()) continue;  // a header
    if (fields.size() != 2) {
      table.reason = at_line(line) + std::to_string(fields.size()) +
                     " fields; a row holds two, the period and the spectral value";
      return table;
    }
    if (!numeric || !read_number(fields[1], value)) {
      table.reason = at_line(line) + "\"" + fields[numeric ? 1 : 0] + "\" is not a number";
      // Rows read before the fault stay in the table, so only an empty reason means that they are
      // complete.
      return table;
    }
    table.rows.periods.push_back(period);
    table.rows.values.push_back(value);
    table.rows.lines.push_back(line);
  }
  if (table.rows.periods.empty()) table.reason = "no rows of period and value";
  return table;
}

CodeResult table_spectrum(const TableRows& rows, TableKind kind, double damping,
                          std::optional<double> zero_period) {
  // The values are indexed by the periods' count, so the caller must supply at least as many. The
  // line numbers may be fewer; the row's position then stands in.
  const std::size_t n = rows.periods.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int line = i < rows.lines.size() ? rows.lines[i] : static_cast<int>(i) + 1;
    const double period = rows.periods[i], value = rows.values[i];
    // Written as a negated comparison so that NaN is refused as well.
    if (!(period >= 0) || !std::isfinite(period)) {
      return refused("csv", at_line(line) + "period " + number_text(period) + " s is negative");
    }
    // With strictly increasing periods from 0 upwards, only the first row can lie at T = 0, and no
    // later division by a period difference meets zero.
    if (i > 0 && !(period > rows.periods[i - 1])) {
      return refused("csv", at_line(line) + "period " + number_text(period) + " s is not above the previous one, " +
                                number_text(rows.periods[i - 1]) + " s: periods must increase");
    }
    if (!(value > 0) || !std::isfinite(value)) {
      return refused("csv", at_line(line) + "value " + number_text(value) + " is not above 0");
    }
    if (period == 0 && kind == TableKind::pseudo_velocity) {
      return refused("csv", at_line(line) + "a pseudo-velocity table has no value at T = 0 s; give the peak "
                                            "ground acceleration apart");
    }
  }
  const bool zero_row = n > 0 && rows.periods[0] == 0;
  const std::size_t first = zero_row ? 1 : 0;
  // Two positive periods are the least that define a segment, which both the extrapolation to T =
  // 0 and the one beyond the last row rely on.
  if (n < first + 2) return refused("csv", "the table needs at least two rows at periods above 0 s");
  if (!(damping > 0) || !(damping < 1)) {
    return refused("damping", "the damping ratio is a fraction of critical above 0 and below 1, not " +
                                  number_text(damping));
  }
  if (zero_period && zero_row) return refused("pga", "the table's row at T = 0 s already gives the zero-period value");
  if (zero_period && !(*zero_period > 0 && std::isfinite(*zero_period))) {
    return refused("pga", "the peak ground acceleration must be above 0, not " + number_text(*zero_period));
  }

  CodeSpectrum s;
  s.damping = damping;
  std::vector<double> T, Sa;
  for (std::size_t i = first; i < n; ++i) {
    T.push_back(rows.periods[i]);
    Sa.push_back(kind == TableKind::pseudo_velocity ? TWO_PI * rows.values[i] / rows.periods[i] : rows.values[i]);
  }
  s.name = kind == TableKind::pseudo_velocity ? "user table of pseudo-velocities" : "user table of pseudo-accelerations";
  if (zero_row) {
    s.zero_period = rows.values[0];
    s.zero_period_symbol = "the table's value at T = 0";
  } else if (zero_period) {
    s.zero_period = *zero_period;
    s.zero_period_symbol = "the given PGA";
  } else {
    // The first piece carried on to T = 0: a rising branch tells the
    // zero-period value, a flat or falling one does not.
    const double extrapolated = Sa[0] - T[0] * (Sa[1] - Sa[0]) / (T[1] - T[0]);
    if (!(Sa[1] > Sa[0]) || !(extrapolated > 0)) {
      return refused("pga", "the table does not rise from its first row, so it does not tell its zero-period value: "
                            "give the peak ground acceleration");
    }
    s.zero_period = extrapolated;
    s.zero_period_symbol = "the first segment carried on to T = 0";
  }
  // T holds only positive periods, so this piece links the zero-period value to the first of them,
  // whichever source it came from.
  s.branches.push_back({Branch::Form::straight, 0, T[0], s.zero_period, (Sa[0] - s.zero_period) / T[0], "the table"});
  for (std::size_t i = 1; i < T.size(); ++i) {
    const double slope = (Sa[i] - Sa[i - 1]) / (T[i] - T[i - 1]);
    // The coefficient is the line's value at T = 0, not at the start of the piece: from (0.1, 0.3)
    // to (0.2, 0.5) the slope is 2 and the coefficient 0.1.
    s.branches.push_back({Branch::Form::straight, T[i - 1], T[i], Sa[i - 1] - slope * T[i - 1], slope, "the table"});
  }
  // Beyond its last row the table goes on along the log-log line of its
  // last segment, as the program extrapolates a target.
  const std::size_t last = T.size() - 1;
  // The checks above keep the logarithms defined and the divisor nonzero. Last rows (1, 0.4) and
  // (2, 0.1) give power -2 and coefficient 0.1 / 2^-2 = 0.4, hence 0.025 at T = 4.
  const double power = std::log(Sa[last] / Sa[last - 1]) / std::log(T[last] / T[last - 1]);
  s.branches.push_back({Branch::Form::power, T[last], std::numeric_limits<double>::infinity(),
                        Sa[last] / std::pow(T[last], power), power, "the table's last segment, in log-log"});
  s.corner_periods = T;
  s.numbers = {{"xi", damping, "-", "given"}};
  return {s, "", ""};
}

}  // namespace synthoseis::codes
