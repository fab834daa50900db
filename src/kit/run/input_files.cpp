/*
 * Reads a whole input into a string, opened either by path or by name within an open folder. Both
 * ways hand their descriptor to read_open_file, which examines the open file rather than its path,
 * so the file checked is the one read.
 */
#include "kit/run/input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace synthoseis::kit {

namespace {

// Closes the descriptor on every way out.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The shift divides by 1,048,576 and drops the remainder: 300,000,000 bytes gives "286 MiB".
std::string size_text(std::uintmax_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Reads the open file to its end; false with the reason.
bool read_open_file(Descriptor& file, const std::string& name, std::string& content, std::string& reason) {
  if (file.fd < 0) {
    reason = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (::fstat(file.fd, &status) != 0) {
    reason = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  // A folder can be opened read-only, so it has to be caught here to get its own reason.
  if (S_ISDIR(status.st_mode)) {
    reason = name + " is a folder, not a file";
    return false;
  }
  // Only a regular file's st_size tells its length; pipes and devices are held to the limit in the
  // loop below.
  const bool regular = S_ISREG(status.st_mode);
  if (regular && static_cast<std::uintmax_t>(status.st_size) > kLargestInput) {
    reason = too_large_text(name, static_cast<std::uintmax_t>(status.st_size));
    return false;
  }
  content.clear();
  if (regular) content.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[1 << 16];
  while (true) {
    const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
    // Only a count of 0 means the end; a pipe may return less than a full buffer before it.
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      reason = "cannot read " + name + ": " + std::strerror(errno);
      return false;
    }
    // Tested before appending, so content never passes the limit, even when a regular file grows
    // after fstat. On a false return content may hold the part already read.
    if (content.size() + static_cast<std::size_t>(got) > kLargestInput) {
      reason = name + " holds more than the " + size_text(kLargestInput) + " the companion reads";
      return false;
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace

std::string too_large_text(const std::string& name, std::uintmax_t bytes) {
  return name + " is " + size_text(bytes) + ", more than the " + size_text(kLargestInput) + " the companion reads";
}

bool read_input_file(const std::filesystem::path& path, std::string& content, std::string& reason) {
  Descriptor file;
  do {
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (file.fd < 0 && errno == EINTR);
  return read_open_file(file, path.string(), content, reason);
}

bool read_input_file_at(int folder_fd, const std::string& name, const std::filesystem::path& shown,
                        std::string& content, std::string& reason) {
  Descriptor file;
  do {
    // A relative name is looked up in folder_fd, while an absolute one would ignore it.
    file.fd = ::openat(folder_fd, name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (file.fd < 0 && errno == EINTR);
  return read_open_file(file, (shown / name).string(), content, reason);
}

}  // namespace synthoseis::kit
