// Works on a layout folder for ever (until it is killed): replaces and renames a fixed set of
// layouts, writing one byte to standard output after each completed operation.
//
//   store_crash_writer FOLDER SEED LAYOUTS
//
// Each layout carries its identity ("layout-N") in its first window's title, so the checker can
// tell it apart whatever name it has at the moment.

#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <unistd.h>

#include "model/errors.h"
#include "platform/posix/posix_file_system.h"
#include "storage/profile_store.h"

using namespace stowmere;

namespace {

StowmereProfile makeLayout(int id, std::string name, std::mt19937_64& random) {
  StowmereProfile profile;
  profile.name = std::move(name);
  profile.capturedAt = Timestamp(std::chrono::seconds(1'700'000'000 + random() % 1'000'000));
  profile.displayLayouts = {{"DISPLAY-A", 3, "Built-in", 1.6}};
  const int windows = 5 + static_cast<int>(random() % 60);  // files of varying size
  for (int w = 0; w < windows; ++w) {
    WindowPlacement placement;
    placement.app = "App " + std::to_string(w % 7);
    placement.title =
        w == 0 ? "layout-" + std::to_string(id) : "window " + std::to_string(random());
    placement.capturedWindowID = w;
    placement.appOrdinal = 1 + w / 7;
    placement.displayUUID = "DISPLAY-A";
    placement.spaceOrdinal = 1 + w % 3;
    placement.normalizedFrame = {0.01 * w, 0.02 * w, 0.5, 0.4};
    profile.placements.push_back(placement);
  }
  return profile;
}

void tick() {
  const char byte = '.';
  if (::write(STDOUT_FILENO, &byte, 1) != 1) std::exit(0);  // the checker went away
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: store_crash_writer FOLDER SEED LAYOUTS\n";
    return 2;
  }
  std::mt19937_64 random(std::strtoull(argv[2], nullptr, 10));
  const int layouts = std::atoi(argv[3]);
  PosixFileSystem fileSystem;
  ProfileStore store(fileSystem, argv[1]);

  // Where each layout is now; an interrupted rename may have left a stale copy, which is removed.
  std::map<int, StowmereProfile> current;
  for (const auto& profile : store.loadProfiles()) {  // newest first
    const int id = std::stoi(profile.placements.front().title.substr(7));
    if (!current.try_emplace(id, profile).second) store.deleteProfile(profile);
  }
  for (int id = 0; id < layouts; ++id) {
    if (current.count(id) == 0) {
      current[id] = makeLayout(id, "Layout " + std::to_string(id), random);
      store.save(current[id]);
    }
  }
  tick();  // ready: every layout exists

  for (;;) {
    const int id = static_cast<int>(random() % static_cast<unsigned>(layouts));
    StowmereProfile& profile = current[id];
    switch (random() % 3) {
      case 0: {  // update the layout, keeping the old one as previous version
        StowmereProfile next = makeLayout(id, profile.name, random);
        store.replace(next);
        profile = next;
        break;
      }
      case 1: {  // rename between two names
        const std::string base = "Layout " + std::to_string(id);
        const std::string newName = profile.name == base ? base + " renamed" : base;
        store.rename(profile, newName);
        profile.name = newName;
        break;
      }
      default: {  // switch automatic apply, which rewrites the other layouts of its displays
        const bool enabled = random() % 2 == 0;
        store.setAutoRestoreEnabled(profile, enabled);
        profile.autoRestoreEnabled = enabled;
        break;
      }
    }
    tick();
  }
}
