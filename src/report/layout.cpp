/*
 * Turns a layout template into a flat list of items once, then applies that list to values to
 * build report lines. The constructor runs the parser, which fills the Program and settles where
 * it restarts when values remain. A report write takes over any line left open earlier, runs the
 * program on it, then ends the line or hands it back open with its column. Editing to text runs
 * the same program without the report stream and keeps just the first line.
 */
#include "report/layout.h"

#include <cctype>
#include <stdexcept>

#include "report/layout_program.h"
#include "report/report_stream.h"

namespace synthoseis {

namespace {

using Program = LayoutTemplate::Program;
using Op = Program::Op;

// Bounds that keep a mistyped template from exhausting memory; the
// program's largest count is 80.
constexpr int kMaxCount = 10000;
constexpr std::size_t kMaxItems = 100000;
// Matches the limit in number_edit.cpp, so too wide a numeric field fails when the template is
// parsed, not when a value is first edited.
constexpr int kMaxWidth = 255;

// Reads the template text into a Program. Blanks are insignificant outside
// literals, so every read below skips them first.
class TemplateParser {
 public:
  TemplateParser(std::string_view text, Program& program) : text_(text), program_(program) {}

  void parse() {
    skip_blanks();
    expect('(');
    parse_list(true);
    skip_blanks();
    if (at_ < text_.size()) fail("text after the closing parenthesis");
    // run_program relies on this flag: restarting at items that consume no value would loop
    // forever. In "(I5, ('*'))" the restart point is the literal, so a second value throws
    // instead.
    program_.has_data_after_reversion = false;
    for (std::size_t i = program_.reversion; i < program_.items.size(); ++i) {
      if (layout_detail::is_data(program_.items[i].op)) program_.has_data_after_reversion = true;
    }
  }

 private:
  enum class Last { kStart, kItem, kComma, kSlash };

  [[noreturn]] void fail(const std::string& why) const {
    throw std::logic_error("layout template \"" + std::string(text_) + "\": " + why +
                           " at column " + std::to_string(at_ + 1));
  }

  void skip_blanks() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }

