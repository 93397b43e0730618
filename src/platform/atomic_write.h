#pragma once

// Replacing a file's whole content so that no reader ever sees half of it: the data is written to
// a temporary file in the target's folder, which is then moved over the target in one step.

#include <filesystem>
#include <string_view>

#include "platform/file_system.h"

namespace stowmere {

// A fresh name beside `target` for the file a write goes through: ".<prefix>-<UUID>.tmp", hidden
// so that nothing listing the folder takes it for one of its own files.
std::filesystem::path uniqueTemporaryPath(const std::filesystem::path& target,
                                          std::string_view prefix);

// New content waiting in its temporary file until it replaces the target. Destroyed before that,
// it removes the temporary file, best effort: whatever stopped the write is the failure that
// counts, and a left-over hidden file is harmless.
class StagedFile {
 public:
  // Creates `temporary`, which must not exist yet, with `data` and `permissions`. When this fails
  // there is nothing to remove.
  StagedFile(FileSystemAccessing& fileSystem, std::filesystem::path temporary,
             std::string_view data, unsigned permissions, WriteDurability durability);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Moves the new content over `target` (replacing what is there) in one step.
  void replace(const std::filesystem::path& target);

 private:
  FileSystemAccessing& fileSystem_;
  std::filesystem::path temporary_;
  WriteDurability durability_;
  bool replaced_ = false;
};

// Writes `data` to `target` through the file `temporary` in the same folder, as durable as asked.
// A failure at any step leaves the target as it was and removes the temporary file; the step's
// own failure is the one raised.
void writeFileAtomically(FileSystemAccessing& fileSystem, const std::filesystem::path& target,
                         const std::filesystem::path& temporary, std::string_view data,
                         unsigned permissions, WriteDurability durability);

}  // namespace stowmere
