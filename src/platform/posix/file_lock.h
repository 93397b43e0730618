#pragma once

// An exclusive advisory lock (flock) on a lock file, held for the object's lifetime. Separate
// processes (and separate objects in one process) that lock the same path take turns.

#include <filesystem>

namespace stowmere {

class ExclusiveFileLock {
 public:
  // Creates the lock file when needed and waits until the lock is ours. SystemError on failure.
  explicit ExclusiveFileLock(const std::filesystem::path& path);
  ~ExclusiveFileLock();
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace stowmere
