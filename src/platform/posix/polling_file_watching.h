#pragma once

// Tells of changes to a file by looking at it at intervals on the main loop: its identity (device
// and inode, which a rename into place changes), its size and its modification time. For systems
// whose change notifications the main loop can't wait on (macOS here); the files watched so are
// few and small (the simulated desktop's world), so a look every quarter second costs nothing
// that shows.

#include "platform/file_watching.h"
#include "platform/scheduler.h"

namespace stowmere {

class PollingFileWatching final : public FileWatching {
 public:
  static constexpr Duration kDefaultInterval = std::chrono::milliseconds(250);

  explicit PollingFileWatching(Scheduler& loop, Duration interval = kDefaultInterval)
      : loop_(loop), interval_(interval) {}

  FileWatch watch(const std::filesystem::path& file, std::function<void()> changed) override;
  // Compares the folder's listing with each file's signature; the layout folder holds a few
  // hundred small files at most.
  FileWatch watchFolder(const std::filesystem::path& folder,
                        std::function<void()> changed) override;

 private:
  Scheduler& loop_;
  Duration interval_;
};

}  // namespace stowmere
