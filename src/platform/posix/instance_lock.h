#pragma once

// Keeps a second agent of the same user from running on the same layout folder: both would
// react to the same display change and move the same windows at once. The lock is flock(2) on
// a file that names the holder's pid, so a crashed agent leaves nothing that blocks the next
// one: the kernel lets go of the lock with the process.

#include <cstdint>
#include <filesystem>
#include <variant>

namespace stowmere {

class InstanceLock {
 public:
  // This process's lock, or the pid of the process that holds it (0 when it can't be read).
  // SystemError when the file can't be opened or locked for another reason.
  static std::variant<InstanceLock, std::int64_t> acquire(const std::filesystem::path& lockFile);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace stowmere