  // Returns the next nonblank character in upper case without consuming it, so descriptors may be
  // written in lower case; '\0' marks the end of the text.
  char peek() {
    skip_blanks();
    return at_ < text_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(text_[at_])))
                              : '\0';
  }

  void expect(char wanted) {
    if (peek() != wanted) fail(std::string("expected '") + wanted + "'");
    ++at_;
  }

  // An unsigned count; blanks between its digits are ignored. -1 if there is
  // no digit here.
  int read_count() {
    if (!std::isdigit(static_cast<unsigned char>(peek()))) return -1;
    int value = 0;
    while (std::isdigit(static_cast<unsigned char>(peek()))) {
      value = value * 10 + (text_[at_++] - '0');
      // Checked after each digit, so value is at most 10000 before the next multiplication and
      // cannot overflow an int.
      if (value > kMaxCount) fail("count too large");
    }
    return value;
  }

  int read_positive(const char* what) {
    const int value = read_count();
    // A missing number (-1) and a written zero both fail here.
    if (value < 1) fail(std::string(what) + " must be a positive number");
    return value;
  }

  void add(Program::Item item) {
    if (program_.items.size() >= kMaxItems) fail("template too long");
    program_.items.push_back(item);
  }

  // The characters between apostrophes; two apostrophes stand for one.
  std::string read_literal() {
    // From here the text is read directly, not through peek(), so blanks and lower case inside the
    // literal survive.
    ++at_;  // opening apostrophe
    std::string literal;
    for (;;) {
      if (at_ >= text_.size()) fail("unterminated literal");
      const char c = text_[at_++];
      if (c != '\'') {
        literal.push_back(c);
      } else if (at_ < text_.size() && text_[at_] == '\'') {
        literal.push_back('\'');
        ++at_;
      } else {
        return literal;
      }
    }
  }

  void add_literal(const std::string& literal, int repeat) {
    if (literal.size() * static_cast<std::size_t>(repeat) > kMaxItems) fail("literal too long");
    Program::Item item{Op::kLiteral};
    item.offset = static_cast<std::uint32_t>(program_.literals.size());
    // 80'*' becomes one item of 80 characters, whereas 80('*') becomes 80 items that share one
    // character of the pool.
    for (int r = 0; r < repeat; ++r) program_.literals.append(literal);
    item.length = static_cast<std::uint32_t>(program_.literals.size() - item.offset);
    add(item);
  }

  int read_width() {
    const int width = read_positive("field width");
    if (width > kMaxWidth) fail("field width too large");
    return width;
  }

  void parse_real_descriptor(Op op) {
    Program::Item item{op};
    item.width = read_width();
    expect('.');
    item.digits = read_count();
    if (item.digits < 0) fail("digit count missing");
    if (item.digits > kMaxWidth) fail("digit count too large");
    // F5.0 is accepted, but E and G need a digit because edit_exponent and edit_general throw
    // without one.
    if (op != Op::kFixed && item.digits < 1) fail("at least one significant digit needed");
    add(item);
  }

  // One item that is not a slash.
  void parse_item(bool top_level) {
    const int count = read_count();
    const char c = peek();
    // A number was written in front of the item. X is accepted in this branch alone, so a bare X
    // ends as an unknown item.
    if (count >= 0) {
      if (c == 'X') {
        ++at_;
        if (count < 1) fail("skip count must be positive");
        add({Op::kSkip, count});
        return;
      }
      if (count < 1) fail("repeat count must be positive");
      if (c == '\'') {
        add_literal(read_literal(), count);
        return;
      }
      if (c == '(') {
        parse_group(count, top_level);
        return;
      }
      fail("a repeat count stands only before a literal or a group");
    }
    switch (c) {
      case '\'':
        add_literal(read_literal(), 1);
        return;
      case '(':
        parse_group(1, top_level);
        return;
      case 'T':
        ++at_;
        add({Op::kTab, read_positive("tab column")});
        return;
      case 'A': {
        ++at_;
        // Plain A places a text at its own length; a written width, even 0, goes through the range
        // check.
        const int width = read_count();
        if (width < 0) {
          add({Op::kTextWhole});
        } else {
          if (width < 1 || width > kMaxWidth) fail("text field width out of range");
          add({Op::kTextField, width});
        }
        return;
      }
      case 'I':
        ++at_;
        add({Op::kInteger, read_width()});
        return;
      case 'F':
        ++at_;
        parse_real_descriptor(Op::kFixed);
        return;
      case 'E':
        ++at_;
        parse_real_descriptor(Op::kExponent);
        return;
      case 'G':
        ++at_;
        parse_real_descriptor(Op::kGeneral);
        return;
      default:
        fail("unknown item");
    }
  }

  // Expands the group in place: its items are parsed once, then copied repeat - 1 times. Indices
  // are used because add() may reallocate the vector.
  void parse_group(int repeat, bool top_level) {
    ++at_;  // '('
    const std::size_t first = program_.items.size();
    parse_list(false);
    const std::size_t last = program_.items.size();
    if (static_cast<std::size_t>(repeat) * (last - first) > kMaxItems) fail("template too long");
    for (int r = 1; r < repeat; ++r) {
      for (std::size_t i = first; i < last; ++i) add(program_.items[i]);
    }
    // Later outer groups overwrite this, so the last one wins. "(A, 2(I5, F8.3))" gives five items
    // and restarts at index 1, replaying both copies of the group.
    if (top_level) program_.reversion = first;
  }

  // Items up to and including the closing parenthesis of the list.
  void parse_list(bool top_level) {
    // Tracks the separators of this list alone; a nested group starts afresh. Commas are required
    // between items but optional around slashes: "(A/I5)" and "(A,/,I5)" parse, "(A I5)" and
    // "(A,,I5)" do not.
    Last last = Last::kStart;
    for (;;) {
      const char c = peek();
      if (c == '\0') fail("missing closing parenthesis");
      if (c == ')') {
        if (last == Last::kComma) fail("comma before closing parenthesis");
        ++at_;
        return;
      }
      if (c == ',') {
        if (last != Last::kItem && last != Last::kSlash) fail("misplaced comma");
        ++at_;
        last = Last::kComma;
        continue;
      }
      if (c == '/') {
        ++at_;
        add({Op::kSlash});
        last = Last::kSlash;
        continue;
      }
      if (last == Last::kItem) fail("comma missing between items");
      parse_item(top_level);
      last = Last::kItem;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  Program& program_;
};

// Where the lines of one template application end up: the report stream,
// or the first line only, for EDIT_TO_TEXT.
struct StreamLineEnd {
  ReportStream& stream;
  void operator()(std::string& line) const {
    line.push_back('\n');
    stream.append(line);
    line.clear();
  }
};

void write_to_report(const LayoutTemplate& layout, std::span<const FormatValue> values,
                     bool advancing) {
  ReportStream& stream = current_report();
  // Reused across calls: a table of many lines allocates nothing once the
  // line has reached its longest.
  thread_local std::string line;
  thread_local std::string scratch;
  // The buffer may still hold the text of an earlier call, including one that left its line open
  // or threw.
  line.clear();
  int position = 0;
  stream.take_open_line(line, position);
  layout_detail::LineState state{line, position};
  const StreamLineEnd end_line{stream};
  layout_detail::run_program(layout.program(), values, state, scratch, end_line);
  // An ended line gets no padding for trailing skips: "(A, 3X)" with "AB" writes two characters,
  // but left open it is padded to five.
  if (advancing) {
    end_line(line);
    return;
  }
  // The columns skipped at the end of an open line are blanks already, so
  // that the next write continues after them.
  if (static_cast<std::size_t>(state.position) > line.size()) {
    line.resize(static_cast<std::size_t>(state.position), ' ');
  }
  // The column is passed separately because a tab to the left can leave it before the end of the
  // line.
  stream.leave_line_open(line, state.position);
}

}  // namespace

