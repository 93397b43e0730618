#pragma once

// File watching with inotify on the sd-event main loop. The file's folder is watched, not the
// file: an atomic write replaces the file by a rename, which a watch on the old file would miss.

#include "platform/file_watching.h"
#include "platform/linux/sd_event_loop.h"

namespace stowmere {

class InotifyFileWatching final : public FileWatching {
 public:
  explicit InotifyFileWatching(SdEventLoop& loop) : loop_(loop) {}

  // SystemError when the folder can't be watched (missing, or the user's inotify watches used
  // up). Loop thread only.
  FileWatch watch(const std::filesystem::path& file, std::function<void()> changed) override;
  FileWatch watchFolder(const std::filesystem::path& folder,
                        std::function<void()> changed) override;

 private:
  SdEventLoop& loop_;
};

}  // namespace stowmere
