#pragma once

// Advisory locks (flock) on lock files. Separate processes (and separate locks in one process) that
// lock the same path take turns; shared locks only wait for an exclusive one.

#include "platform/file_locking.h"

namespace stowmere {

class PosixFileLocking final : public FileLocking {
 public:
  FileLock lockExclusively(const std::filesystem::path& path) override;
  FileLock lockShared(const std::filesystem::path& path) override;
};

}  // namespace stowmere
