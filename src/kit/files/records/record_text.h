// The pieces every record reader shares: the refusal that names a line,
// lines and fields of a text, decimal numbers read exactly, column labels
// with their units, and a time column checked uniform as it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace synthoseis::kit::records::detail {

// Why a file cannot be read, at a line (0: no line in particular). Thrown
// inside the readers and caught at their edge, where it becomes one line.
struct RecordRefusal {
  std::size_t line = 0;
  std::string message;
};
[[noreturn]] void refuse(std::size_t line, std::string message);

// The lines of a text one at a time, numbered from 1, without their line
// ends (a carriage return before the line feed is dropped too).
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}
  // The next line; false after the last.
  bool next(std::string_view& line);
  std::size_t number() const { return number_; }
  // The bytes not yet returned.
  std::size_t remaining() const { return text_.size() - position_; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  std::size_t number_ = 0;
};

// The text without leading and trailing blanks (spaces, tabs, form feeds).
std::string_view trim_blanks(std::string_view s);
bool is_blank_line(std::string_view line);
// A line whose first character after blanks is '#'.
bool is_comment_line(std::string_view line);
std::string upper(std::string_view s);
std::string lower(std::string_view s);

// A piece of a file in a message: quoted, at most 40 characters, with
// anything but printable ASCII shown as '?'.
std::string shown(std::string_view text);

// "1 value", "3 values".
std::string values_text(std::size_t count);

// The shortest text that reads back as exactly this double.
std::string number_text(double value);

// Fields separated by blanks.
void blank_fields(std::string_view line, std::vector<std::string_view>& fields);
// Fields of fixed-width numeric columns: separated by blanks, and also
// before a sign that follows a digit or a point, as in "1.13E-02-5.79E-03"
// where a negative value fills its column.
void column_number_fields(std::string_view line, std::vector<std::string_view>& fields);
// Fields separated by commas, each without its surrounding blanks; a field
// in double quotes may hold commas ("" is a quote inside it).
void comma_fields(std::string_view line, std::vector<std::string_view>& fields, std::vector<std::string>& unquoted);

// A decimal number ("-.8090828E-04", "2.5e-02", "7", "1.0D-03"), parsed
// correctly rounded to the nearest double. NaN, infinities, values beyond
// the range of a double and anything that is not a number are refused at
// the line. A value too small for a double reads as zero, its correctly
// rounded value.
double read_number(std::string_view token, std::size_t line);
bool is_number(std::string_view token);
// A whole number of samples or lines ("18000"), refused unless it is one.
std::uint64_t read_count(std::string_view token, std::size_t line, const char* what);

// The difference later - earlier of two decimal texts, worked out in
// decimal and rounded once, so that "10.02" - "10.00" is the double nearest
// 0.02; the difference of the doubles where the texts are too long for that.
double decimal_difference(std::string_view later, std::string_view earlier);

// A column label with its unit in brackets or parentheses at its end:
// "Acceleration [g]", "NS (cm/s/s)", "N-S(cm/s/s)", "time".
struct Label {
  std::string_view name;  // without the unit
  std::string_view unit;  // the text inside the brackets
  bool has_unit = false;
};
Label read_label(std::string_view text);
// Every bracketed or parenthesised group of a line, in order.
std::vector<std::string_view> unit_groups(std::string_view line);

// A time column read row by row: its step is the difference of its first
// two times (in decimal), or the step given; every time must then lie
// within `tolerance` steps of start + i * step.
class TimeColumn {
 public:
  TimeColumn(std::optional<double> given_step, double tolerance) : given_(given_step), tolerance_(tolerance) {}
  void add(std::string_view text, std::size_t line);
  // After the last row: refuses a single time without a given step.
  void finish() const;
  std::size_t rows() const { return rows_; }
  double start() const { return start_; }
  double step() const { return step_; }
  std::size_t first_line() const { return first_line_; }

 private:
  std::optional<double> given_;
  double tolerance_;
  std::size_t rows_ = 0;
  std::size_t first_line_ = 0;
  double start_ = 0;
  double step_ = 0;
  std::string start_text_;
};

}  // namespace synthoseis::kit::records::detail
