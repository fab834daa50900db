#include "report/report_stream.h"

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

void ReportStream::flush() {
  if (fd_ < 0) return;
  std::size_t done = 0;
  while (done < buffer_.size() && !failed_) {
    const ssize_t written = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      failed_ = true;
      failure_ = written < 0 ? std::strerror(errno) : "nothing written";
    }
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

}  // namespace synthoseis
