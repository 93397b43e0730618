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

// How far a write has got when it returns. Both kinds are atomic for the processes of a running
// system: they see the old content or the new, never a mixture.
enum class WriteDurability {
  // Flushed to the disk, file and folder: the write survives a crash of the system or a power
  // loss. Everything the user keeps (layouts, preferences) is written so.
  durable,
  // Not flushed, and nothing is done to keep it safe from a crash: after a crash of the system or
  // a power loss the file may hold an older version or nothing at all. Only for data whose loss
  // costs nothing, where the flushes would cost every write milliseconds (the simulated desktop).
  atomicOnly,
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
  // Creates a file that must not exist yet, with `permissions`, and writes `data`; a durable write
  // is flushed to the disk before returning. A partly created file is removed on failure.
  virtual void createFile(const std::filesystem::path& path, std::string_view data,
                          unsigned permissions, WriteDurability durability) = 0;
  void createFile(const std::filesystem::path& path, std::string_view data, unsigned permissions) {
    createFile(path, data, permissions, WriteDurability::durable);
  }
  // Moves `from` over `to` in one atomic step (replacing what is there); a durable move is flushed
  // (the folder) before returning.
  virtual void moveReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                             WriteDurability durability) = 0;
  void moveReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    moveReplacing(from, to, WriteDurability::durable);
  }
  virtual void remove(const std::filesystem::path& path) = 0;
  virtual void setPermissions(const std::filesystem::path& path, unsigned permissions) = 0;
  // Creates the folder and any missing parents; new folders get `permissions`.
  virtual void createDirectories(const std::filesystem::path& folder, unsigned permissions) = 0;
};

}  // namespace stowmere
