#include "windowsystem/testing/fake_window_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/errors.h"
#include "support/failures.h"
#include "window_system_contract.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::failureOf;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class FakeBackend final : public testing::BackendUnderTest {
 public:
  FakeBackend(const World& world, Clock& clock) : fake_(world, clock) {}
  WindowSystemControlling& windowSystem() override { return fake_.windowSystem(); }

 private:
  FakeWindowSystem fake_;
};

}  // namespace

namespace testing {
STOWMERE_INSTANTIATE_WINDOW_SYSTEM_CONTRACT(Fake, contractFactory<FakeBackend>("InMemoryFake"));
}  // namespace testing

namespace {

WindowTemplate titled(std::string title) {
  WindowTemplate shape;
  shape.title = std::move(title);
  return shape;
}

// One display with two Desktops, an editor with one window, and Finder.
class FakeWindowSystemTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  World world;
  std::string display;
  std::int64_t editorPid = 0;
  std::int64_t editorWindow = 0;
  RestoreCancellationToken token;

  FakeWindowSystemTest() {
    display = world.addDisplay({0, 0, 1440, 900}, 2);
    editorPid = world.addApplication("Editor", "com.example.Editor").pid;
    editorWindow =
        world.addWindow(editorPid, "notes.txt", world.desktop(display, 1), {10, 20, 600, 400}).id;
    world.addApplication("Finder", "com.apple.finder");
  }

  std::int64_t desktop(int ordinal) { return world.desktop(display, ordinal); }
};

TEST_F(FakeWindowSystemTest, DelayedMoveLandsOnlyWhenItsTimeComes) {
  world.window(editorWindow).moveDelaySeconds = 2;
  FakeWindowSystem fake(world, clock);
  auto& ws = fake.windowSystem();

  ws.moveWindowToSpace(editorWindow, desktop(2));
  EXPECT_FALSE(ws.isWindowOnSpace(editorWindow, desktop(2)));
  clock.advance(1999ms);
  EXPECT_FALSE(ws.isWindowOnSpace(editorWindow, desktop(2)));
  clock.advance(1ms);
  EXPECT_TRUE(ws.isWindowOnSpace(editorWindow, desktop(2)));
}

TEST_F(FakeWindowSystemTest, MoveThatNeverLandsIsStillAccepted) {
  world.window(editorWindow).moveNeverLands = true;
  FakeWindowSystem fake(world, clock);
  EXPECT_NO_THROW(fake.windowSystem().moveWindowToSpace(editorWindow, desktop(2)));
  clock.advance(1h);
  EXPECT_TRUE(fake.windowSystem().isWindowOnSpace(editorWindow, desktop(1)));
}

struct FrameCase {
  std::string description;
  std::function<void(WorldWindow&)> script;
  std::string error;       // empty: no failure
  WindowFrame frameAfter;  // requested: {200, 100, 800, 500}
};
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.description; }

