#include "driver/list_input.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

#include "base/stop.h"

namespace synthoseis {

namespace {

// Largest repeat count accepted in front of an asterisk (r*value).
constexpr std::int64_t kMaxRepeatCount = 200000000;

constexpr std::string_view kSemicolonMessage =
    "Semicolon not allowed as separator with DECIMAL='point'";

std::string numbered(std::string_view before, std::size_t item, std::string_view after) {
  std::string text(before);
  text += std::to_string(item);
  text += after;
  return text;
}

std::string bad_value_message(const ListItem& item, std::size_t item_number) {
  return item.is_integer() ? numbered("Bad integer for item ", item_number, " in list input")
                           : numbered("Bad real number in item ", item_number, " of list input");
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Characters that end a value: the separators, the slash that ends a read,
// and the semicolon, which is refused as soon as it is met.
bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/' || c == ';'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// Text that begins like a number: a digit, a sign or a decimal point.
bool looks_numeric(std::string_view text) {
  if (text.empty()) return false;
  const char c = text.front();
  return is_digit(c) || c == '+' || c == '-' || c == '.';
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lower(text[i]) != word[i]) return false;
  }
  return true;
}

enum class Parse { kOk, kBad, kOverflow };

// An integer: optional sign, then decimal digits; it must fit 32 bits, the
// negative range reaching one further than the positive one.
Parse parse_integer(std::string_view text, std::int32_t& value) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!all_digits(text)) return Parse::kBad;
  const std::int64_t limit = negative ? std::int64_t{2147483648} : std::int64_t{2147483647};
  std::int64_t magnitude = 0;
  for (char c : text) {
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) return Parse::kOverflow;
  }
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return Parse::kOk;
}

// A real: optional sign, digits with an optional point (at least one digit
// on one side), and an optional exponent introduced by E, D or Q in either
// case, or by its own sign alone (1.5+3); or the words Inf, Infinity and
// NaN, the last optionally followed by a parenthesised text. The text is
// rewritten in the C library's notation and converted by strtod, whose
// conversion is correctly rounded.
bool parse_real(std::string_view text, double& value) {
  std::string clean;
  clean.reserve(text.size() + 2);
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    clean += text.front();
    text.remove_prefix(1);
  }
  if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity")) {
    clean += "inf";
  } else if (text.size() >= 3 && equals_ignoring_case(text.substr(0, 3), "nan")) {
    // NaN(...) with any text up to the first closing parenthesis, which
    // must end the value; strtod gets no payload to read.
    const std::string_view tail = text.substr(3);
    if (!tail.empty() && (tail.front() != '(' || tail.find(')') != tail.size() - 1)) return false;
    clean += "nan";
  } else {
    std::size_t i = 0;
    std::size_t mantissa_digits = 0;
    while (i < text.size() && is_digit(text[i])) clean += text[i++], ++mantissa_digits;
    if (i < text.size() && text[i] == '.') {
      clean += text[i++];
      while (i < text.size() && is_digit(text[i])) clean += text[i++], ++mantissa_digits;
    }
    if (mantissa_digits == 0) return false;
    if (i < text.size()) {
      const char c = lower(text[i]);
      if (c == 'e' || c == 'd' || c == 'q') {
        ++i;
        clean += 'e';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) clean += text[i++];
      } else if (c == '+' || c == '-') {
        clean += 'e';
        clean += text[i++];
      } else {
        return false;
      }
      const std::size_t exponent_start = i;
      while (i < text.size() && is_digit(text[i])) clean += text[i++];
      if (i == exponent_start || i != text.size()) return false;
    }
  }
  value = std::strtod(clean.c_str(), nullptr);
  return true;
}

// Walks a free-format read through the deck's lines.
class ValueScanner {
 public:
  explicit ValueScanner(DeckLines& lines) : lines_(lines) {}

  bool at_line_end() const { return position_ >= lines_.current().size(); }
  char peek() const { return lines_.current()[position_]; }
  void skip_char() { ++position_; }

  void skip_blanks() {
    while (!at_line_end() && is_blank(peek())) ++position_;
  }

  // Skips blanks and whole lines up to the next character that is not a
  // blank; the deck ending first ends the run.
  char next_nonblank() {
    for (;;) {
      skip_blanks();
      if (!at_line_end()) return peek();
      if (!lines_.advance()) lines_.fail_at_end_of_input();
      position_ = 0;
    }
  }

  std::string_view take_value() {
    const std::string_view line = lines_.current();
    const std::size_t start = position_;
    while (!at_line_end() && !ends_value(peek())) ++position_;
    return line.substr(start, position_ - start);
  }

  [[noreturn]] void fail(std::string_view message) const { lines_.fail(message); }

 private:
  DeckLines& lines_;
  std::size_t position_ = 0;
};

