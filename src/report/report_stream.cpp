#include "report/report_stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace synthoseis {

namespace {

// Buffered text beyond this size goes out without waiting for a flush
// point: the time-history table alone can hold some 7 MB.
constexpr std::size_t kAutomaticFlushSize = 1 << 16;

thread_local ReportStream* redirected_report = nullptr;

}  // namespace

ReportStream::ReportStream() = default;
ReportStream::ReportStream(int fd) : fd_(fd) {}
ReportStream::~ReportStream() = default;

ReportStream& ReportStream::standard_output() {
  static ReportStream stream(STDOUT_FILENO);
  return stream;
}

void ReportStream::append(std::string_view text) {
  buffer_.append(text);
  if (fd_ >= 0 && buffer_.size() >= kAutomaticFlushSize) flush();
}

bool ReportStream::take_open_line(std::string& line, int& position) {
  if (!line_is_open_) return false;
  line.swap(open_line_);
  open_line_.clear();
  position = open_position_;
  line_is_open_ = false;
  return true;
}

void ReportStream::leave_line_open(std::string& line, int position) {
  open_line_.swap(line);
  open_position_ = position;
  line_is_open_ = true;
}

namespace {

// Waits until the descriptor can take more output; false when waiting
// itself fails.
bool wait_until_writable(int fd) {
  pollfd request{fd, POLLOUT, 0};
  while (true) {
    const int ready = ::poll(&request, 1, -1);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace

void ReportStream::set_flush_hook(std::function<void()> at_flush) { at_flush_ = std::move(at_flush); }

void ReportStream::flush() {
  if (fd_ < 0) {
    if (at_flush_) at_flush_();
    return;
  }
  if (failed_) {
    buffer_.clear();
    return;
  }
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t written = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    // A descriptor left non-blocking by a parent process: the reader is
    // slower than the run, not gone.
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_until_writable(fd_)) {
      continue;
    }
    failed_ = true;
    buffer_.clear();
    throw ReportWriteError(written < 0 ? std::strerror(errno) : "nothing written");
  }
  buffer_.clear();
}

ReportStream& current_report() {
  return redirected_report != nullptr ? *redirected_report : ReportStream::standard_output();
}

ReportRedirect::ReportRedirect(ReportStream& target) : previous_(redirected_report) {
  redirected_report = &target;
}

ReportRedirect::~ReportRedirect() { redirected_report = previous_; }

void FLUSH_REPORT() { current_report().flush(); }

std::string ReportStream::take_text() {
  std::string text;
  text.swap(buffer_);
  return text;
}

}  // namespace synthoseis
