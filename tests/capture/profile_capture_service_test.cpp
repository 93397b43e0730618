/*
 * Tests ProfileCaptureService against a fake window system built from a two-display world. Helpers
 * add applications and windows to the world. Each capture then builds a fresh fake from the
 * world's current state and runs the service with its own bundle identifier. The fake is kept so
 * tests can count the operations it saw. The tests pin down which windows are kept or reported as
 * left out, and how application and Desktop ordinals are counted. They also cover frame
 * normalization, display entries and profile fields, when Finder is asked for folders, and which
 * failures end a capture.
 */
#include "capture/profile_capture_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/errors.h"
#include "platform/testing/virtual_clock.h"
#include "windowsystem/testing/fake_window_system.h"

namespace stowmere {
namespace {

using Case = StowmereError::Case;
using ::testing::ElementsAre;

constexpr const char* kMain = "AAAA-MAIN";
constexpr const char* kSide = "BBBB-SIDE";
constexpr const char* kOwnBundle = "app.stowmere.Stowmere";

// Two 1920 × 1080 displays side by side: the main one with two Desktops, the other with one.
class CaptureTest : public ::testing::Test {
 protected:
  // The main display's name carries padding that the capture is expected to trim.
  CaptureTest() {
    world_.addDisplay({0, 0, 1920, 1080}, 2, kMain);
    world_.addDisplay({1920, 0, 1920, 1080}, 1, kSide);
    world_.display(kMain).name = "  Built-in Display \n";
    world_.display(kSide).name = "Studio";
  }

  // Returns the new application's pid, which is what windows are added under.
  std::int64_t app(std::string name, std::string bundle) {
    return world_.addApplication(std::move(name), std::move(bundle)).pid;
  }
  WorldWindow& window(std::int64_t pid, std::string title, std::int64_t space,
                      WindowFrame frame = {100, 100, 800, 600}) {
    return world_.addWindow(pid, std::move(title), space, frame);
  }

  StowmereProfile capture(std::string_view name = "Work") { return captureAll(name).profile; }
  // A new fake is made on each call, so world changes made after an earlier capture are seen.
  // fake_ then refers to the latest capture's fake.
  CapturedLayout captureAll(std::string_view name = "Work") {
    fake_ = std::make_unique<FakeWindowSystem>(world_, clock_);
    ProfileCaptureService service(fake_->windowSystem(), fake_->applicationIdentifier(),
                                  fake_->finderDocuments(), fake_->screens(), clock_, kOwnBundle);
    return service.capture(name);
  }

  // Placement titles in profile order, for order-sensitive matchers.
  static std::vector<std::string> titles(const StowmereProfile& profile) {
    std::vector<std::string> result;
    for (const auto& placement : profile.placements) result.push_back(placement.title);
    return result;
  }

