#pragma once

// File watching for tests: nothing happens until the test says a file changed.

#include <cstdint>
#include <map>
#include <utility>

#include "platform/file_watching.h"

namespace stowmere {

class ManualFileWatching final : public FileWatching {
 public:
  FileWatch watch(const std::filesystem::path& file, std::function<void()> changed) override {
    const auto id = nextId_++;
    watches_.emplace(id, Entry{file, std::move(changed)});
    return FileWatch([this, id] { watches_.erase(id); });
  }

  // A folder's watch is called for `changed(folder)`.
  FileWatch watchFolder(const std::filesystem::path& folder,
                        std::function<void()> changed) override {
    return watch(folder, std::move(changed));
  }

  // Calls every watch of `file` that is still active, as the main loop would.
  void changed(const std::filesystem::path& file) {
    // Copies: a callback may end watches.
    const auto watches = watches_;
    for (const auto& [id, entry] : watches) {
      if (entry.file == file && watches_.contains(id)) entry.changed();
    }
  }

  bool isWatched(const std::filesystem::path& file) const {
    for (const auto& [id, entry] : watches_) {
      if (entry.file == file) return true;
    }
    return false;
  }

 private:
  struct Entry {
    std::filesystem::path file;
    std::function<void()> changed;
  };
  std::map<std::uint64_t, Entry> watches_;
  std::uint64_t nextId_ = 1;
};

}  // namespace stowmere
