#include "kit/suite/suite_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace synthoseis::kit {

namespace {

// The locks this process holds, by folder: one descriptor each, taken
// once however many holders nest (a second flock of the same file from
// this process would wait for itself).
struct Held {
  int fd = -1;
  int holders = 0;
};
std::map<std::string, Held>& held_locks() {
  static std::map<std::string, Held> locks;
  return locks;
}

}  // namespace

SuiteLock::SuiteLock(const std::filesystem::path& root, Mode mode) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::weakly_canonical(root, error);
  key_ = (error ? root : folder).string();
  Held& held = held_locks()[key_];
  if (held.holders > 0) {
    ++held.holders;
    held_ = true;
    return;
  }
  const std::string path = (root / ".suite.lock").string();
  // Only a writer makes the lock file: a reader of a folder that has none
  // (a folder that is no suite, or a suite no writer of this version has
  // touched) leaves it as it is and has nothing to wait for.
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (mode == Mode::exclusive ? O_CREAT : 0), 0666);
  if (fd < 0 && errno != ENOENT) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && mode == Mode::shared) {
    held_locks().erase(key_);
    return;
  }
  if (fd < 0) {
    failure_ = "cannot lock " + root.string() + ": " + std::strerror(errno);
    held_locks().erase(key_);
    return;
  }
  int locked = 0;
  do {
    locked = ::flock(fd, mode == Mode::exclusive ? LOCK_EX : LOCK_SH);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    failure_ = "cannot lock " + root.string() + ": " + std::strerror(errno);
    ::close(fd);
    held_locks().erase(key_);
    return;
  }
  held.fd = fd;
  held.holders = 1;
  held_ = true;
}

SuiteLock::~SuiteLock() {
  if (!held_) return;
  auto found = held_locks().find(key_);
  if (found == held_locks().end()) return;
  if (--found->second.holders > 0) return;
  ::close(found->second.fd);  // closing the descriptor releases the lock
  held_locks().erase(found);
}

}  // namespace synthoseis::kit
