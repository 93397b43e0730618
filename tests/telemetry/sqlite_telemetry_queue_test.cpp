// Deleting the queue's unsent data: exactly its files, never through a symbolic link.

#include "telemetry/sqlite/sqlite_telemetry_queue.h"

#include <gtest/gtest.h>

#include "model/errors.h"
#include "support/temporary_folder.h"

namespace stowmere {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;
using testing::writeFile;

constexpr const char* kIdentifier = "app.stowmere.Stowmere";
constexpr const char* kToken = "phc_test";

class PurgeTest : public ::testing::Test {
 protected:
  fs::path applicationFolder() const { return folder / kIdentifier; }
  fs::path projectFolder() const { return applicationFolder() / kToken; }

  TemporaryFolder folder;
  TemporaryFolder elsewhere;
};

TEST_F(PurgeTest, DeletesTheQueueAndItsCompanionsOnly) {
  SqliteTelemetryQueue(projectFolder(), 10).append("{}");
  writeFile(projectFolder() / "queue.sqlite-journal", "j");
  writeFile(applicationFolder() / "queue.sqlite-wal", "w");
  writeFile(projectFolder() / "notes.txt", "kept");

  purgeTelemetryStorage(folder.path(), kIdentifier, kToken);
  EXPECT_FALSE(fs::exists(projectFolder() / "queue.sqlite"));
  EXPECT_FALSE(fs::exists(projectFolder() / "queue.sqlite-journal"));
  EXPECT_FALSE(fs::exists(applicationFolder() / "queue.sqlite-wal"));
  EXPECT_TRUE(fs::exists(projectFolder() / "notes.txt"));
  EXPECT_EQ(SqliteTelemetryQueue(projectFolder(), 10).size(), 0u);
}

TEST_F(PurgeTest, RemovesALinkNotWhatItPointsTo) {
  writeFile(elsewhere / "precious", "data");
  fs::create_directories(projectFolder());
  fs::create_symlink(elsewhere / "precious", projectFolder() / "queue.sqlite");
  purgeTelemetryStorage(folder.path(), kIdentifier, kToken);
  EXPECT_FALSE(fs::exists(fs::symlink_status(projectFolder() / "queue.sqlite")));
  EXPECT_EQ(testing::readFile(elsewhere / "precious"), "data");
}

TEST_F(PurgeTest, RefusesAFolderReachedThroughALink) {
  writeFile(elsewhere / kToken / "queue.sqlite", "data");
  fs::create_directories(applicationFolder());
  fs::create_directory_symlink(elsewhere / kToken, projectFolder());
  EXPECT_THROW(purgeTelemetryStorage(folder.path(), kIdentifier, kToken), SystemError);
  EXPECT_TRUE(fs::exists(elsewhere / kToken / "queue.sqlite"));

  // The application's folder as a link stops the purge before its project folder too.
  fs::remove(projectFolder());
  fs::remove(applicationFolder());
  fs::create_directory_symlink(elsewhere.path(), applicationFolder());
  EXPECT_THROW(purgeTelemetryStorage(folder.path(), kIdentifier, kToken), SystemError);
  EXPECT_TRUE(fs::exists(elsewhere / kToken / "queue.sqlite"));
}

TEST_F(PurgeTest, ATokenThatIsNoProjectKeyIsRefused) {
  writeFile(folder / kIdentifier / "queue.sqlite", "data");
  EXPECT_THROW(purgeTelemetryStorage(folder.path(), kIdentifier, ".."), SystemError);
  EXPECT_TRUE(fs::exists(folder / kIdentifier / "queue.sqlite"));
  // Without a folder or an identifier there is nothing to delete.
  EXPECT_NO_THROW(purgeTelemetryStorage({}, kIdentifier, ".."));
  EXPECT_NO_THROW(purgeTelemetryStorage(folder.path(), "", kToken));
}

TEST(TelemetryQueueTest, RefusesToOpenADatabaseThatIsALink) {
  TemporaryFolder folder;
  TemporaryFolder elsewhere;
  writeFile(elsewhere / "other.sqlite", "");
  fs::create_directories(folder / "queue");
  fs::create_symlink(elsewhere / "other.sqlite", folder / "queue" / "queue.sqlite");
  EXPECT_THROW(SqliteTelemetryQueue(folder / "queue", 10), SystemError);
}

}  // namespace
}  // namespace stowmere