class FakeWindowFrameTest : public FakeWindowSystemTest,
                            public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FakeWindowFrameTest, SetFrameFollowsTheWindowsBehaviour) {
  GetParam().script(world.window(editorWindow));
  FakeWindowSystem fake(world, clock);
  const auto error =
      failureOf([&] { fake.windowSystem().setWindowFrame(editorWindow, 200, 100, 800, 500); });
  EXPECT_EQ(error, GetParam().error.empty() ? "(no failure)" : GetParam().error);
  EXPECT_EQ(fake.windowSystem().readWindowFrame(editorWindow), GetParam().frameAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Behaviours, FakeWindowFrameTest,
    ::testing::Values(FrameCase{"Accepts", [](WorldWindow&) {}, "", {200, 100, 800, 500}},
                      FrameCase{"RefusesPositionLeavesSizeAlone",
                                [](WorldWindow& w) { w.position = FrameResponse::refuses; },
                                "The window position couldn’t be restored.",
                                {10, 20, 600, 400}},
                      FrameCase{"CannotMove",
                                [](WorldWindow& w) { w.canMove = false; },
                                "The window position couldn’t be restored.",
                                {10, 20, 600, 400}},
                      FrameCase{"RefusesSizeAfterPositionWasSet",
                                [](WorldWindow& w) { w.size = FrameResponse::refuses; },
                                "The window size couldn’t be restored.",
                                {200, 100, 600, 400}},
                      FrameCase{"CannotResize",
                                [](WorldWindow& w) { w.canResize = false; },
                                "The window size couldn’t be restored.",
                                {200, 100, 600, 400}},
                      FrameCase{"IgnoresSizeSilently",
                                [](WorldWindow& w) { w.size = FrameResponse::ignores; },
                                "",
                                {200, 100, 600, 400}},
                      FrameCase{"SnapsToItsOwnSize",
                                [](WorldWindow& w) {
                                  w.snapSize = WindowSize{640, 480};
                                },
                                "",
                                {200, 100, 640, 480}}),
    [](const auto& c) { return c.param.description; });

TEST_F(FakeWindowSystemTest, FailNextMakesExactlyThatManyCallsFailWithTheRealMessages) {
  world.failNext(WorldOperation::readDisplays, 2);
  world.failNext(WorldOperation::readSpaces);
  world.failNext(WorldOperation::focusDisplay);
  FakeWindowSystem fake(world, clock);
  auto& ws = fake.windowSystem();

  EXPECT_EQ(failureOf([&] { ws.readDisplays(); }), "Connected displays couldn’t be read.");
  EXPECT_EQ(failureOf([&] { ws.readDisplays(); }), "Connected displays couldn’t be read.");
  const auto displays = ws.readDisplays();
  EXPECT_EQ(failureOf([&] { ws.readSpaces(displays); }), "Desktop information couldn’t be read.");
  EXPECT_EQ(ws.readSpaces(displays).size(), 2u);
  EXPECT_EQ(failureOf([&] { ws.focusDisplay(1); }), "Stowmere couldn’t switch to Display 1.");
  EXPECT_EQ(fake.world().pointer, (Point{720, 450}))
      << "the pointer moved before the switch failed";
  EXPECT_NO_THROW(ws.focusDisplay(1));
}

// A window the window server lists but whose accessibility element can't be found: every call that
// needs the element fails with windowNotFound, moving it between Spaces still works.
class FakeMissingElementTest : public FakeWindowSystemTest,
                               public ::testing::WithParamInterface<bool> {};

TEST_P(FakeMissingElementTest, FrameCallsFailWithWindowNotFound) {
  if (GetParam()) {
    world.window(editorWindow).accessibilityElementLost = true;
  } else {
    world.window(editorWindow).hasAXReference = false;
  }
  FakeWindowSystem fake(world, clock);
  auto& ws = fake.windowSystem();
  const auto notFound = StowmereError::windowNotFound(editorWindow).errorDescription();
  EXPECT_EQ(failureOf([&] { ws.readWindowFrame(editorWindow); }), notFound);
  EXPECT_EQ(failureOf([&] { ws.isWindowOnSpace(editorWindow, desktop(1)); }), notFound);
  EXPECT_EQ(failureOf([&] { ws.setWindowFrame(editorWindow, 1, 2, 300, 200); }), notFound);
  EXPECT_EQ(fake.world().window(editorWindow).frame, (WindowFrame{10, 20, 600, 400}));
  EXPECT_NO_THROW(ws.moveWindowToSpace(editorWindow, desktop(2)));
  EXPECT_EQ(fake.world().window(editorWindow).space, desktop(2));
  const auto listed = ws.readWindows();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].hasAXReference, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Windows, FakeMissingElementTest, ::testing::Bool(), [](const auto& row) {
  return std::string(row.param ? "ElementLostAfterListing" : "ListedWithoutElement");
});

TEST_F(FakeWindowSystemTest, RecordsEveryCallWithItsArguments) {
  FakeWindowSystem fake(world, clock);
  fake.windowSystem().setWindowFrame(editorWindow, 1, 2, 300, 200);
  fake.windowSystem().readWindows(std::set<std::string>{"com.example.Editor"});
  EXPECT_THAT(fake.callsOf(WorldOperation::setWindowFrame),
              ElementsAre(std::to_string(editorWindow) + ", 1, 2, 300, 200"));
  EXPECT_THAT(fake.callsOf(WorldOperation::readWindows), ElementsAre("com.example.Editor"));
}

TEST_F(FakeWindowSystemTest, WindowThatClosesLaterIsGoneThen) {
  FakeWindowSystem fake(world, clock);
  fake.closeWindowAfter(editorWindow, 3s);
  EXPECT_EQ(fake.windowSystem().readWindows().size(), 1u);
  clock.advance(3s);
  EXPECT_THAT(fake.windowSystem().readWindows(), IsEmpty());
}

