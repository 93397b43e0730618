#pragma once

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "platform/posix/posix_file_system.h"

namespace stowmere::testing {

// The real file system, with failures on demand: "fail the next N calls of this operation",
// so that the error paths of the code above it really run. It records every call it sees.
class FaultyFileSystem final : public FileSystemAccessing {
 public:
  enum class Operation {
    status,
    listDirectory,
    readFile,
    createFile,
    moveReplacing,
    remove,
    setPermissions,
    createDirectories
  };

  // The next `count` calls of `operation` fail with `errorNumber` (after `skip` calls succeed).
  void failNext(Operation operation, int count = 1, int errorNumber = EIO, int skip = 0);
  int callCount(Operation operation) const;
  // How durable each createFile and moveReplacing call asked to be, in call order.
  const std::vector<WriteDurability>& writeDurabilities() const { return durabilities_; }

  FileStatus status(const std::filesystem::path& path) override;
  std::vector<std::string> listDirectory(const std::filesystem::path& folder) override;
  std::string readFile(const std::filesystem::path& path) override;
  using FileSystemAccessing::createFile;
  using FileSystemAccessing::moveReplacing;
  void createFile(const std::filesystem::path& path, std::string_view data, unsigned permissions,
                  WriteDurability durability) override;
  void moveReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                     WriteDurability durability) override;
  void remove(const std::filesystem::path& path) override;
  void setPermissions(const std::filesystem::path& path, unsigned permissions) override;
  void createDirectories(const std::filesystem::path& folder, unsigned permissions) override;

 private:
  struct Fault {
    int skip = 0;
    int count = 0;
    int errorNumber = EIO;
  };
  void enter(Operation operation, const std::filesystem::path& path);

  PosixFileSystem real_;
  std::map<Operation, Fault> faults_;
  std::map<Operation, int> calls_;
  std::vector<WriteDurability> durabilities_;
};

}  // namespace stowmere::testing
