// The report stream: every report line, warning and error line goes through
// one ReportStream. The process-wide stream is bound to standard output and
// buffered between flush points; a stream can also collect its text in
// memory (tests, and work done apart whose lines must keep their order).
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace synthoseis {

namespace testing_support {
class CapturedReport;
}

// Raised when the report cannot be written to standard output; the text
// names the system's reason.
class ReportWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ReportStream {
 public:
  // A stream that keeps its text in memory.
  ReportStream();
  ReportStream(const ReportStream&) = delete;
  ReportStream& operator=(const ReportStream&) = delete;
  ~ReportStream();

  // The stream bound to the process's standard output.
  static ReportStream& standard_output();

  // Appends finished text (whole lines, each ending with a line feed).
  void append(std::string_view text);

  // The line left open by a non-advancing write. take_open_line moves its
  // characters into `line` (swapping storage, so a reused line allocates
  // nothing) and sets `position` to the 0-based column where the next
  // character goes; it returns false, changing nothing, when no line is
  // open. leave_line_open keeps `line` open at `position` for the next
  // write, swapping storage the same way.
  bool take_open_line(std::string& line, int& position);
  void leave_line_open(std::string& line, int position);

  // Forces everything appended so far out to standard output (for the
  // process-wide stream); a memory stream keeps its text. While standard
  // output cannot take more (a non-blocking descriptor), it waits until it
  // can. A write that fails raises ReportWriteError: the run ends there
  // rather than compute a report nobody receives.
  void flush();

  // For a memory stream: `at_flush` is called at every flush point, where a
  // run has finished a section, a motion or a sweep. The companion watches
  // a long run there (a request to stop it); what the hook raises leaves
  // the flush as a failed write would, and ends the run.
  void set_flush_hook(std::function<void()> at_flush);

  // A memory stream's finished lines, moved out: the stream is left empty.
  // For a program that runs report-writing stages for their results alone
  // and keeps only the lines it wants.
  std::string take_text();

 private:
  // Only the tests' report capture reads the text a memory stream collects.
  friend class testing_support::CapturedReport;

  explicit ReportStream(int fd);

  int fd_ = -1;  // -1: memory stream
  std::function<void()> at_flush_;
  std::string buffer_;
  std::string open_line_;
  int open_position_ = 0;
  bool line_is_open_ = false;
  bool failed_ = false;  // a write failed: nothing more goes out
};

// The stream the calling thread writes to: standard output unless a
// ReportRedirect is active on this thread.
ReportStream& current_report();

// Sends the calling thread's report lines to another stream while alive.
class ReportRedirect {
 public:
  explicit ReportRedirect(ReportStream& target);
  ReportRedirect(const ReportRedirect&) = delete;
  ReportRedirect& operator=(const ReportRedirect&) = delete;
  ~ReportRedirect();

 private:
  ReportStream* previous_;
};

// Forces everything written so far to standard output.
void FLUSH_REPORT();

}  // namespace synthoseis
