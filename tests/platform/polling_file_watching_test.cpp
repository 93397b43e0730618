// A watch that looks at a real file at intervals of virtual time: each way a file is replaced
// is seen at the next look, a file that goes away or a neighbour's change is not news, and an
// ended watch looks no more.

#include "platform/posix/polling_file_watching.h"

#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>

#include "platform/testing/manual_scheduler.h"
#include "support/temporary_folder.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;

class PollingFileWatchingTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  ManualScheduler loop{clock};
  // Members are built in declaration order, so the clock exists before the scheduler and the
  // scheduler before the watcher that polls on it every 250 ms of virtual time.
  PollingFileWatching watching{loop, 250ms};
  testing::TemporaryFolder folder;
  // The folder is declared first so that the path can be formed inside it; nothing creates the
  // file until a test writes it.
  std::filesystem::path file = folder / "world.json";
  int changes = 0;
  // The callback captures the fixture, so each returned watch must be ended before the fixture
  // goes; every call only bumps `changes`.
  FileWatch watch() {
    return watching.watch(file, [this] { ++changes; });
  }
};

TEST_F(PollingFileWatchingTest, SeesEachWayAFileIsReplacedAtTheNextLook) {
  struct Case {
    const char* how;
    void (*replace)(const std::filesystem::path& path);
  };
  // The file exists with its first content before the watch starts, so that content is the
  // baseline and not counted as a change.
  testing::writeFile(file, "old");
  const auto subscription = watch();
  int expected = 0;
  // All cases share one watch and the running `expected`, so each replacement starts from the file
  // the previous case left.
  for (const auto& [how, replace] : {
           Case{"renamed into place",
                [](const std::filesystem::path& path) {
                  // The temporary file lives beside the target, so the rename stays within one
                  // folder; the test still expects exactly one change per case.
                  const auto temporary = path.parent_path() / ".world.json.tmp";
                  testing::writeFile(temporary, "renamed");
                  std::filesystem::rename(temporary, path);
                }},
           Case{"written in place",
                [](const std::filesystem::path& path) { testing::writeFile(path, "rewritten"); }},
           Case{"created again after it was removed",
                [](const std::filesystem::path& path) {
                  // Removal and re-creation both happen between looks, so the watcher never sees
                  // the file missing.
                  std::filesystem::remove(path);
                  testing::writeFile(path, "new");
                }},
       }) {
    SCOPED_TRACE(how);
    replace(file);
    // No virtual time has passed yet, so no look has run.
    EXPECT_EQ(changes, expected) << "not before the next look";
    // Advancing exactly one interval reaches the next look.
    loop.advanceBy(250ms);
    EXPECT_EQ(changes, ++expected);
    // One more second is four more looks, none of which may report the same change again.
    loop.advanceBy(1s);
    EXPECT_EQ(changes, expected) << "once per change";
  }
}

TEST_F(PollingFileWatchingTest, NeitherANeighbourNorARemovalIsNewsAndAnEndedWatchStops) {
  testing::writeFile(file, "old");
  auto subscription = watch();
  // A new file beside the watched one, followed by four looks, must not count.
  testing::writeFile(folder / "other.json", "other");
  loop.advanceBy(1s);
  EXPECT_EQ(changes, 0);
  // A missing file is not reported; only its return after the next look is.
  std::filesystem::remove(file);
  loop.advanceBy(1s);
  EXPECT_EQ(changes, 0);
  testing::writeFile(file, "back");
  loop.advanceBy(250ms);
  EXPECT_EQ(changes, 1);

  // After the watch ends, a write goes unreported and the scheduler holds no task, so no further
  // look is pending.
  subscription.reset();
  testing::writeFile(file, "after the end");
  loop.advanceBy(1s);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(loop.pendingCount(), 0);
}

TEST_F(PollingFileWatchingTest, AFolderWatchSeesFilesAddedChangedAndRemovedOncePerLook) {
  const auto profiles = folder / "Profiles";
  std::filesystem::create_directory(profiles);
  testing::writeFile(profiles / "a.json", "a");
  const auto subscription = watching.watchFolder(profiles, [this] { ++changes; });
  loop.advanceBy(1s);
  EXPECT_EQ(changes, 0) << "an unchanged folder is no news";
  int expected = 0;
  // The cases are `std::function`s because they capture `profiles`, which the capture-less
  // function pointers of the first test could not.
  for (const auto& [how, change] :
       std::initializer_list<std::pair<const char*, std::function<void()>>>{
           {"added", [&] { testing::writeFile(profiles / "b.json", "b"); }},
           {"rewritten", [&] { testing::writeFile(profiles / "a.json", "a, longer"); }},
           {"removed", [&] { std::filesystem::remove(profiles / "b.json"); }},
       }) {
    SCOPED_TRACE(how);
    change();
    loop.advanceBy(250ms);
    // Each kind of change in the folder is reported exactly once, at the next look.
    EXPECT_EQ(changes, ++expected);
    loop.advanceBy(1s);
    EXPECT_EQ(changes, expected) << "once per change";
  }
}

}  // namespace
}  // namespace stowmere