LayoutTemplate::LayoutTemplate(std::string_view text) : program_(std::make_unique<Program>()) {
  // Keeps its own copy because run_program quotes the template in errors long after the caller's
  // text may be gone.
  program_->source = std::string(text);
  TemplateParser(text, *program_).parse();
}

// Defined here, where Program is a complete type, as unique_ptr needs to delete it. A moved-from
// template holds no program and must not be applied.
LayoutTemplate::~LayoutTemplate() = default;
LayoutTemplate::LayoutTemplate(LayoutTemplate&&) noexcept = default;
LayoutTemplate& LayoutTemplate::operator=(LayoutTemplate&&) noexcept = default;

void WRITE_LINE(const LayoutTemplate& layout, std::span<const FormatValue> values,
                bool advancing) {
  write_to_report(layout, values, advancing);
}

void WRITE_LINE(const LayoutTemplate& layout, std::initializer_list<FormatValue> values,
                bool advancing) {
  // The span refers to the list's temporary array, which lives until the call returns.
  write_to_report(layout, std::span<const FormatValue>(values.begin(), values.size()), advancing);
}

std::string EDIT_TO_TEXT(const LayoutTemplate& layout, std::span<const FormatValue> values) {
  constexpr std::size_t kTextLength = 80;
  std::string line;
  std::string scratch;
  std::string first_line;
  bool have_first = false;
  // A flag rather than an empty check, because an empty first line counts: "(/, A)" yields 80
  // blanks whatever the value.
  auto keep_first = [&](std::string& finished) {
    if (!have_first) {
      first_line = finished;
      have_first = true;
    }
    finished.clear();
  };
  layout_detail::LineState state{line, 0};
  layout_detail::run_program(layout.program(), values, state, scratch, keep_first);
  // The last line is never handed over by run_program; without this call a template with no slash
  // would give only blanks.
  keep_first(line);
  first_line.resize(kTextLength, ' ');
  return first_line;
}

std::string EDIT_TO_TEXT(const LayoutTemplate& layout, const FormatValue& value) {
  return EDIT_TO_TEXT(layout, std::span<const FormatValue>(&value, 1));
}

}  // namespace synthoseis
