#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace stowmere::testing {

// A disk of its own, small enough to fill (a tmpfs mount), for the tests that need a disk that is
// really full or really read-only. Only a privileged user may mount one (CI runs the tests as
// root): when it can't be made, `available()` is false and `reason()` says why, for the test to
// skip with.
class SmallDisk {
 public:
  // Mounts a disk of `bytes` at `mountPoint` (created when missing), owned by `owner`.
  SmallDisk(const std::filesystem::path& mountPoint, std::size_t bytes, unsigned owner = 0);
  // Unmounts it.
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool available() const { return mounted_; }
  const std::string& reason() const { return reason_; }
  const std::filesystem::path& path() const { return path_; }

  // Mounts it again read-only, or writable. A failure is a test failure.
  void makeReadOnly();
  void makeWritable();
  // Fills it up with one file, `filler`, until the disk has no room left.
  void fill();
  // Removes what `fill` wrote.
  void makeRoom();

 private:
  void remount(unsigned long flags);

  std::filesystem::path path_;
  std::string options_;
  bool mounted_ = false;
  std::string reason_;
};

}  // namespace stowmere::testing
