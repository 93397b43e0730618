// The store on a real disk that is full, and on one mounted read-only (small tmpfs disks: the
// tests skip, saying so, where they can't be mounted; CI runs them as root).

#include <cerrno>
#include <cstring>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "model/errors.h"
#include "model/iso8601.h"
#include "model/profile_json.h"
#include "platform/posix/posix_file_locking.h"
#include "platform/posix/posix_file_system.h"
#include "storage/profile_store.h"
#include "support/small_disk.h"
#include "support/temporary_folder.h"

namespace stowmere {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

StowmereProfile layout(std::string name, std::string capturedAt, int windows,
                       std::string display = "DISPLAY-A") {
  StowmereProfile profile;
  profile.name = std::move(name);
  profile.capturedAt = *parseInternetDateTime(capturedAt);
  profile.displayLayouts = {{display, 2, "Screen", 1.5}};
  for (int w = 0; w < windows; ++w) {
    WindowPlacement placement;
    placement.app = "Terminal";
    placement.title = "window " + std::to_string(w);
    placement.appOrdinal = w + 1;
    placement.displayUUID = display;
    placement.spaceOrdinal = 1;
    placement.normalizedFrame = {0.1, 0.1, 0.5, 0.5};
    profile.placements.push_back(placement);
  }
  return profile;
}

// Every file's bytes, the filler and the lock file aside.
std::map<std::string, std::string> contentsOf(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name != ".profile-store.lock") contents[name] = testing::readFile(entry.path());
  }
  return contents;
}

class StoreDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_ = std::make_unique<testing::SmallDisk>(temp_ / "disk", 256 * 1024);
    if (!disk_->available()) GTEST_SKIP() << disk_->reason();
  }
  fs::path folder() const { return disk_->path() / "Profiles"; }

  testing::TemporaryFolder temp_;
  std::unique_ptr<testing::SmallDisk> disk_;
  PosixFileSystem fileSystem_;
  PosixFileLocking locking_;
};

// On a full disk every change fails, says so with the file, and leaves every layout and previous
// version as it was; once there is room again, the same changes are made.
TEST_F(StoreDiskTest, AFullDiskChangesNothingAndSaysSo) {
  ProfileStore store(fileSystem_, locking_, folder());
  store.save(layout("Work", "2025-01-01T00:00:00Z", 20));
  store.replace(layout("Work", "2025-02-01T00:00:00Z", 20));
  store.save(layout("Home", "2025-03-01T00:00:00Z", 20, "DISPLAY-B"));
  store.save(layout("Lone", "2025-03-01T00:00:00Z", 5, "DISPLAY-C"));
  disk_->fill();
  const auto before = contentsOf(folder());

  const std::string work = (folder() / "profile-576f726b.json").string();
  const struct {
    std::string description;
    std::function<void()> change;
  } cases[] = {
      {"update", [&] { store.replace(layout("Work", "2025-04-01T00:00:00Z", 200)); }},
      {"rename", [&] { store.rename(layout("Work", "", 0), "Office"); }},
      {"recover", [&] { store.restorePreviousVersion(layout("Work", "", 0)); }},
      {"automatic", [&] { store.setAutoRestoreEnabled(layout("Work", "", 0), true); }},
      {"save", [&] { store.saveNew(layout("Desk", "2025-04-01T00:00:00Z", 200)); }},
      {"delete with its previous version", [&] { store.deleteProfile(layout("Work", "", 0)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    try {
      c.change();
      ADD_FAILURE() << "the change was made on a full disk";
    } catch (const Failure& error) {
      const std::string description = error.errorDescription();
      EXPECT_THAT(description, HasSubstr(folder().string()));
      EXPECT_THAT(description, ::testing::AnyOf(::testing::StartsWith("The disk is full. “"),
                                                HasSubstr(std::strerror(ENOSPC))));
    }
    EXPECT_EQ(contentsOf(folder()), before);
  }
  // Removing a single file needs no room: a layout without a previous version goes.
  store.deleteProfile(layout("Lone", "", 0));

  disk_->makeRoom();
  store.replace(layout("Work", "2025-04-01T00:00:00Z", 200));
  EXPECT_EQ(store.loadPreviousVersion(layout("Work", "", 0))->capturedAt,
            *parseInternetDateTime("2025-02-01T00:00:00Z"));
  store.rename(layout("Work", "", 0), "Office");
  EXPECT_EQ(store.loadProfile("Office").placements.size(), 200u);
  EXPECT_TRUE(store.loadPreviousVersion(layout("Office", "", 0)));
}

// A disk mounted read-only: listing, showing and the previous version work; every change is
// refused naming the folder and the cause; the folder's mode is left alone.
TEST_F(StoreDiskTest, AReadOnlyDiskIsReadAndNeverChanged) {
  {
    ProfileStore store(fileSystem_, locking_, folder());
    store.save(layout("Work", "2025-01-01T00:00:00Z", 3));
    store.replace(layout("Work", "2025-02-01T00:00:00Z", 3));
  }
  ::chmod(folder().c_str(), 0755);  // others may read it, but nothing can be changed
  disk_->makeReadOnly();
  const auto before = contentsOf(folder());

  ProfileStore store(fileSystem_, locking_, folder());
  EXPECT_EQ(store.loadProfiles().size(), 1u);
  EXPECT_EQ(store.loadProfile("Work").capturedAt, *parseInternetDateTime("2025-02-01T00:00:00Z"));
  EXPECT_TRUE(store.loadPreviousVersion(layout("Work", "", 0)));
  try {
    store.rename(layout("Work", "", 0), "Office");
    ADD_FAILURE() << "renamed on a read-only disk";
  } catch (const Failure& error) {
    EXPECT_THAT(error.errorDescription(), HasSubstr(folder().string()));
    EXPECT_THAT(error.errorDescription(), HasSubstr(std::strerror(EROFS)));
  }
  EXPECT_EQ(contentsOf(folder()), before);
  EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
  disk_->makeWritable();
}

}  // namespace
}  // namespace stowmere
