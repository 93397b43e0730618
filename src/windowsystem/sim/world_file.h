#pragma once

// The simulated desktop's storage: a World kept in one JSON file that several processes share.
// Every transaction takes the lock file beside it (PATH.lock), reads the file, applies the
// effects that have come due by the clock, runs the change and writes the result back through a
// temporary file and an atomic rename, so a reader never sees half a world.
//
// A transaction is cheap where nobody can tell: the world is written without flushing it to the
// disk (a power loss may take a simulated change back, never leave half a world), a transaction
// that changes nothing writes nothing, and the world last read or written by this object is kept
// so that the file is only decoded again when its text differs. The text is always read and
// compared: another process may have replaced the file in the meantime.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_locking.h"
#include "platform/file_system.h"
#include "windowsystem/world/world_access.h"

namespace stowmere {

class WorldFile final : public WorldAccessing {
 public:
  WorldFile(std::filesystem::path path, FileSystemAccessing& fileSystem, FileLocking& locking,
            Clock& clock);

  // WorldError naming the file when it is missing or is not a simulated desktop.
  void update(const std::function<void(World&)>& change) override;
  Clock& clock() override { return clock_; }
  void record(WorldOperation, std::string) override {}

  const std::filesystem::path& path() const { return path_; }

  // Writes a new world file; WorldError when something is already there.
  static void create(const std::filesystem::path& path, const World& world,
                     FileSystemAccessing& fileSystem, FileLocking& locking);

 private:
  // The file's text and the world it holds, as this object last read or wrote them. Touched only
  // while the lock file is held, so one WorldFile may serve several threads.
  struct Known {
    std::string text;
    World world;
  };

  std::filesystem::path path_;
  FileSystemAccessing& fileSystem_;
  FileLocking& locking_;
  Clock& clock_;
  std::optional<Known> known_;
};

}  // namespace stowmere
