#pragma once

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "model/errors.h"
#include "platform/posix/posix_file_system.h"

namespace stowmere::testing {

// What a FaultyFileSystem raises once the process it plays has stopped.
class SimulatedCrash final : public Failure {
 public:
  SimulatedCrash() { setEnglishText("The process stopped."); }
  std::string errorDescription() const override { return what(); }
};

// The real file system, with failures on demand: "fail the next N calls of this operation",
// "fail the k-th change", "stop the process at the k-th change", so that the error paths of the
// code above it really run. It records every call it sees.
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

  // Changes are the calls that change the disk: creating, moving and removing files, setting
  // permissions, creating folders. They are counted from 1 for the next one.
  int changeCount() const { return changes_; }
  // The process stops at the `change`-th change from now: that call and every call after it
  // raise SimulatedCrash and do nothing, except that a file being created is left with half its
  // data, as a write the process died in leaves it.
  void crashAtChange(int change);
  bool crashed() const { return crashed_; }
  // The `change`-th change from now fails with `errorNumber` and does nothing; the others work.
  void failChange(int change, int errorNumber);
  // Every read of this file fails with `errorNumber`, as reading a file of mode 000 does for a
  // user without privileges.
  void failReading(const std::filesystem::path& path, int errorNumber) {
    unreadable_[path] = errorNumber;
  }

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
  // A change: counted, and stopped or failed when asked. False when a file being created is to be
  // left half written (the caller does that, then raises SimulatedCrash).
  bool enterChange(Operation operation, const std::filesystem::path& path);

  PosixFileSystem real_;
  std::map<Operation, Fault> faults_;
  std::map<Operation, int> calls_;
  std::vector<WriteDurability> durabilities_;
  std::map<std::filesystem::path, int> unreadable_;
  int changes_ = 0;
  int crashAt_ = 0;  // 0: never
  bool crashed_ = false;
  int failAt_ = 0;
  int failErrorNumber_ = 0;
};

}  // namespace stowmere::testing
