// Three processes change one layout at the same time, each one thing about it (its content, its
// automatic mark, its name). The store's lock makes each change whole, made on the layout as it
// is at that moment: nothing any of them did is lost, and each finds its part as it left it.

#include <gtest/gtest.h>

#include "model/errors.h"
#include "platform/posix/posix_file_locking.h"
#include "platform/posix/posix_file_system.h"
#include "storage/profile_store.h"
#include "support/process.h"
#include "support/temporary_folder.h"

namespace stowmere {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(StoreRaceTest, ProcessesChangingOneLayoutTogetherLoseNothing) {
  testing::TemporaryFolder temp;
  const fs::path folder = temp / "Profiles";
  PosixFileSystem fileSystem;
  PosixFileLocking locking;
  ProfileStore store(fileSystem, locking, folder);
  {
    StowmereProfile start;
    start.name = "Work";
    start.displayLayouts = {{"DISPLAY-A", 2, "Screen", 1.5}};
    for (const char* title : {"race", "start"}) {
      WindowPlacement placement;
      placement.title = title;
      placement.displayUUID = "DISPLAY-A";
      start.placements.push_back(placement);
    }
    store.save(start);
  }

  constexpr int kChanges = 150;
  std::vector<testing::RunningProcess> workers;
  for (const char* role : {"updater", "marker", "renamer"}) {
    fs::create_directories(temp / role);
    workers.emplace_back(STORE_RACE_WORKER,
                         std::vector<std::string>{folder.string(), role, std::to_string(kChanges)},
                         temp / role);
  }
  for (auto& worker : workers) {
    ASSERT_EQ(worker.wait(300s), 0) << worker.err();
  }
  const std::string content = workers[0].out(), mark = workers[1].out(), name = workers[2].out();
  EXPECT_EQ(content, "u" + std::to_string(kChanges - 1) + "\n");
  EXPECT_EQ(mark, "off\n");   // the last of kChanges switches, an even number
  EXPECT_EQ(name, "Work\n");  // renamed back and forth an even number of times

  const auto profiles = store.loadProfiles();
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].name, "Work");
  EXPECT_EQ(profiles[0].placements.at(1).title, "u" + std::to_string(kChanges - 1));
  EXPECT_FALSE(profiles[0].autoRestoreEnabled);
  // The version each update displaced was the one before it, whatever happened in between.
  const auto previous = store.loadPreviousVersion(profiles[0]);
  ASSERT_TRUE(previous);
  EXPECT_EQ(previous->placements.at(1).title, "u" + std::to_string(kChanges - 2));
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string file = entry.path().filename();
    EXPECT_TRUE(file == ".profile-store.lock" || file.starts_with("profile-") ||
                file.starts_with(".previous-profile-"))
        << file;
  }
}

}  // namespace
}  // namespace stowmere
