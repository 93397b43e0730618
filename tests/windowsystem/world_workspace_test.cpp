/*
 * Tests the folder, workspace and launcher services that FakeWindowSystem builds over a World and
 * a VirtualClock. A parameter table checks which paths the simulated machine treats as existing
 * folders, and with which traits, against one world holding a home tree, open, saved and pending
 * Finder windows, and bundles. The launcher tests drive the shipped launcher on the world: launch
 * answers timed by the virtual clock, scripted failures, per-application URLs, and Finder folder
 * URLs that are normalised or replaced by the home folder.
 */
#include "windowsystem/world/world_workspace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/testing/virtual_clock.h"
#include "windowsystem/testing/fake_window_system.h"

namespace stowmere::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- Which folders the simulated machine has ----

struct FolderRow {
  // Also the gtest parameter name through the generator below, so it must stay a valid test-name
  // identifier.
  std::string description;
  std::string path;
  std::optional<FolderTraits> traits;  // nothing: the folder doesn't exist
};
// Lets gtest print a failing row by its description instead of dumping its bytes.
void PrintTo(const FolderRow& row, std::ostream* os) { *os << row.description; }

constexpr FolderTraits plain{false, false};
constexpr FolderTraits package{true, false};
constexpr FolderTraits application{true, true};

// The rows pin down the boundaries: below home anything exists, another user's home does not; a
// Finder window's folder and its ancestors exist but not its children; relative paths never do;
// and "Tool.APP" shows that the application extension matches in any case.
std::vector<FolderRow> folderRows() {
  return {
      {"TheRoot", "/", plain},
      {"AboveHome", "/Users", plain},
      {"Home", "/Users/demo/", plain},
      {"AnythingBelowHome", "/Users/demo/Projects/2024", plain},
      {"DotSegmentsBelowHome", "/Users/demo/a/../b", plain},
      {"AnotherUsersHome", "/Users/ana", std::nullopt},
      {"AnOpenFinderWindowsFolder", "/Volumes/Backup/Photos", plain},
      {"AboveAFinderWindowsFolder", "/Volumes/Backup", plain},
      {"BelowAFinderWindowsFolder", "/Volumes/Backup/Photos/Raw", std::nullopt},
      {"AFolderFinderReopensOnLaunch", "/Projects/Archive", plain},
      {"AFolderOfWindowsStillToAppear", "/Shared/Inbox", plain},
      {"AnUnknownFolder", "/Volumes/Gone", std::nullopt},
      {"ARelativePath", "Users/demo", std::nullopt},
      {"AnApplicationInAnyCase", "/Users/demo/Tool.APP", application},
      {"APackage", "/Users/demo/Kit.framework", package},
  };
}

class WorldFoldersTest : public ::testing::TestWithParam<FolderRow> {};

// The world gives one known folder from each source: an open Finder window, a saved window Finder
// reopens on launch, and a pending openWindows effect. All three assertions must agree: a path
// exists exactly when it has traits and exactly when it resolves.
TEST_P(WorldFoldersTest, ExistsAndTraitsFollowTheWorld) {
  VirtualClock clock;
  World world;
  world.addDisplay({0, 0, 1000, 800}, 1);
  auto& finder = world.addApplication("Finder", finderBundleIdentifier);
  world.addWindow(finder.pid, "Photos", world.desktop(world.mainDisplayUUID, 1), {0, 0, 400, 300})
      .finderFolder = "file:///Volumes/Backup/Photos/";
  WindowTemplate archive;
  archive.title = "Archive";
  archive.finderFolder = "file:///Projects/Archive/";
  finder.savedWindows = {archive};
  WindowTemplate inbox;
  inbox.title = "Inbox";
  inbox.finderFolder = "file:///Shared/Inbox/";
  // Due an hour from now, so the effect is still pending while the folders are queried and its
  // folder counts only as one of windows still to appear.
  world.effects.push_back(
      {PendingEffect::Kind::openWindows, clock.wallTime() + 1h, 0, 0, finder.pid, {inbox}, {}});
  FakeWindowSystem fake(world, clock);

  const auto& row = GetParam();
  auto& folders = fake.folders();
  EXPECT_EQ(folders.isExistingDirectory(row.path), row.traits.has_value());
  EXPECT_EQ(folders.folderTraits(row.path), row.traits);
  EXPECT_EQ(folders.resolvedPath(row.path).has_value(), row.traits.has_value());
}

// The generator returns the row's description, giving instance names such as
// Folders/WorldFoldersTest.ExistsAndTraitsFollowTheWorld/TheRoot.
INSTANTIATE_TEST_SUITE_P(Folders, WorldFoldersTest, ::testing::ValuesIn(folderRows()),
                         [](const auto& row) { return row.param.description; });

// "/Users/demo/./a/../b/" drops ".", cancels "a/..", and loses the trailing slash, giving
// "/Users/demo/b"; the home folder is /Users/demo even in an empty World.
TEST(WorldFoldersResolutionTest, ResolvesDotSegmentsAndDropsTheTrailingSeparator) {
  VirtualClock clock;
  FakeWindowSystem fake(World{}, clock);
  EXPECT_EQ(fake.folders().resolvedPath("/Users/demo/./a/../b/"),
            std::filesystem::path("/Users/demo/b"));
  EXPECT_EQ(fake.workspace().homeDirectory(), std::filesystem::path("/Users/demo"));
}

// ---- The launcher that ships, on the world ----

class WorldLauncherTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  World world;
  RestoreCancellationToken token;

  // Finder plus three applications whose launch times, 6, 3 and 0.25 s, fall beyond, inside, and
  // well inside the 4 s wait the tests pass to the launcher.
  WorldLauncherTest() {
    world.addDisplay({0, 0, 1000, 800}, 1);
    world.addApplication("Finder", finderBundleIdentifier);
    world.addApplication("Slow", "com.example.Slow", false).launchSeconds = 6;
    world.addApplication("Medium", "com.example.Medium", false).launchSeconds = 3;
    world.addApplication("Quick", "com.example.Quick", false).launchSeconds = 0.25;
  }
};

TEST_F(WorldLauncherTest, AnAnswerWaitsForItsLaunchTimeAndALateOneCantReachTheNextBatch) {
  FakeWindowSystem fake(world, clock);
  auto& launcher = fake.launcher();

  auto start = clock.now();
  // Quick answers at 0.25 s; the launcher looks in 0.1 s slices (0.1, 0.2, 0.3), so the first look
  // after the answer comes at 0.3 s.
  EXPECT_THAT(launcher.launchApplications({"com.example.Quick"}, token, 4),
              ElementsAre("com.example.Quick"));
  EXPECT_EQ(clock.now() - start, 300ms)
      << "the answer is seen at the first 0.1 s slice after it came";

  // Slow answers at 6 s: after this call's deadline, and during the next call's wait.
  start = clock.now();
  // Slow's 6 s exceeds the 4 s limit, so the call returns empty after exactly 4 s while the launch
  // itself still goes ahead.
  EXPECT_THAT(launcher.launchApplications({"com.example.Slow"}, token, 4), IsEmpty());
  EXPECT_EQ(clock.now() - start, 4s);
  EXPECT_TRUE(launcher.isApplicationRunning("com.example.Slow")) << "it still starts";
  // Slow's answer arrives at 6 s, during this call's wait, yet only Medium is reported, so a late
  // answer never leaks into the next batch.
  EXPECT_THAT(launcher.launchApplications({"com.example.Medium"}, token, 4),
              ElementsAre("com.example.Medium"));
  EXPECT_THAT(fake.callsOf(WorldOperation::openApplication),
              ElementsAre("com.example.Quick", "com.example.Slow", "com.example.Medium"));
}

TEST_F(WorldLauncherTest, ScriptedFailuresAnswerNotOpened) {
  // One scripted failure each: the first launch and the first Finder open answer "not opened" and
  // create nothing, and the repeated Finder open succeeds once its failure is used up.
  world.failNext(WorldOperation::openApplication);
  world.failNext(WorldOperation::openURLs);
  FakeWindowSystem fake(world, clock);
  EXPECT_THAT(fake.launcher().launchApplications({"com.example.Quick"}, token, 4), IsEmpty());
  EXPECT_FALSE(fake.launcher().isApplicationRunning("com.example.Quick")) << "nothing was started";

  WindowPlacement folder;
  folder.bundleIdentifier = finderBundleIdentifier;
  folder.documentURL = "file:///Users/demo/Work/";
  EXPECT_THAT(fake.launcher().openFinderFolders({folder}, token), IsEmpty());
  EXPECT_THAT(fake.finderDocuments().finderWindowDocuments(), IsEmpty());
  EXPECT_THAT(fake.launcher().openFinderFolders({folder}, token),
              ElementsAre(finderBundleIdentifier));
}

TEST_F(WorldLauncherTest, ApplicationsLiveAtTheirOwnURL) {
  world.addApplication("Gone", "com.example.Gone", false).installed = false;
  FakeWindowSystem fake(world, clock);
  auto& workspace = fake.workspace();
  EXPECT_EQ(workspace.applicationURL("com.example.Quick"),
            "file:///Applications/com.example.Quick.app/");
  EXPECT_EQ(workspace.applicationURL("com.example.Gone"), std::nullopt);
  EXPECT_EQ(workspace.applicationURL(""), std::nullopt);

  std::vector<bool> answers;
  const auto record = [&](bool opened) { answers.push_back(opened); };
  // An unknown URL and an uninstalled application's URL both call back false straight away,
  // without waiting on the clock.
  workspace.openApplication("file:///Applications/Other.app/", {}, record);
  workspace.openApplication(worldApplicationURL("com.example.Gone"), {}, record);
  EXPECT_THAT(answers, ElementsAre(false, false)) << "unknown and uninstalled answer at once";
}

TEST_F(WorldLauncherTest, FinderOpensSafeFoldersAndHomeForTheRest) {
  FakeWindowSystem fake(world, clock);
  const auto finderFolder = [](std::string url) {
    WindowPlacement placement;
    placement.bundleIdentifier = finderBundleIdentifier;
    placement.documentURL = std::move(url);
    return placement;
  };
  // "./" is removed from the first URL; a path inside an application bundle and an unknown folder
  // are both replaced by home. Finder is still reported once for the whole batch, and the window
  // titles are the last path components, "Reports" and "demo".
  EXPECT_THAT(
      fake.launcher().openFinderFolders({finderFolder("file:///Users/demo/Work/./Reports/"),
                                         finderFolder("file:///Users/demo/Tool.app/Contents/"),
                                         finderFolder("file:///Volumes/Gone/")},
                                        token),
      ElementsAre(finderBundleIdentifier));
  EXPECT_THAT(fake.callsOf(WorldOperation::openURLs),
              ElementsAre("file:///Users/demo/Work/Reports/", "file:///Users/demo/",
                          "file:///Users/demo/"));
  const auto documents = fake.finderDocuments().finderWindowDocuments();
  ASSERT_EQ(documents.size(), 3u);
  EXPECT_EQ(documents[0].title, "Reports");
  EXPECT_EQ(documents[1].title, "demo");
}

}  // namespace
}  // namespace stowmere::testing
