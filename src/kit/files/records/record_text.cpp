/*
 * Cuts a record's text into lines and fields and turns the fields into numbers, for the format
 * readers to build on. LineCursor hands out lines, the field functions split them, and read_number
 * or read_count converts a token or refuses it at its line. One grammar, decimal_parts, underlies
 * is_number, read_number and decimal_difference, so telling a format and reading it agree on what
 * a number looks like. Lines and fields are mostly views into the caller's text, which must
 * outlive them. TimeColumn holds successive times to a uniform step, using exact decimal
 * subtraction to find that step.
 */
#include "kit/files/records/record_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace synthoseis::kit::records::detail {

namespace {

// The line feed is left out because LineCursor has already cut the text at it.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The parts of a decimal number's text: sign, digits before and after the
// point, and the exponent. False unless the whole text is such a number.
struct DecimalParts {
  bool negative = false;
  std::string_view whole, fraction;
  long long exponent = 0;  // saturated far beyond the range of a double
};

// "-12.50D+3" gives negative, whole "12", fraction "50" and exponent 3. "5." and ".5" pass; "."
// and "1e" do not. Parts that the text lacks are not reset, so `parts` must come in fresh.
bool decimal_parts(std::string_view s, DecimalParts& parts) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) parts.negative = s[i++] == '-';
  std::size_t start = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  parts.whole = s.substr(start, i - start);
  if (i < s.size() && s[i] == '.') {
    start = ++i;
    while (i < s.size() && is_digit(s[i])) ++i;
    parts.fraction = s.substr(start, i - start);
  }
  if (parts.whole.empty() && parts.fraction.empty()) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size() || !is_digit(s[i])) return false;
    long long exponent = 0;
    for (; i < s.size() && is_digit(s[i]); ++i) {
      // Further digits are still consumed but no longer added, so the exponent stays below 10^9
      // and the sums made with it later cannot overflow.
      if (exponent < 100000000) exponent = exponent * 10 + (s[i] - '0');
    }
    parts.exponent = negative ? -exponent : exponent;
  }
  // Anything left over, even a blank, makes the text not a number.
  return i == s.size();
}

// Only picks the wording of a refusal, for a token decimal_parts has already rejected. Besides the
// usual spellings it knows those of the Microsoft runtime, such as "1.#INF" and "1.#QNAN".
bool spells_non_finite(std::string_view token) {
  std::string s = upper(token);
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.erase(0, 1);
  return s == "NAN" || s == "INF" || s == "INFINITY" || s.find("#INF") != std::string::npos ||
         s.find("#QNAN") != std::string::npos || s.find("#IND") != std::string::npos || s.rfind("NAN(", 0) == 0;
}

// Digits as a 128-bit integer with its power of ten: false when there are
// more than 37 significant digits.
bool decimal_integer(const DecimalParts& parts, unsigned __int128& digits, long long& power) {
  digits = 0;
  int count = 0;
  for (std::string_view part : {parts.whole, parts.fraction}) {
    for (char c : part) {
      // Leading zeros do not count towards the 37 digits, trailing ones do: "0.0050" is the two
      // digits 50 with power -4. Any 37 digits stay below 10^37, well inside 128 bits.
      if (count == 0 && c == '0') continue;
      if (++count > 37) return false;
      digits = digits * 10 + static_cast<unsigned>(c - '0');
    }
  }
  // Each digit after the point lowers the power by one: "1.25e2" is 125 with power 2 - 2 = 0.
  power = parts.exponent - static_cast<long long>(parts.fraction.size());
  return true;
}

// std::to_string has no overload for 128-bit integers. Zero is handled apart because the loop
// would write nothing for it.
std::string integer_text(unsigned __int128 value) {
  if (value == 0) return "0";
  std::string text;
  while (value > 0) {
    text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  return text;
}

}  // namespace

void refuse(std::size_t line, std::string message) { throw RecordRefusal{line, std::move(message)}; }

