#pragma once

// Locks on lock files: processes (and objects in one process) that share a file take turns by
// locking a lock file beside it. Writers lock exclusively; readers may share a lock among
// themselves so that they never see a writer's work half done.

#include <filesystem>
#include <memory>

namespace stowmere {

// A lock, held until this object is destroyed. Move-only.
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
  // Waits until a shared lock on an existing lock file is ours: other shared locks may be held at
  // the same time, an exclusive one not. It never creates the lock file (a reader may have no
  // right to write where it reads): SystemError, ENOENT when there is none.
  [[nodiscard]] virtual FileLock lockShared(const std::filesystem::path& path) = 0;
};

}  // namespace stowmere
