// A watch on a real file in a real folder, through the real main loop: it must fire for the ways
// a file is replaced, above all an atomic write's rename into place, which a watch on the file
// itself would miss. Real time, briefly, with a generous limit.

#include "platform/linux/inotify_file_watching.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "support/temporary_folder.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;

TEST(InotifyFileWatchingTest, FiresWhenTheFileIsReplacedOrRewritten) {
  struct Case {
    const char* how;
    void (*replace)(const std::filesystem::path& file);
  };
  for (const auto& [how, replace] : {
           Case{"renamed into place",
                [](const std::filesystem::path& file) {
                  const auto temporary = file.parent_path() / ".world.json.tmp";
                  testing::writeFile(temporary, "new");
                  std::filesystem::rename(temporary, file);
                }},
           Case{"written in place",
                [](const std::filesystem::path& file) { testing::writeFile(file, "new"); }},
       }) {
    SCOPED_TRACE(how);
    testing::TemporaryFolder folder;
    const auto file = folder / "world.json";
    testing::writeFile(file, "old");
    SdEventLoop loop;
    InotifyFileWatching watching(loop);
    bool changed = false;
    const auto watch = watching.watch(file, [&] {
      changed = true;
      loop.quit();
    });
    const auto limit = loop.postAfter(10s, [&] { loop.quit(); });
    // Another file in the folder is no news, but a change to ours is.
    testing::writeFile(folder / "other.json", "other");
    replace(file);
    loop.run();
    limit.cancel();
    EXPECT_TRUE(changed);
  }
}

// The layout folder: any file of it copied in, renamed in, removed or renamed away is news.
TEST(InotifyFileWatchingTest, AFolderWatchFiresForEveryWayItsFilesChange) {
  struct Case {
    const char* how;
    void (*change)(const std::filesystem::path& folder);
  };
  for (const auto& [how, change] : {
           Case{"a file copied in",
                [](const std::filesystem::path& folder) {
                  testing::writeFile(folder / "profile-new.json", "{}");
                }},
           Case{"a file renamed in",
                [](const std::filesystem::path& folder) {
                  testing::writeFile(folder.parent_path() / "elsewhere.json", "{}");
                  std::filesystem::rename(folder.parent_path() / "elsewhere.json",
                                          folder / "profile-moved.json");
                }},
           Case{"a file removed",
                [](const std::filesystem::path& folder) {
                  std::filesystem::remove(folder / "profile-old.json");
                }},
           Case{"a file renamed away",
                [](const std::filesystem::path& folder) {
                  std::filesystem::rename(folder / "profile-old.json",
                                          folder.parent_path() / "away.json");
                }},
       }) {
    SCOPED_TRACE(how);
    testing::TemporaryFolder base;
    const auto folder = base / "Profiles";
    std::filesystem::create_directory(folder);
    testing::writeFile(folder / "profile-old.json", "{}");
    SdEventLoop loop;
    InotifyFileWatching watching(loop);
    bool changed = false;
    const auto watch = watching.watchFolder(folder, [&] {
      changed = true;
      loop.quit();
    });
    const auto limit = loop.postAfter(10s, [&] { loop.quit(); });
    change(folder);
    loop.run();
    limit.cancel();
    EXPECT_TRUE(changed);
  }
}

}  // namespace
}  // namespace stowmere
