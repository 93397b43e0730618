// Works on a layout folder for ever (until it is killed): updates, renames, recovers, deletes and
// saves again a fixed set of layouts and switches their automatic mark. Before each operation it
// writes a line "change BEFORE => AFTER" (the folder's state before it and after it, as
// store_crash_states.h describes them) and after it a line "done", both to standard output.
//
//   store_crash_writer FOLDER SEED LAYOUTS
//
// It starts from whatever the folder holds, as the next start after a kill would.

#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>
#include <unistd.h>

#include "model/errors.h"
#include "platform/posix/posix_file_locking.h"
#include "platform/posix/posix_file_system.h"
#include "storage/profile_store.h"
#include "store_crash_states.h"

using namespace stowmere;
using crash::FolderState;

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
    placement.title = w == 0 ? crash::identityTitle(id) : "window " + std::to_string(random());
    placement.capturedWindowID = w;
    placement.appOrdinal = 1 + w / 7;
    placement.displayUUID = "DISPLAY-A";
    placement.spaceOrdinal = 1 + w % 3;
    placement.normalizedFrame = {0.01 * w, 0.02 * w, 0.5, 0.4};
    profile.placements.push_back(placement);
  }
  return profile;
}

void say(const std::string& line) {
  const std::string text = line + "\n";
  if (::write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    std::exit(0);  // the checker went away
  }
}

StowmereProfile named(const std::string& name) {
  StowmereProfile profile;
  profile.name = name;
  return profile;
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
  PosixFileLocking locking;
  ProfileStore store(fileSystem, locking, argv[1]);

  // Where each layout is now. Every layout on every display is on the same displays, so at most
  // one is automatic.
  FolderState state;
  for (const auto& profile : store.loadProfiles()) {
    const int id = crash::identityOf(profile);
    if (!state
             .try_emplace(id, crash::LayoutState{profile.name, crash::contentOf(profile),
                                                 std::nullopt, profile.autoRestoreEnabled})
             .second) {
      std::cerr << "layout " << id << " is stored twice\n";
      return 1;
    }
    if (auto previous = store.loadPreviousVersion(profile)) {
      state[id].previous = crash::contentOf(*previous);
    }
  }

  const auto unmarkOthers = [&](FolderState& next, int id) {
    for (auto& [other, layout] : next) {
      if (other != id) layout.automatic = false;
    }
  };
  say("ready");
  for (;;) {
    const int id = static_cast<int>(random() % static_cast<unsigned>(layouts));
    FolderState next = state;
    std::function<void()> operation;
    const std::string base = "Layout " + std::to_string(id);
    if (!state.contains(id)) {
      const StowmereProfile created = makeLayout(id, base, random);
      next[id] = {created.name, crash::contentOf(created), std::nullopt, false};
      operation = [&store, created] { store.saveNew(created); };
    } else {
      crash::LayoutState& layout = next[id];
      const StowmereProfile current = named(layout.name);
      switch (random() % 6) {
        case 0:
        case 1: {  // update: the old content becomes the previous version
          const StowmereProfile updated = makeLayout(id, layout.name, random);
          layout.previous = layout.content;
          layout.content = crash::contentOf(updated);
          operation = [&store, updated] { store.replace(updated); };
          break;
        }
        case 2: {  // rename between two names
          const std::string newName = layout.name == base ? base + " renamed" : base;
          layout.name = newName;
          operation = [&store, current, newName] { store.rename(current, newName); };
          break;
        }
        case 3: {  // switch automatic apply, which rewrites the other automatic layout
          const bool enabled = random() % 2 == 0;
          layout.automatic = enabled;
          if (enabled) unmarkOthers(next, id);
          operation = [&store, current, enabled] { store.setAutoRestoreEnabled(current, enabled); };
          break;
        }
        case 4: {  // recover the previous version, when there is one: the two swap
          if (!layout.previous) continue;
          std::swap(layout.content, *layout.previous);
          operation = [&store, current] { store.restorePreviousVersion(current); };
          break;
        }
        default: {  // delete, with its previous version
          next.erase(id);
          operation = [&store, current] { store.deleteProfile(current); };
          break;
        }
      }
    }
    say("change " + crash::describe(state) + " => " + crash::describe(next));
    try {
      operation();
    } catch (const Failure& failure) {
      std::cerr << "the operation failed: " << failure.what() << '\n';
      return 1;
    }
    say("done");
    state = std::move(next);
  }
}