// Empty lines are handed out and counted, which keeps the numbers in refusals true to the file:
// "a\r\n\nb" gives "a", "" and "b". A line feed at the very end starts no further line, and a last
// line without one is still returned.
bool LineCursor::next(std::string_view& line) {
  if (position_ >= text_.size()) return false;
  std::size_t end = text_.find('\n', position_);
  const std::size_t after = end == std::string_view::npos ? text_.size() : end + 1;
  if (end == std::string_view::npos) end = text_.size();
  line = text_.substr(position_, end - position_);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  position_ = after;
  ++number_;
  return true;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool is_blank_line(std::string_view line) { return trim_blanks(line).empty(); }

bool is_comment_line(std::string_view line) {
  const std::string_view plain = trim_blanks(line);
  return !plain.empty() && plain.front() == '#';
}

// Changes ASCII letters alone, whatever the locale; bytes of UTF-8 characters pass through as they
// are.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Quotes at most 40 bytes of the file in a message. Each byte outside printable ASCII becomes '?',
// so a two-byte UTF-8 character shows as two.
std::string shown(std::string_view text) {
  std::string out = "\"";
  const std::size_t limit = 40;
  for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  }
  if (text.size() > limit) out += "...";
  return out + "\"";
}

std::string values_text(std::size_t count) { return std::to_string(count) + (count == 1 ? " value" : " values"); }

// Without a precision, to_chars writes the shortest text that reads back as the same double, so
// 0.005 shows as "0.005". Its longest result is far below 64 characters.
std::string number_text(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// A run of blanks separates once, and blanks at either end make no field, so a blank line leaves
// `fields` empty. Clearing it here lets callers reuse one vector for every row.
void blank_fields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
}

void column_number_fields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_blank(line[i])) {
      ++i;
      // Numbers in fixed-width columns may touch, so a sign after a digit or a point starts a new
      // field, while one after the exponent letter does not: "-1.25E-03-2.50E-03" splits into
      // "-1.25E-03" and "-2.50E-03". The index moves on before the test, so a field's own leading
      // sign never ends it.
      if (i < line.size() && (line[i] == '-' || line[i] == '+') && (is_digit(line[i - 1]) || line[i - 1] == '.')) break;
    }
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
}

// Empty fields are kept, so positions match the columns: "a,,b," gives four fields, the second and
// the last empty. An empty line gives one empty field. `unquoted` must live as long as `fields` is
// in use.
void comma_fields(std::string_view line, std::vector<std::string_view>& fields, std::vector<std::string>& unquoted) {
  fields.clear();
  unquoted.clear();
  // A quoted field is copied without its quotes; the views point into
  // `unquoted`, which must not grow while they are used, so it is sized
  // for every field first.
  std::size_t commas = 0;
  for (char c : line) commas += c == ',';
  // Each field but the last uses up one comma, so commas + 1 is enough even when some commas stand
  // inside quotes.
  unquoted.reserve(commas + 1);
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i < line.size() && line[i] == '"') {
      std::string value;
      ++i;
      while (i < line.size()) {
        if (line[i] == '"') {
          // Two quotes in a row inside a quoted field stand for one and do not end it.
          if (i + 1 < line.size() && line[i + 1] == '"') {
            value += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += line[i++];
      }
      while (i < line.size() && line[i] != ',') ++i;  // blanks after the closing quote
      unquoted.push_back(std::move(value));
      fields.push_back(unquoted.back());
    } else {
      const std::size_t start = i;
      while (i < line.size() && line[i] != ',') ++i;
      fields.push_back(trim_blanks(line.substr(start, i - start)));
    }
    if (i >= line.size()) break;
    ++i;  // the comma
  }
}

// Tests the form only: "1e999" passes here, and read_number refuses it as out of range.
bool is_number(std::string_view token) {
  DecimalParts parts;
  return decimal_parts(token, parts);
}

