/*
 * Writes a file by staging the data in a hidden temporary beside the target and moving it over the
 * target. StagedFile creates the temporary in its constructor and, on destruction, removes it
 * unless replace has run. writeFileAtomically builds a temporary StagedFile and calls replace; if
 * the move throws, the destructor cleans up.
 */
#include "platform/atomic_write.h"

#include <string>
#include <utility>

#include "model/errors.h"
#include "model/uuid.h"

namespace stowmere {

std::filesystem::path uniqueTemporaryPath(const std::filesystem::path& target,
                                          std::string_view prefix) {
  // A fresh random UUID on each call keeps separate writes to one target from sharing a temporary
  // name.
  return target.parent_path() /
         ("." + std::string(prefix) + "-" + Uuid::random().toString() + ".tmp");
}

StagedFile::StagedFile(FileSystemAccessing& fileSystem, std::filesystem::path temporary,
                       std::string_view data, unsigned permissions, WriteDurability durability)
    : fileSystem_(fileSystem), temporary_(std::move(temporary)), durability_(durability) {
  fileSystem_.createFile(temporary_, data, permissions, durability_);
}

StagedFile::~StagedFile() {
  // After a successful move the temporary name no longer exists, so there is nothing to remove.
  if (replaced_) return;
  try {
    // Only Failure is caught, so a removal error doesn't escape the destructor while another
    // exception is unwinding.
    fileSystem_.remove(temporary_);
  } catch (const Failure&) {
    // Best effort, see the class comment.
  }
}

void StagedFile::replace(const std::filesystem::path& target) {
  fileSystem_.moveReplacing(temporary_, target, durability_);
  // Set only after the move returns, so a move that throws still leaves the destructor to remove
  // the temporary.
  replaced_ = true;
}

void writeFileAtomically(FileSystemAccessing& fileSystem, const std::filesystem::path& target,
                         const std::filesystem::path& temporary, std::string_view data,
                         unsigned permissions, WriteDurability durability) {
  StagedFile(fileSystem, temporary, data, permissions, durability).replace(target);
}

}  // namespace stowmere
