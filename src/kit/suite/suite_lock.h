// The lock of a suite folder (DIR/.suite.lock, an flock): where two writers
// of one suite meet, one waits for the other. `suite scale` holds it
// exclusively while it writes and renames its files; a member put into
// place, a check reading the members and a suite.json written hold it
// shared or exclusively for as long as they read or write, so that none of
// them sees a scale half done or writes a factor another process is
// changing. Members that run hold no lock while they run.
#pragma once

#include <filesystem>
#include <string>

namespace synthoseis::kit {

class SuiteLock {
 public:
  enum class Mode { shared, exclusive };
  // Waits for the lock. A process that already holds the lock of this
  // folder holds it once more (nothing is asked again). A folder whose lock
  // file can be neither made nor opened (a folder the user may only read)
  // is not locked; failure() says why.
  SuiteLock(const std::filesystem::path& root, Mode mode);
  ~SuiteLock();
  SuiteLock(const SuiteLock&) = delete;
  SuiteLock& operator=(const SuiteLock&) = delete;
  const std::string& failure() const { return failure_; }

 private:
  std::string key_;
  bool held_ = false;
  std::string failure_;
};

}  // namespace synthoseis::kit
