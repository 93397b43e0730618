// The model's ports with their Linux adapters: preferences in a JSON file, the XDG autostart
// entry, and the choice of window system; what the macOS login-item service's status means.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/launch_at_login.h"
#include "app/preferences.h"
#include "model/errors.h"
#include "support/faulty_file_system.h"
#include "support/temporary_folder.h"

namespace stowmere {
namespace {

namespace fs = std::filesystem;
using testing::FaultyFileSystem;

// Each setValue is written to the file at once, so a second instance over the same folder reads
// what the first one stored; the block ends the first instance before the reread.
TEST(JsonFilePreferencesTest, KeepsValuesAcrossInstancesAndAbsenceMeansDefault) {
  testing::TemporaryFolder temp;
  FaultyFileSystem fileSystem;
  {
    JsonFilePreferences preferences(fileSystem, temp / "config");
    // A key that was never set reads as no value, and booleanPreference then falls back to the
    // default it is given, true here.
    EXPECT_EQ(preferences.value("restoreAfterWakeEnabled"), std::nullopt);
    EXPECT_TRUE(booleanPreference(preferences, "restoreAfterWakeEnabled", true));
    preferences.setValue("restoreAfterWakeEnabled", false);
    // The integer is stored as std::int64_t so it comes back as the same alternative of
    // PreferenceValue, which the equality check after the reread needs.
    preferences.setValue("onboardingStepVersion1", std::int64_t{2});
  }
  JsonFilePreferences reread(fileSystem, temp / "config");
  EXPECT_FALSE(booleanPreference(reread, "restoreAfterWakeEnabled", true));
  EXPECT_EQ(reread.value("onboardingStepVersion1"), PreferenceValue(std::int64_t{2}));
  // Masking with fs::perms::all drops the bits that are not permissions, so the check is that the
  // file is readable and writable by its owner alone.
  EXPECT_EQ(fs::status(temp / "config" / "preferences.json").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // Nothing but the file itself is left in the folder: the temporary file was renamed over it.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp / "config"), fs::directory_iterator()), 1);
}

// A write goes through a temporary file that is renamed over preferences.json; making that rename
// fail shows that a failed setValue leaves the file, the in-memory value and the folder as they
// were.
TEST(JsonFilePreferencesTest, FailedWriteKeepsTheOldFileAndTheOldValue) {
  testing::TemporaryFolder temp;
  FaultyFileSystem fileSystem;
  JsonFilePreferences preferences(fileSystem, temp.path());
  preferences.setValue("automaticDisplayRestoreEnabled", true);
  const auto before = testing::readFile(temp / "preferences.json");

  // failNext affects only the next moveReplacing, which is the rename that ends the write.
  fileSystem.failNext(FaultyFileSystem::Operation::moveReplacing);
  EXPECT_THROW(preferences.setValue("automaticDisplayRestoreEnabled", false), Failure);
  EXPECT_EQ(testing::readFile(temp / "preferences.json"), before);
  // The default passed is false, so true here can only come from the value kept from before the
  // failed write.
  EXPECT_TRUE(booleanPreference(preferences, "automaticDisplayRestoreEnabled", false));
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}

// Text that does not parse as JSON, here an unclosed array, is read as no preferences rather than
// raised as an error.
TEST(JsonFilePreferencesTest, UnreadableFileIsAnEmptySetOfPreferences) {
  testing::TemporaryFolder temp;
  FaultyFileSystem fileSystem;
  testing::writeFile(temp / "preferences.json", "[1, 2");
  JsonFilePreferences preferences(fileSystem, temp.path());
  EXPECT_EQ(preferences.value("automaticDisplayRestoreEnabled"), std::nullopt);
}

// Every alternative of PreferenceValue reads as a boolean: a zero number is false and a nonzero
// one true, and of the strings tried only "YES" is true.
TEST(PreferenceValueTest, BooleanReadingOfStoredValues) {
  const std::vector<std::pair<PreferenceValue, bool>> cases = {
      {true, true},
      {false, false},
      {std::int64_t{0}, false},
      {std::int64_t{2}, true},
      {0.0, false},
      {std::string("YES"), true},
      {std::string("no"), false},
      {std::string("x"), false},
  };
  for (const auto& [value, expected] : cases) {
    // The variant's index is printed so that a failing case shows which alternative it held.
    EXPECT_EQ(booleanValue(value), expected) << ::testing::PrintToString(value.index());
  }
}

// Service statuses 0, 1 and 2 map to disabled, enabled and requiresApproval; every other number,
// negative ones included, maps to unavailable.
TEST(LoginItemServiceStatusTest, TheSystemsStatusesAsTheModelsAndUnknownOnesAsUnavailable) {
  const std::vector<std::pair<std::int64_t, LaunchAtLoginStatus>> cases = {
      {0, LaunchAtLoginStatus::disabled},         {1, LaunchAtLoginStatus::enabled},
      {2, LaunchAtLoginStatus::requiresApproval}, {3, LaunchAtLoginStatus::unavailable},
      {4, LaunchAtLoginStatus::unavailable},      {-1, LaunchAtLoginStatus::unavailable},
  };
  for (const auto& [serviceStatus, expected] : cases) {
    EXPECT_EQ(launchAtLoginStatus(serviceStatus), expected) << serviceStatus;
  }
}

// setEnabled returns the status after the change, and status() reads it back from the entry file
// itself.
TEST(XdgAutostartLoginItemTest, RegisteringWritesTheEntryAndUnregisteringRemovesIt) {
  testing::TemporaryFolder temp;
  FaultyFileSystem fileSystem;
  XdgAutostartLoginItem item(fileSystem, temp / "autostart", "/usr/bin/stowmere run");
  EXPECT_EQ(item.status(), LaunchAtLoginStatus::disabled);
  EXPECT_EQ(item.setEnabled(true), LaunchAtLoginStatus::enabled);
  EXPECT_THAT(testing::readFile(item.entryPath()),
              ::testing::HasSubstr("\nExec=/usr/bin/stowmere run\n"));
  EXPECT_EQ(item.setEnabled(false), LaunchAtLoginStatus::disabled);
  EXPECT_FALSE(fs::exists(item.entryPath()));

  // An entry the user switched off in their session settings counts as off.
  testing::writeFile(item.entryPath(), "[Desktop Entry]\nExec=stowmere run\nHidden=true\n");
  EXPECT_EQ(item.status(), LaunchAtLoginStatus::disabled);
  fs::remove(item.entryPath());
  // A directory where the entry file should be cannot be read as an entry, so the status is
  // unavailable rather than disabled.
  fs::create_directories(item.entryPath());
  EXPECT_EQ(item.status(), LaunchAtLoginStatus::unavailable);
}

// A path with nothing special goes in as it is and one with a space is double-quoted; inside the
// quotes $ and " get a backslash and a backslash is doubled, and every such backslash is doubled
// again, giving two before $ and four for one backslash. A newline or an empty path gives no
// argument at all.
TEST(XdgAutostartLoginItemTest, AProgramPathIsQuotedForTheExecLineOnlyWhenItNeedsIt) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"/usr/bin/stowmere-app", "/usr/bin/stowmere-app"},
      {"/opt/My Apps/stowmere-app", R"("/opt/My Apps/stowmere-app")"},
      {R"(/home/ana/$HOME "x"/app)", R"("/home/ana/\\$HOME \\"x\\"/app")"},
      {R"(/home/ana/back\slash)", R"("/home/ana/back\\\\slash")"},
      {"/home/ana/line\nbreak", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(execArgument(path), expected) << path;
}

// Here the failed rename throws SystemError; the autostart folder exists afterwards but holds
// neither the entry nor a temporary file, so the status stays disabled.
TEST(XdgAutostartLoginItemTest, AFailedRenameLeavesNoTemporaryFileInTheAutostartFolder) {
  testing::TemporaryFolder temp;
  FaultyFileSystem fileSystem;
  XdgAutostartLoginItem item(fileSystem, temp / "autostart", "/usr/bin/stowmere run");
  fileSystem.failNext(FaultyFileSystem::Operation::moveReplacing);
  EXPECT_THROW(item.setEnabled(true), SystemError);
  EXPECT_EQ(item.status(), LaunchAtLoginStatus::disabled);
  EXPECT_EQ(std::distance(fs::directory_iterator(temp / "autostart"), fs::directory_iterator()), 0);
}

}  // namespace
}  // namespace stowmere
