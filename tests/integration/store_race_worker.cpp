// One of the processes the race test runs at the same time on one layout folder holding one
// layout, each changing one thing about it COUNT times and checking before each change that no
// one else changed that thing behind its back (the others never touch it):
//
//   store_race_worker FOLDER updater COUNT   replaces the content (a window titled "u<i>")
//   store_race_worker FOLDER marker COUNT    switches automatic apply (on for even i)
//   store_race_worker FOLDER renamer COUNT   renames between "Work" and "Office", passing the
//                                            layout as it listed it (a copy that may be stale)
//
// The layout is found under either name. Exits 1 with a sentence on standard error when a check
// fails or an operation fails for another reason than the layout having just been renamed.

#include <cstdlib>
#include <iostream>
#include <optional>

#include "model/errors.h"
#include "platform/posix/posix_file_locking.h"
#include "platform/posix/posix_file_system.h"
#include "storage/profile_store.h"

using namespace stowmere;

namespace {

StowmereProfile content(const std::string& name, const std::string& token) {
  StowmereProfile profile;
  profile.name = name;
  profile.displayLayouts = {{"DISPLAY-A", 2, "Screen", 1.5}};
  for (const std::string& title : {std::string("race"), token}) {
    WindowPlacement placement;
    placement.app = "Terminal";
    placement.title = title;
    placement.appOrdinal = static_cast<std::int64_t>(profile.placements.size()) + 1;
    placement.displayUUID = "DISPLAY-A";
    placement.spaceOrdinal = 1;
    placement.normalizedFrame = {0.1, 0.1, 0.5, 0.5};
    profile.placements.push_back(placement);
  }
  return profile;
}

[[noreturn]] void fail(const std::string& sentence) {
  std::cerr << sentence << '\n';
  std::exit(1);
}

// The one layout, as listed now.
StowmereProfile theLayout(ProfileStore& store) {
  const auto profiles = store.loadProfiles();
  if (profiles.size() != 1) fail(std::to_string(profiles.size()) + " layouts are listed");
  return profiles.front();
}

bool renamedMeanwhile(const StowmereError& error) {
  return error.errorCase() == StowmereError::Case::profileNotFound;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: store_race_worker FOLDER updater|marker|renamer COUNT\n";
    return 2;
  }
  const std::string role = argv[2];
  const int count = std::atoi(argv[3]);
  PosixFileSystem fileSystem;
  PosixFileLocking locking;
  ProfileStore store(fileSystem, locking, argv[1]);

  std::optional<std::string> last;  // what this process last made of its part of the layout
  for (int i = 0; i < count;) {
    const StowmereProfile listed = theLayout(store);
    try {
      if (role == "updater") {
        const std::string seen = listed.placements.at(1).title;
        if (last && seen != *last) fail("the content is " + seen + ", not " + *last);
        const std::string token = "u" + std::to_string(i);
        store.replace(content(listed.name, token));
        last = token;
      } else if (role == "marker") {
        const std::string seen = listed.autoRestoreEnabled ? "on" : "off";
        if (last && seen != *last) fail("automatic apply is " + seen + ", not " + *last);
        const bool on = i % 2 == 0;
        store.setAutoRestoreEnabled(listed, on);
        last = on ? "on" : "off";
      } else if (role == "renamer") {
        if (last && listed.name != *last) fail("the layout is " + listed.name + ", not " + *last);
        const std::string newName = listed.name == "Work" ? "Office" : "Work";
        store.rename(listed, newName);
        last = newName;
      } else {
        fail("no role " + role);
      }
      ++i;
    } catch (const StowmereError& error) {
      if (!renamedMeanwhile(error)) fail(error.what());
    } catch (const Failure& error) {
      fail(error.what());
    }
  }
  std::cout << *last << '\n';
  return 0;
}
