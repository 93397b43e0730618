#pragma once

// Tells when a file was replaced or rewritten: the simulated desktop's world file (written by
// `stowmere sim` in another process), and when the files of a folder change: the layout folder,
// which other programs (another process, a file copied in, a sync tool) change too. inotify on Linux; a fake that the
// test triggers in unit tests.

#include <filesystem>
#include <functional>
#include <utility>

namespace stowmere {

// One subscription: the watch ends when this is destroyed or reset. Move-only.
class FileWatch {
 public:
  FileWatch() = default;
  explicit FileWatch(std::function<void()> stop) : stop_(std::move(stop)) {}
  FileWatch(FileWatch&& other) noexcept : stop_(std::exchange(other.stop_, nullptr)) {}
  FileWatch& operator=(FileWatch&& other) noexcept {
    if (this != &other) {
      reset();
      stop_ = std::exchange(other.stop_, nullptr);
    }
    return *this;
  }
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;
  ~FileWatch() { reset(); }

  void reset() {
    if (auto stop = std::exchange(stop_, nullptr)) stop();
  }

 private:
  std::function<void()> stop_;
};

class FileWatching {
 public:
  virtual ~FileWatching() = default;
  // Calls `changed` on the main loop after `file` was written and closed, or replaced by a rename
  // into place (how atomic writes land), until the returned watch ends. The file need not exist
  // yet; its folder must. Several changes in a row may come as several calls.
  virtual FileWatch watch(const std::filesystem::path& file, std::function<void()> changed) = 0;
  // Calls `changed` on the main loop after any file in `folder` was written and closed, created,
  // renamed in or out, or deleted (the layout folder, which other programs change too), until
  // the returned watch ends. The folder must exist. Several changes may come as several calls.
  virtual FileWatch watchFolder(const std::filesystem::path& folder,
                                std::function<void()> changed) = 0;
};

}  // namespace stowmere