TEST_F(FakeWindowSystemTest, LaunchedApplicationOpensItsWindowsAfterItsDelay) {
  auto& mail = world.addApplication("Mail", "com.apple.mail", false);
  mail.windowsDelaySeconds = 2;
  mail.launchWindows = {titled("Inbox"), titled("Drafts")};
  world.addApplication("Silent", "com.example.Silent", false);  // opens no window, ever
  world.addApplication("Missing", "com.example.Missing", false).installed = false;
  FakeWindowSystem fake(world, clock);

  const auto opened = fake.launcher().launchApplications(
      {"com.example.Silent", "com.apple.mail", "com.example.Missing", "com.apple.mail"}, token, 4);
  EXPECT_THAT(opened, UnorderedElementsAre("com.apple.mail", "com.example.Silent"));
  EXPECT_THAT(
      fake.callsOf(WorldOperation::openApplication),
      ElementsAre("com.apple.mail", "com.example.Silent"));  // the missing one isn't installed
  EXPECT_TRUE(fake.launcher().isApplicationRunning("com.apple.mail"));
  EXPECT_FALSE(fake.launcher().isApplicationRunning("com.example.Missing"));

  const std::set<std::string> mailOnly{"com.apple.mail"};
  EXPECT_THAT(fake.windowSystem().readWindows(mailOnly), IsEmpty());
  clock.advance(2s);
  const auto windows = fake.windowSystem().readWindows(mailOnly);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].title, "Inbox");
  EXPECT_EQ(windows[1].title, "Drafts");
  EXPECT_EQ(windows[0].display, 1);
  EXPECT_EQ(windows[0].frame, (WindowFrame{320, 150, 800, 600})) << "centred on the main display";
  clock.advance(10s);
  EXPECT_THAT(fake.windowSystem().readWindows(std::set<std::string>{"com.example.Silent"}),
              IsEmpty());
}

TEST_F(FakeWindowSystemTest, SlowLaunchMissesTheTimeoutAndCancellationStopsTheWait) {
  world.addApplication("Slow", "com.example.Slow", false).launchSeconds = 6;
  {
    FakeWindowSystem fake(world, clock);
    const auto start = clock.now();
    EXPECT_THAT(fake.launcher().launchApplications({"com.example.Slow"}, token, 4), IsEmpty());
    EXPECT_EQ(clock.now() - start, 4s) << "waits until the timeout, not longer";
    EXPECT_TRUE(fake.launcher().isApplicationRunning("com.example.Slow")) << "it still starts";
  }
  FakeWindowSystem fake(world, clock);
  RestoreCancellationToken cancelled;
  cancelled.cancel();
  const auto start = clock.now();
  EXPECT_THAT(fake.launcher().launchApplications({"com.example.Slow"}, cancelled, 4), IsEmpty());
  EXPECT_LE(clock.now() - start, 100ms);
  EXPECT_THAT(fake.launcher().launchApplications({}, token, 4), IsEmpty());
}

TEST_F(FakeWindowSystemTest, RelaunchedApplicationReopensItsWindowsWithNewNumbers) {
  auto& editor = world.applications[0];
  editor.reopensWindows = true;
  editor.windowsDelaySeconds = 0.5;
  world.addWindow(editorPid, "todo.txt", desktop(2), {300, 200, 500, 300});
  FakeWindowSystem fake(world, clock);
  const auto before = fake.windowSystem().readWindows();

  fake.edit([](World& w) { userQuitApplication(w, "com.example.Editor"); });
  EXPECT_THAT(fake.windowSystem().readWindows(), IsEmpty());
  fake.launcher().launchApplications({"com.example.Editor"}, token, 4);
  clock.advance(500ms);
  const auto after = fake.windowSystem().readWindows();

  ASSERT_EQ(after.size(), 2u);
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].title, before[i].title);
    EXPECT_EQ(after[i].frame, before[i].frame);
    EXPECT_EQ(after[i].space, before[i].space);
    EXPECT_NE(after[i].id, before[i].id);
    EXPECT_NE(after[i].pid, before[i].pid);
  }
}

TEST_F(FakeWindowSystemTest, LateDesktopAppearsAfterItsDelayAndNeverOnesDoNot) {
  world.desktopCreationDelaySeconds = 6;
  FakeWindowSystem fake(world, clock);
  const auto main = takeSnapshot(fake.windowSystem()).displays[0];

  fake.spaceCreator().createDesktop(main, token);
  EXPECT_EQ(takeSnapshot(fake.windowSystem()).spaces.size(), 2u);
  clock.advance(6s);
  EXPECT_EQ(takeSnapshot(fake.windowSystem()).spaces.size(), 3u);

  fake.edit([](World& w) { w.desktopCreationNeverCompletes = true; });
  fake.spaceCreator().createDesktop(main, token);
  clock.advance(1h);
  EXPECT_EQ(takeSnapshot(fake.windowSystem()).spaces.size(), 3u);
}

