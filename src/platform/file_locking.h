#pragma once

// Exclusive locks on lock files: processes (and objects in one process) that share a file take
// turns by locking a lock file beside it.

#include <filesystem>
#include <memory>

namespace stowmere {

// An exclusive lock, held until this object is destroyed. Move-only.
class FileLock {
 public:
  // What an adapter keeps while the lock is held; destroying it releases the lock.
  class Holding {
   public:
    virtual ~Holding() = default;
  };

  explicit FileLock(std::unique_ptr<Holding> holding) : holding_(std::move(holding)) {}

 private:
  std::unique_ptr<Holding> holding_;
};

class FileLocking {
 public:
  virtual ~FileLocking() = default;
  // Creates the lock file when needed and waits until the exclusive lock on it is ours.
  // SystemError on failure.
  [[nodiscard]] virtual FileLock lockExclusively(const std::filesystem::path& path) = 0;
};

}  // namespace stowmere
