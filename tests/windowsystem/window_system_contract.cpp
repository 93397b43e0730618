#include "window_system_contract.h"

#include <gmock/gmock.h>

#include "model/errors.h"

namespace stowmere::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The described world: a main display at the origin with three Desktops and a second display to
// its left with two (so reading order is not plain x order); Safari with a window on each
// display, Terminal (added later, so a larger pid) whose window has the smallest number, and a
// helper application without a bundle identifier.
struct TwoDisplayWorld {
  World world;
  std::string mainUUID, leftUUID;
  std::int64_t safariPid = 0, terminalPid = 0, helperPid = 0;
  std::int64_t terminalWindow = 0, safariOnMain = 0, safariOnLeft = 0, helperWindow = 0;

  TwoDisplayWorld() {
    mainUUID = world.addDisplay({0, 0, 1920, 1080}, 3, "11111111-1111-4111-8111-111111111111");
    leftUUID = world.addDisplay({-1920, 0, 1920, 1080}, 2, "22222222-2222-4222-8222-222222222222");
    safariPid = world.addApplication("Safari", "com.apple.Safari").pid;
    terminalPid = world.addApplication("Terminal", "com.apple.Terminal").pid;
    helperPid = world.addApplication("Helper", "").pid;
    terminalWindow =
        world.addWindow(terminalPid, "zsh", world.desktop(mainUUID, 2), {50, 60, 700, 500}).id;
    safariOnMain =
        world.addWindow(safariPid, "News", world.desktop(mainUUID, 1), {100, 100, 800, 600}).id;
    safariOnLeft =
        world.addWindow(safariPid, "Mail", world.desktop(leftUUID, 2), {-1800, 40, 900, 700}).id;
    helperWindow =
        world.addWindow(helperPid, "Helper", world.desktop(mainUUID, 1), {10, 10, 300, 200}).id;
  }
};

void expectOperationFailed(const std::function<void()>& call, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "expected: " << message;
  } catch (const StowmereError& error) {
    EXPECT_EQ(error.errorCase(), StowmereError::Case::zaraZuzaOperationFailed);
    EXPECT_EQ(error.errorDescription(), message);
  }
}

void expectWindowNotFound(const std::function<void()>& call, std::int64_t number) {
  try {
    call();
    ADD_FAILURE() << "expected windowNotFound(" << number << ")";
  } catch (const StowmereError& error) {
    EXPECT_EQ(error, StowmereError::windowNotFound(number));
  }
}

TEST_P(WindowSystemContractTest, SnapshotNumbersDisplaysMainFirstAndSpacesAcrossDisplays) {
  TwoDisplayWorld described;
  auto backend = GetParam().make(described.world, clock);
  const auto snapshot = takeSnapshot(backend->windowSystem());

  ASSERT_EQ(snapshot.displayDescriptors.size(), 2u);
  EXPECT_EQ(snapshot.displayDescriptors[0].uuid, described.mainUUID);
  EXPECT_EQ(snapshot.displayDescriptors[0].index, 1);
  EXPECT_TRUE(snapshot.displayDescriptors[0].isMain);
  EXPECT_EQ(snapshot.displayDescriptors[1].uuid, described.leftUUID);
  EXPECT_EQ(snapshot.displayDescriptors[1].index, 2);
  EXPECT_FALSE(snapshot.displayDescriptors[1].isMain);
  EXPECT_EQ(snapshot.displayDescriptors[1].frame, (WindowFrame{-1920, 0, 1920, 1080}));

  ASSERT_EQ(snapshot.spaces.size(), 5u);
  for (std::size_t i = 0; i < snapshot.spaces.size(); ++i) {
    const auto& space = snapshot.spaces[i];
    EXPECT_EQ(space.index, static_cast<std::int64_t>(i) + 1);
    EXPECT_EQ(space.display, i < 3 ? 1 : 2);
    EXPECT_EQ(space.uuid, "space-" + std::to_string(space.id));
    // The first Space of each display is the one shown.
    EXPECT_EQ(space.isVisible, i == 0 || i == 3);
    EXPECT_EQ(space.hasFocus, space.isVisible);
    EXPECT_FALSE(space.isNativeFullscreen);
  }

  ASSERT_EQ(snapshot.displays.size(), 2u);
  EXPECT_THAT(snapshot.displays[0].spaces, ElementsAre(1, 2, 3));
  EXPECT_THAT(snapshot.displays[1].spaces, ElementsAre(4, 5));
  EXPECT_TRUE(snapshot.displays[0].hasFocus) << "the main display has focus by default";
  EXPECT_FALSE(snapshot.displays[1].hasFocus);
  EXPECT_EQ(snapshot.displays[1].id, static_cast<std::int64_t>(snapshot.displayDescriptors[1].id));
}

TEST_P(WindowSystemContractTest, ReadSpacesLeavesOutDisplaysNotAsked) {
  TwoDisplayWorld described;
  auto backend = GetParam().make(described.world, clock);
  auto& windowSystem = backend->windowSystem();
  auto displays = windowSystem.readDisplays();
  displays.erase(displays.begin());  // only the left display, still index 2

  const auto spaces = windowSystem.readSpaces(displays);
  ASSERT_EQ(spaces.size(), 2u);
  EXPECT_EQ(spaces[0].index, 1);
  EXPECT_EQ(spaces[0].display, 2);
  EXPECT_THAT(windowSystem.readSpaces({}), IsEmpty());
}