TEST_F(FakeWindowSystemTest, CreateDesktopFailures) {
  world.failNext(WorldOperation::createDesktop);
  FakeWindowSystem fake(world, clock);
  const auto main = takeSnapshot(fake.windowSystem()).displays[0];
  RestoreCancellationToken cancelled;
  cancelled.cancel();

  const auto caseOf = [&](const ManagedDisplay& target, const RestoreCancellationToken& t) {
    try {
      fake.spaceCreator().createDesktop(target, t);
    } catch (const StowmereError& error) {
      return error.errorCase();
    }
    ADD_FAILURE() << "no failure";
    return StowmereError::Case::windowSystemUnavailable;
  };
  EXPECT_EQ(caseOf(main, cancelled), StowmereError::Case::restoreCancelled);
  EXPECT_EQ(caseOf(main, token), StowmereError::Case::missionControlActionFailed);
  ManagedDisplay gone = main;
  gone.uuid = "99999999-9999-4999-8999-999999999999";
  EXPECT_EQ(caseOf(gone, token), StowmereError::Case::missionControlControlNotFound);
}

TEST_F(FakeWindowSystemTest, FinderAnswersWithTheFoldersOfItsWindows) {
  const auto finderPid = world.applications[1].pid;
  auto& documents = world.addWindow(finderPid, "Documents", desktop(1), {40, 50, 700, 450});
  documents.finderFolder = "file:///Users/demo/Documents/";
  world.addWindow(finderPid, "Info", desktop(1), {0, 0, 200, 300});  // no folder: not reported
  FakeWindowSystem fake(world, clock);

  EXPECT_THAT(fake.finderDocuments().finderWindowDocuments(),
              ElementsAre(FinderWindowDocument{
                  "Documents", {40, 50, 700, 450}, "file:///Users/demo/Documents/"}));
  fake.edit([](World& w) { w.finderAutomation = FinderAutomation::denied; });
  EXPECT_EQ(
      failureOf([&] { fake.finderDocuments().finderWindowDocuments(); }),
      StowmereError::of(StowmereError::Case::finderAutomationPermissionMissing).errorDescription());
  fake.edit([](World& w) { w.finderAutomation = FinderAutomation::failing; });
  EXPECT_EQ(failureOf([&] { fake.finderDocuments().finderWindowDocuments(); }),
            StowmereError::of(StowmereError::Case::finderFolderReadFailed).errorDescription());
}

TEST_F(FakeWindowSystemTest, OpenFinderFoldersOpensSavedFoldersOrHome) {
  FakeWindowSystem fake(world, clock);
  WindowPlacement projects;
  projects.bundleIdentifier = "com.apple.finder";
  projects.documentURL = "file:///Users/demo/My%20Projects/";
  WindowPlacement remote = projects;
  remote.documentURL = "smb://server/share/";
  WindowPlacement editor;
  editor.bundleIdentifier = "com.example.Editor";

  EXPECT_THAT(fake.launcher().openFinderFolders({editor}, token), IsEmpty());
  EXPECT_THAT(fake.launcher().openFinderFolders({projects, editor, remote}, token),
              ElementsAre("com.apple.finder"));
  const auto documents = fake.finderDocuments().finderWindowDocuments();
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_EQ(documents[0].title, "My Projects");
  EXPECT_EQ(documents[0].documentURL, "file:///Users/demo/My%20Projects/");
  EXPECT_EQ(documents[1].documentURL, "file:///Users/demo/") << "an unsafe folder opens home";
}

TEST_F(FakeWindowSystemTest, IdentifiesRunningApplicationsByProcess) {
  world.addApplication("NoBundle", "");
  FakeWindowSystem fake(world, clock);
  auto& identifier = fake.applicationIdentifier();
  EXPECT_EQ(identifier.bundleIdentifierForProcess(static_cast<std::int32_t>(editorPid)),
            "com.example.Editor");
  EXPECT_EQ(
      identifier.bundleIdentifierForProcess(static_cast<std::int32_t>(world.applications[2].pid)),
      std::nullopt);
  EXPECT_EQ(identifier.bundleIdentifierForProcess(99999), std::nullopt);
}

TEST_F(FakeWindowSystemTest, FullscreenAndStickyWindowsReportTheirFlags) {
  const auto fullscreen = world.addFullscreenSpace(display);
  const auto player = world.addWindow(editorPid, "Film", fullscreen, {0, 0, 1440, 900}).id;
  auto& palette = world.addWindow(editorPid, "Palette", desktop(1), {0, 0, 100, 100});
  palette.isSticky = true;
  const auto paletteNumber = palette.id;
  FakeWindowSystem fake(world, clock);
  auto& ws = fake.windowSystem();

  EXPECT_TRUE(ws.readWindow(player).isNativeFullscreen);
  EXPECT_TRUE(takeSnapshot(ws).spaces[2].isNativeFullscreen);
  EXPECT_TRUE(ws.readWindow(paletteNumber).isSticky);
  EXPECT_TRUE(ws.isWindowOnSpace(paletteNumber, desktop(2)));
  EXPECT_THROW(ws.moveWindowToSpace(player, desktop(1)), StowmereError);
}

}  // namespace
}  // namespace stowmere
