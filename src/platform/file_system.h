#pragma once

// The file operations the system needs, behind one port so that tests can make any of them fail.
// Every failure is a SystemError carrying the system's own description, unless stated otherwise.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stowmere {

// What an item is, read without following a final symbolic link.
struct FileStatus {
  bool exists = false;
  bool isDirectory = false;
  bool isRegularFile = false;
  bool isSymbolicLink = false;
  std::optional<std::uint64_t> size;
  unsigned permissions = 0;  // the POSIX permission bits
};

class FileSystemAccessing {
 public:
  virtual ~FileSystemAccessing() = default;

  // Nothing there is `exists == false`, not a failure.
  virtual FileStatus status(const std::filesystem::path& path) = 0;
  // The names of the folder's items, in the folder's own order (not sorted).
  virtual std::vector<std::string> listDirectory(const std::filesystem::path& folder) = 0;
  // Reads a regular file without following a symbolic link; fails on anything else.
  virtual std::string readFile(const std::filesystem::path& path) = 0;
  // Creates a file that must not exist yet, with `permissions`, writes `data` and flushes it to the
  // disk before returning. A partly created file is removed on failure.
  virtual void createFile(const std::filesystem::path& path, std::string_view data,
                          unsigned permissions) = 0;
  // Moves `from` over `to` in one atomic step (replacing what is there) and makes the move durable.
  virtual void moveReplacing(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual void remove(const std::filesystem::path& path) = 0;
  virtual void setPermissions(const std::filesystem::path& path, unsigned permissions) = 0;
  // Creates the folder and any missing parents; new folders get `permissions`.
  virtual void createDirectories(const std::filesystem::path& folder, unsigned permissions) = 0;
};

}  // namespace stowmere
