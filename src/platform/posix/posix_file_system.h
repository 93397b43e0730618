/*
 * Declares the POSIX implementation of FileSystemAccessing, shared by Linux and macOS. Its methods
 * throw SystemError when a call fails, except that status reports a missing path as not existing.
 */
#pragma once

#include "platform/file_system.h"

namespace stowmere {

// The real file system, through POSIX calls (Linux and macOS alike).
class PosixFileSystem final : public FileSystemAccessing {
 public:
  FileStatus status(const std::filesystem::path& path) override;
  std::vector<std::string> listDirectory(const std::filesystem::path& folder) override;
  std::string readFile(const std::filesystem::path& path) override;
  using FileSystemAccessing::createFile;
  using FileSystemAccessing::moveReplacing;
  // The using declarations keep the base class's other createFile and moveReplacing overloads
  // callable here, which declaring these overrides would otherwise hide.
  void createFile(const std::filesystem::path& path, std::string_view data, unsigned permissions,
                  WriteDurability durability) override;
  void moveReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                     WriteDurability durability) override;
  void remove(const std::filesystem::path& path) override;
  void setPermissions(const std::filesystem::path& path, unsigned permissions) override;
  void createDirectories(const std::filesystem::path& folder, unsigned permissions) override;
};

}  // namespace stowmere