  VirtualClock clock_;
  World world_;
  std::unique_ptr<FakeWindowSystem> fake_;
};

// Minimized windows and windows of hidden applications are still kept. Sticky, sheet-role or
// sheet-subrole, immovable, unreachable and full-screen windows are dropped. So are windows of an
// application named Stowmere and of one carrying the service's own bundle identifier.
TEST_F(CaptureTest, KeepsOnlyOrdinaryMovableWindowsOfOneDesktop) {
  const auto desk1 = world_.desktop(kMain, 1);
  const auto notes = app("Notes", "com.apple.Notes");
  window(notes, "kept", desk1);
  window(notes, "minimized", desk1).isMinimized = true;
  window(notes, "sticky", desk1).isSticky = true;
  window(notes, "sheet", desk1).subrole = "AXSheet";
  window(notes, "dialog", desk1).role = "AXSheet";
  window(notes, "fixed", desk1).canMove = false;
  window(notes, "unreachable", desk1).hasAXReference = false;
  window(notes, "full screen", world_.addFullscreenSpace(kMain));
  window(app("Stowmere", "other.bundle"), "own name", desk1);
  window(app("Helper", kOwnBundle), "own bundle", desk1);
  const auto hidden = app("Mail", "com.apple.mail");
  world_.application("com.apple.mail").hidden = true;
  window(hidden, "hidden app", desk1);

  const auto captured = captureAll();
  EXPECT_THAT(titles(captured.profile), ElementsAre("kept", "minimized", "hidden app"));
  // Of the windows left out, those a user would look for are named, with why.
  using Reason = LeftOutWindow::Reason;
  // Only the sticky and the full-screen window are reported as left out; the other dropped windows
  // are not named.
  EXPECT_THAT(captured.leftOut, ::testing::UnorderedElementsAre(
                                    LeftOutWindow{"Notes", "sticky", Reason::onAllDesktops},
                                    LeftOutWindow{"Notes", "full screen", Reason::fullScreen}));
}

// Ordinals follow the order the windows were added, not Desktop by Desktop. a2 sits on Desktop 1
// yet counts second, after a1 on Desktop 2. Safari counts 1 to 3 across two displays, and the two
// tools sharing an empty bundle identifier count separately.
TEST_F(CaptureTest, OrdinalsCountPerApplicationInReadingOrder) {
  const auto desk1 = world_.desktop(kMain, 1), desk2 = world_.desktop(kMain, 2);
  const auto safari = app("Safari", "com.apple.Safari");
  const auto toolA = app("Tool", ""), toolB = app("Other Tool", "");
  window(safari, "s1", desk1);
  window(toolA, "a1", desk2);
  window(safari, "s2", desk2);
  window(toolB, "b1", desk1);
  window(safari, "s3", world_.desktop(kSide, 1));
  window(toolA, "a2", desk1);

  std::map<std::string, std::pair<std::int64_t, std::optional<std::string>>> seen;
  for (const auto& p : capture().placements) seen[p.title] = {p.appOrdinal, p.bundleIdentifier};
  EXPECT_EQ(seen.at("s1").first, 1);
  EXPECT_EQ(seen.at("s2").first, 2);
  EXPECT_EQ(seen.at("s3").first, 3);
  EXPECT_EQ(seen.at("a1").first, 1);
  EXPECT_EQ(seen.at("a2").first, 2);
  // An empty bundle identifier is recorded as absent.
  EXPECT_EQ(seen.at("b1"), (std::pair<std::int64_t, std::optional<std::string>>{1, std::nullopt}));
  EXPECT_EQ(seen.at("s1").second, "com.apple.Safari");
}

TEST_F(CaptureTest, DesktopOrdinalsSkipFullScreenSpaces) {
  // Side display: Desktops of index 3 and 4, a full-screen Space 5, then Desktop 6.
  world_.addDesktop(kSide);
  world_.addFullscreenSpace(kSide);
  const auto sixth = world_.addDesktop(kSide);
  window(app("Notes", "com.apple.Notes"), "late desktop", sixth);

  const auto profile = capture();
  ASSERT_EQ(profile.placements.size(), 1u);
  // Skipping full-screen Space 5 makes Space 6 the third Desktop. The side display's Desktop count
  // of 3 leaves that Space out too.
  EXPECT_EQ(profile.placements[0].spaceOrdinal, 3);
  EXPECT_EQ(profile.placements[0].displayUUID, kSide);
  EXPECT_EQ(profile.displayLayouts[1].normalSpaceCount, 3);
  EXPECT_EQ(profile.displayLayouts[0].normalSpaceCount, 2);
}

// Each frame is divided by its own display. The side window at x 2400 is 480 points into a display
// starting at 1920, giving 0.25 like the main one. The overhanging window keeps x = -192 / 1920 =
// -0.1 and height 1080 / 1080 = 1.0 rather than being clamped.
TEST_F(CaptureTest, FramesAreRelativeToTheirDisplayWithoutClamping) {
  const auto notes = app("Notes", "com.apple.Notes");
  window(notes, "main", world_.desktop(kMain, 1), {480, 270, 960, 540});
  window(notes, "side", world_.desktop(kSide, 1), {2400, 270, 960, 540});
  window(notes, "overhang", world_.desktop(kMain, 2), {-192, 540, 960, 1080});

  const auto profile = capture();
  ASSERT_EQ(profile.placements.size(), 3u);
  EXPECT_EQ(profile.placements[0].normalizedFrame, (NormalizedFrame{0.25, 0.25, 0.5, 0.5}));
  EXPECT_EQ(profile.placements[1].normalizedFrame, (NormalizedFrame{0.25, 0.25, 0.5, 0.5}));
  EXPECT_EQ(profile.placements[2].normalizedFrame, (NormalizedFrame{-0.1, 0.5, 0.5, 1.0}));
}

TEST_F(CaptureTest, DisplayEntriesCarryNamesAndShapes) {
  // A blank display name should come out absent, and the padded profile name trimmed to Work.
  world_.display(kSide).name = " ";
  window(app("Notes", "com.apple.Notes"), "only", world_.desktop(kMain, 1));
  const auto profile = capture(" Work \n");

  EXPECT_EQ(profile.name, "Work");
  EXPECT_EQ(capture("Cafe\u0301").name, "Caf\u00E9");  // composed, not refused for its mark
  // A new capture carries version 2, has auto-restore off, and takes its time from the clock's
  // wall time.
  EXPECT_EQ(profile.version, 2);
  EXPECT_FALSE(profile.autoRestoreEnabled);
  EXPECT_EQ(profile.capturedAt, clock_.wallTime());
  // The main display's entry has its trimmed name and two Desktops; the side display's blank name
  // becomes nullopt.
  EXPECT_THAT(profile.displayLayouts,
              ElementsAre(DisplayLayout{kMain, 2, "Built-in Display", 1920.0 / 1080.0},
                          DisplayLayout{kSide, 1, std::nullopt, 1920.0 / 1080.0}));
}

// With no windows the profile still lists both displays.
TEST_F(CaptureTest, EmptyDesktopGivesAnEmptyLayout) {
  const auto profile = capture();
  EXPECT_TRUE(profile.placements.empty());
  EXPECT_EQ(profile.displayLayouts.size(), 2u);
}

// A Finder window that states its folder needs no Finder call. The TextEdit window's document URL
// is not recorded.
TEST_F(CaptureTest, FinderWindowsRecordTheirFolders) {
  const auto desk1 = world_.desktop(kMain, 1);
  const auto finder = app("Finder", "com.apple.finder");
  window(finder, "Documents", desk1).documentURL = "file:///Users/a/Documents/";
  window(app("TextEdit", "com.apple.TextEdit"), "notes.txt", desk1).documentURL =
      "file:///Users/a/notes.txt";

  auto profile = capture();
  EXPECT_EQ(profile.placements[0].documentURL, "file:///Users/a/Documents/");
  EXPECT_EQ(profile.placements[1].documentURL, std::nullopt);
  EXPECT_TRUE(fake_->callsOf(WorldOperation::finderWindowDocuments).empty());

  // A window that doesn't say its folder: Finder is asked.
  auto& downloads = window(finder, "Downloads", desk1, {300, 200, 700, 400});
  downloads.finderFolder = "file:///Users/a/Downloads/";
  profile = capture();
  // Placements come out as Documents, Downloads, notes.txt even though Downloads was added last.
  // That is why index 1 is Downloads.
  ASSERT_THAT(titles(profile), ElementsAre("Documents", "Downloads", "notes.txt"));
  EXPECT_EQ(profile.placements[1].documentURL, "file:///Users/a/Downloads/");
  EXPECT_EQ(fake_->callsOf(WorldOperation::finderWindowDocuments).size(), 1u);
}

TEST_F(CaptureTest, FailuresEndTheCapture) {
  const auto finder = app("Finder", "com.apple.finder");
  window(finder, "Downloads", world_.desktop(kMain, 1));  // its folder must come from Finder

  // A blank name and a name containing a slash are refused. Unreadable displays surface as a
  // window-system failure with its message. Denied Finder automation, and a Finder window whose
  // folder Finder doesn't know, each end the capture with their own case.
  const struct {
    std::string description;
    std::function<void(World&)> setUp;
    std::string name;
    StowmereError expected;
  } cases[] = {
      {"empty name", [](World&) {}, "  ", StowmereError::of(Case::profileNameInvalid)},
      {"slash in name", [](World&) {}, "a/b", StowmereError::of(Case::profileNameInvalid)},
      {"displays unreadable", [](World& w) { w.failNext(WorldOperation::readDisplays); }, "Work",
       StowmereError::windowSystemOperationFailed("Connected displays couldn’t be read.")},
      {"Finder not permitted", [](World& w) { w.finderAutomation = FinderAutomation::denied; },
       "Work", StowmereError::of(Case::finderAutomationPermissionMissing)},
      {"Finder knows no folder", [](World&) {}, "Work",
       StowmereError::of(Case::finderFolderReadFailed)},
  };
  const World original = world_;
  for (const auto& c : cases) {
    // Each case starts from the copy taken before the loop, so one case's injected failure or
    // permission doesn't leak into the next.
    world_ = original;
    c.setUp(world_);
    try {
      capture(c.name);
      ADD_FAILURE() << c.description;
    } catch (const StowmereError& error) {
      // Whole errors are compared, so the window-system failure's message has to match as well.
      EXPECT_EQ(error, c.expected) << c.description << ": " << error.what();
    }
  }
}

// Finder answers, but a Finder window's folder still can't be told: the capture fails rather than
// save a layout that would reopen a wrong folder.
TEST_F(CaptureTest, AFinderWindowWhoseFolderCantBeToldFailsTheCapture) {
  const auto desk1 = world_.desktop(kMain, 1);
  const auto finder = app("Finder", "com.apple.finder");
  window(app("Notes", "com.apple.Notes"), "Ideas", desk1);
  // Each case adds Finder windows whose folders have to come from Finder, on top of an ordinary
  // Notes window.
  const struct {
    std::string description;
    std::function<void(World&)> setUp;
    Case expected;
  } cases[] = {
      {"Finder fails to answer",
       [&](World& w) {
         w.finderAutomation = FinderAutomation::failing;
         w.addWindow(finder, "Downloads", desk1, {0, 0, 700, 400}).finderFolder =
             "file:///Users/a/Downloads/";
       },
       Case::finderFolderReadFailed},
      {"Finder leaves one of two windows out",
       [&](World& w) {
         w.addWindow(finder, "Downloads", desk1, {0, 0, 700, 400}).finderFolder =
             "file:///Users/a/Downloads/";
         w.addWindow(finder, "Music", desk1, {50, 50, 700, 400});  // Finder doesn't list it
       },
       Case::finderFolderReadFailed},
      {"two lookalike windows show different folders",
       [&](World& w) {
         // Same title and same frame but different folders, so the capture can't tell which window
         // is which.
         w.addWindow(finder, "Downloads", desk1, {0, 0, 700, 400}).finderFolder =
             "file:///Users/a/Downloads/";
         w.addWindow(finder, "Downloads", desk1, {0, 0, 700, 400}).finderFolder =
             "file:///Users/b/Downloads/";
       },
       Case::finderWindowMatchAmbiguous},
  };
  const World original = world_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    world_ = original;
    c.setUp(world_);
    try {
      capture();
      ADD_FAILURE() << "the capture succeeded";
    } catch (const StowmereError& error) {
      EXPECT_EQ(error.errorCase(), c.expected) << error.what();
    }
    // Each case makes exactly one Finder call, even when two windows need resolving.
    EXPECT_EQ(fake_->callsOf(WorldOperation::finderWindowDocuments).size(), 1u);
  }
}

}  // namespace
}  // namespace stowmere