double read_number(std::string_view token, std::size_t line) {
  DecimalParts parts;
  if (!decimal_parts(token, parts)) {
    if (spells_non_finite(token)) refuse(line, shown(token) + " is not a finite number");
    refuse(line, shown(token) + " is not a number");
  }
  // from_chars reads no leading '+' and no Fortran 'D' exponent.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  // Declared out here because `token` is made to point into it and is used until the end of the
  // function.
  std::string copy;
  if (token.find_first_of("dD") != std::string_view::npos) {
    copy.assign(token);
    for (char& c : copy) {
      if (c == 'd' || c == 'D') c = 'e';
    }
    token = copy;
  }
  double value = 0;
  const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
  // from_chars reports too large and too small with the same code and leaves `value` alone, so the
  // size has to be worked out from the text.
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond the range either way: the power of ten of the first nonzero
    // digit tells which.
    long long first = parts.exponent;
    // For "12e400" the exponent 400 plus two whole digits gives 402, too large. For "0.001e-400"
    // the two zeros after the point give -402, too small.
    std::size_t leading = parts.whole.find_first_not_of('0');
    if (leading != std::string_view::npos) {
      first += static_cast<long long>(parts.whole.size() - leading);
    } else {
      const std::size_t zeros = parts.fraction.find_first_not_of('0');
      first -= static_cast<long long>(zeros == std::string_view::npos ? parts.fraction.size() : zeros);
    }
    if (first > 0) refuse(line, shown(token) + " is beyond the range of a double");
    // A number too small for a double is read as zero with its sign, not refused.
    return parts.negative ? -0.0 : 0.0;
  }
  if (result.ec != std::errc() || result.ptr != token.data() + token.size() || !std::isfinite(value)) {
    refuse(line, shown(token) + " is not a number");
  }
  return value;
}

// from_chars takes no sign for an unsigned type, so "-5" and "+5" are refused, as are "100.0",
// where it stops at the point, and a count beyond 64 bits.
std::uint64_t read_count(std::string_view token, std::size_t line, const char* what) {
  std::uint64_t value = 0;
  const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
  if (token.empty() || result.ec != std::errc() || result.ptr != token.data() + token.size()) {
    refuse(line, std::string(what) + " " + shown(token) + " is not a whole number");
  }
  return value;
}

// Subtracts the decimals as written, so the result is rounded once. In doubles 0.03 - 0.02 gives
// 0.009999999999999998; here it is 3 - 2 = 1 at power -2, read back as 0.01.
double decimal_difference(std::string_view later, std::string_view earlier) {
  DecimalParts a, b;
  unsigned __int128 digits_a = 0, digits_b = 0;
  long long power_a = 0, power_b = 0;
  if (decimal_parts(later, a) && decimal_parts(earlier, b) && decimal_integer(a, digits_a, power_a) &&
      decimal_integer(b, digits_b, power_b)) {
    // Both on the smaller power of ten, while that fits in 128 bits.
    const long long power = power_a < power_b ? power_a : power_b;
    // Brings a value down to the common power by adding zeros: for 1.5 and 0.25, 15 at power -1
    // becomes 150 at power -2, next to 25.
    auto scaled = [power](unsigned __int128 digits, long long own, bool& fits) {
      for (long long k = own; k > power; --k) {
        // A value that passes is at most max / 2 after the multiplication, and an unscaled one is
        // below 10^37, so the sum of two still fits.
        if (digits > std::numeric_limits<unsigned __int128>::max() / 20) {
          fits = false;
          return digits;
        }
        digits *= 10;
      }
      return digits;
    };
    bool fits = true;
    const unsigned __int128 x = scaled(digits_a, power_a, fits), y = scaled(digits_b, power_b, fits);
    if (fits) {
      // Signed values: later - earlier, each with its sign.
      const bool x_negative = a.negative && x != 0, y_negative = b.negative && y != 0;
      bool negative = false;
      unsigned __int128 magnitude = 0;
      // With like signs the magnitudes are subtracted, and the result changes sign when the
      // earlier one is larger: -1 less -3 has x = 1 and y = 3 and gives +2. With unlike signs they
      // add up under the sign of the later value.
      if (x_negative == y_negative) {
        negative = (x >= y) ? x_negative : !x_negative;
        magnitude = x >= y ? x - y : y - x;
      } else {
        negative = x_negative;
        magnitude = x + y;  // each below max / 20
      }
      std::string text = negative ? "-" : "";
      text.append(integer_text(magnitude)).append("e").append(std::to_string(power));
      double value = 0;
      const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
      if (result.ec == std::errc()) return value;
    }
  }
  double x = 0, y = 0;
  std::from_chars(later.data(), later.data() + later.size(), x);
  std::from_chars(earlier.data(), earlier.data() + earlier.size(), y);
  return x - y;
}

