// The deck's source: standard input read straight from its descriptor, so
// that a failure to read it is told apart from the end of the deck.
#pragma once

#include <array>
#include <streambuf>

namespace synthoseis {

// A read-only stream buffer over a file descriptor. A read that fails (a
// directory, a closed or write-only descriptor, an I/O error) raises
// InputUnreadable naming the system's reason; a stream over this buffer
// that has badbit among its exceptions passes it on to the reader, which
// names the deck line it was after.
class DescriptorInput : public std::streambuf {
 public:
  explicit DescriptorInput(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override;

 private:
  int fd_;
  std::array<char, 1 << 16> buffer_;
};

}  // namespace synthoseis
