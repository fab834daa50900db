// The stop: the one way a run ends on one of the program's own checks.
// STOP raises RunStop wherever the check is made, in the driver or deep in a
// numerical routine; the top of the program catches it, keeps the report
// written so far, writes on standard error the note on raised floating-point
// exceptions (when there are any) and "STOP " followed by the message, and
// ends the run with exit status 0. Error lines that precede a stop are
// written by the caller (free-format lines) before it calls STOP.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace synthoseis {

// Raised by STOP and caught once, at the top of the program. A routine that
// explains its stop with error lines in the report (free-format lines)
// hands their texts over with the stop; the top of the program writes them
// as the last lines of the report, so a routine below the report never
// writes to it.
class RunStop : public std::runtime_error {
 public:
  explicit RunStop(std::string message, std::vector<std::string> error_lines = {})
      : std::runtime_error(message),
        message_(std::move(message)),
        error_lines_(std::move(error_lines)) {}
  const std::string& message() const { return message_; }
  const std::vector<std::string>& error_lines() const { return error_lines_; }

 private:
  std::string message_;
  std::vector<std::string> error_lines_;
};

// Raised when the deck cannot be read; the diagnostic names the failure,
// its item and the deck line. Ends the run with exit status 2.
class DeckReadError : public std::runtime_error {
 public:
  explicit DeckReadError(std::string diagnostic)
      : std::runtime_error(diagnostic), diagnostic_(std::move(diagnostic)) {}
  const std::string& diagnostic() const { return diagnostic_; }

 private:
  std::string diagnostic_;
};

// Ends the run with the stop message, after the error lines (texts of
// free-format lines, in order) when there are any.
[[noreturn]] void STOP(std::string_view message);
[[noreturn]] void STOP(std::string_view message, std::initializer_list<std::string_view> error_lines);

// The note on the floating-point exceptions raised so far, as written on
// standard error before the stop line ("" when none is raised): invalid,
// division by zero, overflow, underflow and denormal operand, in that order.
std::string floating_point_exception_note();

// Exit statuses of the process.
inline constexpr int kExitNormal = 0;           // normal end and every stop
inline constexpr int kExitRunFailure = 1;       // the report could not be written, or the
                                                // system refused what the run needs
inline constexpr int kExitUnreadableInput = 2;  // the deck could not be read

}  // namespace synthoseis