Label read_label(std::string_view text) {
  Label label;
  text = trim_blanks(text);
  label.name = text;
  if (text.empty()) return label;
  const char close = text.back();
  const char open = close == ']' ? '[' : close == ')' ? '(' : '\0';
  if (open == '\0') return label;
  // Searching from the end takes the last group only, so "Acc (NS) [g]" has the name "Acc (NS)"
  // and the unit "g". A group that does not close the text is part of the name.
  const std::size_t at = text.rfind(open);
  if (at == std::string_view::npos) return label;
  label.name = trim_blanks(text.substr(0, at));
  // The 2 taken off stands for the opening and closing brackets.
  label.unit = trim_blanks(text.substr(at + 1, text.size() - at - 2));
  label.has_unit = true;
  return label;
}

std::vector<std::string_view> unit_groups(std::string_view line) {
  std::vector<std::string_view> groups;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char close = line[i] == '[' ? ']' : line[i] == '(' ? ')' : '\0';
    if (close == '\0') continue;
    const std::size_t end = line.find(close, i + 1);
    // A bracket left open ends the search, and the groups found before it are kept.
    if (end == std::string_view::npos) break;
    groups.push_back(trim_blanks(line.substr(i + 1, end - i - 1)));
    // Resumes after the closing bracket, so a group nested in another is not listed again: "[a
    // (b)]" gives just "a (b)".
    i = end;
  }
  return groups;
}

// The first row sets the start, and the step too when dt is given; otherwise the second row sets
// the step. Each later row is compared with start + i * step and not with the row before it, so
// small deviations cannot build up unseen.
void TimeColumn::add(std::string_view text, std::size_t line) {
  const double time = read_number(text, line);
  if (rows_ == 0) {
    start_ = time;
    // The text is kept beside the value because decimal_difference needs the digits as written.
    start_text_.assign(text);
    first_line_ = line;
    if (given_) step_ = *given_;
    ++rows_;
    return;
  }
  if (rows_ == 1 && !given_) {
    step_ = decimal_difference(text, start_text_);
    // Equal or falling first times are refused here, which also keeps the division below from
    // meaning nothing.
    if (!(step_ > 0)) {
      refuse(line, "time " + number_text(time) + " s does not follow the first time " + number_text(start_) +
                       " s: the time step must be positive");
    }
  }
  // Where the time should be, and how many steps it is away from there.
  const double expected = start_ + static_cast<double>(rows_) * step_;
  // With start 0 and step 0.01 the third row should be 0.02; a time of 0.0200001 is 1e-5 of a step
  // off and fails a tolerance of 1e-6.
  const double off = (time - expected) / step_;
  if (!(std::fabs(off) <= tolerance_)) {
    // The expected time to 12 digits: its double's last digits are the sum's
    // rounding, not the file's.
    char steps[32], at[32];
    std::snprintf(steps, sizeof steps, "%.3g", off);
    std::snprintf(at, sizeof at, "%.12g", expected);
    refuse(line, "time " + number_text(time) + " s should be " + at + " s (row " + std::to_string(rows_ + 1) +
                     " at the uniform step " + number_text(step_) + " s " +
                     (given_ ? "given as dt" : "of the first two times") + "): " + steps + " of a step off, at most " +
                     number_text(tolerance_) + " allowed");
  }
  ++rows_;
}

// Called after the last row, since only then is it known that no second time follows. One row is
// enough when dt is given.
void TimeColumn::finish() const {
  if (rows_ == 1 && !given_) refuse(first_line_, "a single time gives no time step: give dt");
}

}  // namespace synthoseis::kit::records::detail
