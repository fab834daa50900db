/*
 * Refills a stream buffer with one read of the descriptor at a time, returning eof at the end of
 * input and throwing when the read fails.
 */
#include "driver/standard_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/list_input.h"

namespace synthoseis {

DescriptorInput::int_type DescriptorInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  while (true) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got > 0) {
      setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
      return traits_type::to_int_type(buffer_[0]);
    }
    if (got == 0) return traits_type::eof();
    // A read interrupted by a signal (EINTR) is simply made again; another error leaves through
    // the exception.
    if (errno != EINTR) throw InputUnreadable(std::strerror(errno));
  }
}

}  // namespace synthoseis
