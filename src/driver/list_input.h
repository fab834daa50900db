// Reading the input deck: its lines one at a time, text lines whole, and
// free-format values (list input) spread over as many lines as they need.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <istream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace synthoseis {

// Raised by the deck's source when it cannot be read at all; the text is
// the reason. DeckLines turns it into a reading failure at its line.
class InputUnreadable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Width of a text line of the deck (title, unit line, comment lines).
inline constexpr std::size_t kTextLineWidth = 80;

// The deck's lines, taken from the stream one at a time as the reads ask for
// them: nothing beyond the line being read is ever consumed, so a run that
// stops leaves the rest of its input unread. A line ends at a line feed; a
// carriage return just before it belongs to the line end; the last line
// counts even without its line feed.
class DeckLines {
 public:
  // `lines_before` counts lines already taken from the stream by someone
  // else, so that diagnostics number lines from the start of the stream.
  explicit DeckLines(std::istream& input, std::int64_t lines_before = 0);
  DeckLines(const DeckLines&) = delete;
  DeckLines& operator=(const DeckLines&) = delete;

  // Moves to the next line; false when the input has no more lines. Input
  // that cannot be read (InputUnreadable raised through a stream with badbit
  // among its exceptions, or a line too long for the memory available) ends
  // the run with DeckReadError naming the cause.
  bool advance();

  // The line moved to last (without its line end).
  const std::string& current() const { return current_; }

  // 1-based number of the line moved to last (0 before the first). 64 bits:
  // a read may skip any number of blank lines, beyond the 32-bit range.
  std::int64_t line_number() const { return line_number_; }

  // Ends the run on unreadable input (DeckReadError), naming the current
  // line in the diagnostic.
  [[noreturn]] void fail(std::string_view message) const;

  // Ends the run because a read needs a line the deck does not have.
  [[noreturn]] void fail_at_end_of_input() const;

 private:
  [[noreturn]] void fail_unreadable(std::string_view cause);

  std::istream& input_;
  std::string current_;
  std::int64_t line_number_;
  bool exhausted_ = false;
};

// Reads the next line as text: its first 80 characters, blank-padded.
std::string read_text_line(DeckLines& lines);

// Where one value of a free-format read goes: a 32-bit integer or a 64-bit
// real. A null value leaves the variable as it was.
class ListItem {
 public:
  ListItem(std::int32_t& value) : integer_(&value) {}
  ListItem(double& value) : real_(&value) {}

  bool is_integer() const { return integer_ != nullptr; }
  std::int32_t& integer() const { return *integer_; }
  double& real() const { return *real_; }

 private:
  std::int32_t* integer_ = nullptr;
  double* real_ = nullptr;
};

// One free-format read: starts on the next line of the deck and fills the
// items in order, continuing on further lines as long as values are missing.
// Whatever follows the last value on its line is ignored, so the next read
// starts on a fresh line. With no items it still takes one whole line.
// Unreadable values and the end of the deck end the run with DeckReadError.
void read_values(DeckLines& lines, std::span<const ListItem> items);
void read_values(DeckLines& lines, std::initializer_list<ListItem> items);

}  // namespace synthoseis