// Converts one value text (without its repeat count) for the item and
// stores it there.
void store_value(const ValueScanner& scan, std::string_view text, const ListItem& item,
                 std::size_t item_number) {
  if (item.is_integer()) {
    switch (parse_integer(text, item.integer())) {
      case Parse::kOk:
        return;
      case Parse::kOverflow:
        scan.fail(numbered("Integer overflow while reading item ", item_number, ""));
      case Parse::kBad:
        scan.fail(bad_value_message(item, item_number));
    }
  }
  if (!parse_real(text, item.real())) scan.fail(bad_value_message(item, item_number));
}

}  // namespace

DeckLines::DeckLines(std::istream& input, std::int64_t lines_before)
    : input_(input), line_number_(lines_before) {}

bool DeckLines::advance() {
  if (exhausted_) return false;
  bool got_line = false;
  try {
    got_line = static_cast<bool>(std::getline(input_, current_));
  } catch (const InputUnreadable& failure) {
    fail_unreadable(failure.what());
  } catch (const std::bad_alloc&) {
    fail_unreadable("line too long for the memory available");
  }
  if (!got_line) {
    // Nothing left (or the stream failed): no further line, ever.
    exhausted_ = true;
    current_.clear();
    return false;
  }
  // A carriage return belongs to the line end only when a line feed follows
  // it; on the last line without a line feed it is an ordinary character.
  const bool ended_by_line_feed = !input_.eof();
  if (ended_by_line_feed && !current_.empty() && current_.back() == '\r') current_.pop_back();
  ++line_number_;
  return true;
}

void DeckLines::fail(std::string_view message) const {
  throw DeckReadError("Error reading the input deck at line " + std::to_string(line_number_) +
                      ": " + std::string(message));
}

void DeckLines::fail_unreadable(std::string_view cause) {
  exhausted_ = true;
  current_ = std::string();
  throw DeckReadError("Error reading the input deck at line " + std::to_string(line_number_ + 1) +
                      ": " + std::string(cause));
}

void DeckLines::fail_at_end_of_input() const {
  throw DeckReadError("Error reading the input deck at line " +
                      std::to_string(line_number_ + 1) + " (end of input): End of file");
}

std::string read_text_line(DeckLines& lines) {
  if (!lines.advance()) lines.fail_at_end_of_input();
  std::string text = lines.current().substr(0, kTextLineWidth);
  text.resize(kTextLineWidth, ' ');
  return text;
}

void read_values(DeckLines& lines, std::initializer_list<ListItem> items) {
  read_values(lines, std::span<const ListItem>(items.begin(), items.size()));
}

void read_values(DeckLines& lines, std::span<const ListItem> items) {
  if (!lines.advance()) lines.fail_at_end_of_input();
  ValueScanner scan(lines);

  // One comma may stand between two values; a further one, or one before the
  // first value of the read, is a null value. Blanks and line ends around a
  // comma belong to it.
  bool comma_seen = true;
  std::size_t next = 0;
  while (next < items.size()) {
    const char start = scan.next_nonblank();
    if (start == '/') return;
    if (start == ';') scan.fail(kSemicolonMessage);
    if (start == ',') {
      scan.skip_char();
      if (comma_seen) ++next;
      comma_seen = true;
      continue;
    }

    const std::size_t item_number = next + 1;
    std::string_view text = scan.take_value();
    std::int64_t copies = 1;
    if (const std::size_t asterisk = text.find('*'); asterisk != std::string_view::npos) {
      // r*value stands for r copies of the value, r* for r null values.
      const std::string_view count = text.substr(0, asterisk);
      if (!all_digits(count)) {
        // A count written like a number but not as a plain unsigned integer
        // (1.5*3, +2*3) is a bad count; any other text before an asterisk
        // is simply not a value.
        if (looks_numeric(count)) {
          scan.fail(numbered("Bad repeat count in item ", item_number, " of list input"));
        }
        scan.fail(bad_value_message(items[next], item_number));
      }
      copies = 0;
      for (char c : count) {
        copies = copies * 10 + (c - '0');
        if (copies > kMaxRepeatCount) {
          scan.fail(numbered("Repeat count overflow in item ", item_number, " of list input"));
        }
      }
      if (copies == 0) scan.fail(numbered("Zero repeat count in item ", item_number, " of list input"));
      text.remove_prefix(asterisk + 1);
    }

    if (text.empty()) {
      next += static_cast<std::size_t>(std::min<std::int64_t>(copies, items.size() - next));
    } else {
      // Each copy is converted for the type of the item it reaches.
      for (std::int64_t copy = 0; copy < copies && next < items.size(); ++copy, ++next) {
        store_value(scan, text, items[next], next + 1);
      }
    }

    // The separator after a value: blanks, then a comma, a slash or the line
    // end. A semicolon standing there is refused, even after the last value.
    comma_seen = false;
    scan.skip_blanks();
    if (scan.at_line_end()) continue;
    const char after = scan.peek();
    if (after == ';') scan.fail(kSemicolonMessage);
    if (after == '/') return;
    if (after == ',') {
      scan.skip_char();
      comma_seen = true;
    }
  }
}

}  // namespace synthoseis