TEST_P(WindowSystemContractTest, ReadWindowsSortsByProcessThenNumberAndFilters) {
  TwoDisplayWorld d;
  auto backend = GetParam().make(d.world, clock);
  auto& windowSystem = backend->windowSystem();

  const auto all = windowSystem.readWindows(std::nullopt);
  std::vector<std::int64_t> numbers;
  for (const auto& window : all) numbers.push_back(window.id);
  EXPECT_THAT(numbers,
              ElementsAre(d.safariOnMain, d.safariOnLeft, d.terminalWindow, d.helperWindow));

  const auto& onLeft = all[1];
  EXPECT_EQ(onLeft.pid, d.safariPid);
  EXPECT_EQ(onLeft.app, "Safari");
  EXPECT_EQ(onLeft.title, "Mail");
  EXPECT_EQ(onLeft.display, 2);
  EXPECT_EQ(onLeft.space, 5);
  EXPECT_EQ(onLeft.frame, (WindowFrame{-1800, 40, 900, 700}));
  EXPECT_FALSE(onLeft.isVisible) << "Desktop 2 of its display is not shown";
  EXPECT_TRUE(all[0].isVisible);

  const auto terminal = windowSystem.readWindows(std::set<std::string>{"com.apple.Terminal"});
  ASSERT_EQ(terminal.size(), 1u);
  EXPECT_EQ(terminal[0].id, d.terminalWindow);
  EXPECT_THAT(windowSystem.readWindows(std::set<std::string>{"com.example.Nothing"}), IsEmpty());
  EXPECT_THAT(windowSystem.readWindows(std::set<std::string>{""}), IsEmpty())
      << "an application without a bundle identifier never matches a filter";
}

TEST_P(WindowSystemContractTest, UnknownWindowsAreNotFoundWithTheirNumber) {
  TwoDisplayWorld d;
  auto backend = GetParam().make(d.world, clock);
  auto& windowSystem = backend->windowSystem();
  for (const std::int64_t number : {std::int64_t{9999}, std::int64_t{-1}, std::int64_t{1} << 40}) {
    expectWindowNotFound([&] { windowSystem.readWindow(number); }, number);
    expectWindowNotFound([&] { windowSystem.readWindowFrame(number); }, number);
    expectWindowNotFound([&] { windowSystem.isWindowOnSpace(number, 1); }, number);
    expectWindowNotFound([&] { windowSystem.setWindowFrame(number, 0, 0, 100, 100); }, number);
  }
}

TEST_P(WindowSystemContractTest, ClosedWindowIsNotFound) {
  TwoDisplayWorld d;
  PendingEffect close;
  close.kind = PendingEffect::Kind::closeWindow;
  close.due = clock.wallTime() + 1s;
  close.window = d.terminalWindow;
  d.world.effects.push_back(close);
  auto backend = GetParam().make(d.world, clock);
  auto& windowSystem = backend->windowSystem();

  EXPECT_EQ(windowSystem.readWindowFrame(d.terminalWindow), (WindowFrame{50, 60, 700, 500}));
  clock.advance(2s);
  expectWindowNotFound([&] { windowSystem.readWindowFrame(d.terminalWindow); }, d.terminalWindow);
  expectWindowNotFound([&] { windowSystem.readWindow(d.terminalWindow); }, d.terminalWindow);
}

TEST_P(WindowSystemContractTest, MovedWindowIsOnItsNewSpaceAndReadsItsIndex) {
  TwoDisplayWorld d;
  auto backend = GetParam().make(d.world, clock);
  auto& windowSystem = backend->windowSystem();
  const auto snapshot = takeSnapshot(windowSystem);
  const auto& target = snapshot.spaces[3];  // Desktop 1 of the left display

  EXPECT_FALSE(windowSystem.isWindowOnSpace(d.safariOnMain, target.id));
  windowSystem.moveWindowToSpace(d.safariOnMain, target.id);

  EXPECT_TRUE(windowSystem.isWindowOnSpace(d.safariOnMain, target.id));
  EXPECT_FALSE(windowSystem.isWindowOnSpace(d.safariOnMain, snapshot.spaces[0].id));
  const auto window = windowSystem.readWindow(d.safariOnMain);
  EXPECT_EQ(window.space, target.index);
  EXPECT_EQ(window.display, 2);
}

TEST_P(WindowSystemContractTest, MoveToAnUnknownSpaceFails) {
  TwoDisplayWorld d;
  auto backend = GetParam().make(d.world, clock);
  auto& windowSystem = backend->windowSystem();
  expectOperationFailed([&] { windowSystem.moveWindowToSpace(d.safariOnMain, 987654); },
                        "The window couldn’t be moved to the target Desktop.");
}

TEST_P(WindowSystemContractTest, SetFrameIsReadBack) {
  TwoDisplayWorld d;
  auto backend = GetParam().make(d.world, clock);
  auto& windowSystem = backend->windowSystem();
  windowSystem.setWindowFrame(d.terminalWindow, 200, 150, 1024, 768);
  EXPECT_EQ(windowSystem.readWindowFrame(d.terminalWindow), (WindowFrame{200, 150, 1024, 768}));
  EXPECT_EQ(windowSystem.readWindow(d.terminalWindow).frame, (WindowFrame{200, 150, 1024, 768}));
}

TEST_P(WindowSystemContractTest, FocusDisplayMovesFocusAndNamesAMissingIndex) {
  TwoDisplayWorld d;
  auto backend = GetParam().make(d.world, clock);
  auto& windowSystem = backend->windowSystem();

  windowSystem.focusDisplay(2);
  const auto snapshot = takeSnapshot(windowSystem);
  EXPECT_FALSE(snapshot.displays[0].hasFocus);
  EXPECT_TRUE(snapshot.displays[1].hasFocus);

  expectOperationFailed([&] { windowSystem.focusDisplay(3); }, "Display 3 couldn’t be found.");
  expectOperationFailed([&] { windowSystem.focusDisplay(0); }, "Display 0 couldn’t be found.");
}

}  // namespace
}  // namespace stowmere::testing
