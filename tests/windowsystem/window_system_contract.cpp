/*
 * Defines the window-system contract checks, each run once for every world the backend's
 * capabilities allow. ContractWorld builds a World with two displays, three applications and four
 * windows, and keeps the numbers the checks need. expressibleWorlds picks the variants. Each test
 * builds a backend through the factory, translates world numbers with the BackendUnderTest hooks,
 * and compares what WindowSystemControlling reports. The checks cover snapshot numbering, filtered
 * reads, sorting, not-found errors, closing, moving, framing and display focus. Two helpers check
 * the StowmereError a failing call must throw.
 */
#include "window_system_contract.h"

#include <algorithm>
#include <gmock/gmock.h>

#include "model/errors.h"

namespace stowmere::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::IsEmpty;

// A described world and the numbers the checks refer to: a main display at the origin with three
// Desktops and a second display; a browser with a window on each display, a terminal (added
// later, so a larger pid) whose window has the smallest number, and a helper application without
// a bundle identifier.
struct ContractWorld {
  std::string name;
  World world;
  std::string mainUUID, secondUUID;
  WindowFrame secondFrame;
  // The value of mainDesktops is fixed here; secondDesktops is replaced by the constructor
  // argument.
  std::int64_t mainDesktops = 3, secondDesktops = 0;
  std::int64_t browserPid = 0, terminalPid = 0, helperPid = 0;
  std::int64_t terminalWindow = 0, browserOnMain = 0, browserOnSecond = 0, helperWindow = 0;
  WindowFrame browserOnSecondFrame;

  // Member initializers run before the body, so both Desktop counts are set when addDisplay reads
  // them. The four windows land on main Desktop 2, main Desktop 1, second Desktop 2 and main
  // Desktop 1. Only the second of these is on a Desktop that is shown.
  ContractWorld(std::string worldName, WindowFrame second, std::int64_t desktopsOfSecond,
                WindowFrame onSecond)
      : name(std::move(worldName)),
        secondFrame(second),
        secondDesktops(desktopsOfSecond),
        browserOnSecondFrame(onSecond) {
    mainUUID = world.addDisplay({0, 0, 1920, 1080}, static_cast<int>(mainDesktops),
                                "11111111-1111-4111-8111-111111111111");
    secondUUID = world.addDisplay(second, static_cast<int>(secondDesktops),
                                  "22222222-2222-4222-8222-222222222222");
    browserPid = world.addApplication("Browser", "org.example.Browser").pid;
    terminalPid = world.addApplication("Terminal", "org.example.Terminal").pid;
    helperPid = world.addApplication("Helper", "").pid;
    terminalWindow =
        world.addWindow(terminalPid, "zsh", world.desktop(mainUUID, 2), {50, 60, 700, 500}).id;
    browserOnMain =
        world.addWindow(browserPid, "News", world.desktop(mainUUID, 1), {100, 100, 800, 600}).id;
    browserOnSecond =
        world.addWindow(browserPid, "Mail", world.desktop(secondUUID, 2), onSecond).id;
    helperWindow =
        world.addWindow(helperPid, "Helper", world.desktop(mainUUID, 1), {10, 10, 300, 200}).id;
  }
};

// The worlds a backend can express: the second display to the right with as many Desktops as the
// main one, which every backend can; and, where the backend can, to the left of the main display
// (so reading order is not plain x order) with Desktops of its own.
std::vector<ContractWorld> expressibleWorlds(const ContractCapabilities& can) {
  // The side-by-side world is always present, with 3 Desktops on the second display. The left
  // world places the second display at x = -1920 with 2 Desktops.
  std::vector<ContractWorld> worlds;
  worlds.emplace_back("side by side", WindowFrame{1920, 0, 1920, 1080}, 3,
                      WindowFrame{2040, 40, 900, 700});
  if (can.desktopsPerDisplay && can.displaysAnywhere) {
    worlds.emplace_back("left of the main display", WindowFrame{-1920, 0, 1920, 1080}, 2,
                        WindowFrame{-1800, 40, 900, 700});
  }
  return worlds;
}

// countingFrom(4, 3) gives {4, 5, 6}; a count of 0 gives an empty vector.
std::vector<std::int64_t> countingFrom(std::int64_t first, std::int64_t count) {
  std::vector<std::int64_t> numbers;
  for (std::int64_t i = 0; i < count; ++i) numbers.push_back(first + i);
  return numbers;
}

// If the call returns, a failure is recorded and the test goes on. Only StowmereError is caught,
// so any other exception escapes and fails the test. The error must carry
// windowSystemOperationFailed and exactly this description.
void expectOperationFailed(const std::function<void()>& call, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "expected: " << message;
  } catch (const StowmereError& error) {
    EXPECT_EQ(error.errorCase(), StowmereError::Case::windowSystemOperationFailed);
    EXPECT_EQ(error.errorDescription(), message);
  }
}

// The whole error is compared, so the number carried must be the one the call was given.
void expectWindowNotFound(const std::function<void()>& call, std::int64_t number) {
  try {
    call();
    ADD_FAILURE() << "expected windowNotFound(" << number << ")";
  } catch (const StowmereError& error) {
    EXPECT_EQ(error, StowmereError::windowNotFound(number));
  }
}

// Space indexes run across displays. With 3 main Desktops and 3 on the second display, indexes are
// 1 to 6, display is 1 for positions 0 to 2, and the shown Spaces are at positions 0 and 3. With 2
// on the second display, indexes are 1 to 5.
TEST_P(WindowSystemContractTest, SnapshotNumbersDisplaysMainFirstAndSpacesAcrossDisplays) {
  for (auto& d : expressibleWorlds(GetParam().capabilities)) {
    SCOPED_TRACE(d.name);
    auto backend = GetParam().make(d.world, clock);
    const auto snapshot = takeSnapshot(backend->windowSystem());

    ASSERT_EQ(snapshot.displayDescriptors.size(), 2u);
    EXPECT_EQ(snapshot.displayDescriptors[0].uuid, backend->displayUUID(d.mainUUID));
    EXPECT_EQ(snapshot.displayDescriptors[0].index, 1);
    EXPECT_TRUE(snapshot.displayDescriptors[0].isMain);
    EXPECT_EQ(snapshot.displayDescriptors[1].uuid, backend->displayUUID(d.secondUUID));
    EXPECT_EQ(snapshot.displayDescriptors[1].index, 2);
    EXPECT_FALSE(snapshot.displayDescriptors[1].isMain);
    EXPECT_EQ(snapshot.displayDescriptors[1].frame, d.secondFrame);

    const auto mainCount = static_cast<std::size_t>(d.mainDesktops);
    ASSERT_EQ(snapshot.spaces.size(), mainCount + static_cast<std::size_t>(d.secondDesktops));
    for (std::size_t i = 0; i < snapshot.spaces.size(); ++i) {
      const auto& space = snapshot.spaces[i];
      EXPECT_EQ(space.index, static_cast<std::int64_t>(i) + 1);
      EXPECT_EQ(space.display, i < mainCount ? 1 : 2);
      EXPECT_EQ(space.uuid, "space-" + std::to_string(space.id));
      // The first Space of each display is the one shown.
      EXPECT_EQ(space.isVisible, i == 0 || i == mainCount);
      EXPECT_EQ(space.hasFocus, space.isVisible);
      EXPECT_FALSE(space.isNativeFullscreen);
    }

    ASSERT_EQ(snapshot.displays.size(), 2u);
    EXPECT_EQ(snapshot.displays[0].spaces, countingFrom(1, d.mainDesktops));
    EXPECT_EQ(snapshot.displays[1].spaces, countingFrom(d.mainDesktops + 1, d.secondDesktops));
    EXPECT_TRUE(snapshot.displays[0].hasFocus) << "the main display has focus by default";
    EXPECT_FALSE(snapshot.displays[1].hasFocus);
    // A display's id in the display list must equal its descriptor's id.
    EXPECT_EQ(snapshot.displays[1].id,
              static_cast<std::int64_t>(snapshot.displayDescriptors[1].id));
  }
}

// Spaces are numbered over the displays asked for. Asking only for the second display gives its
// first Space index 1 rather than the 4 it has in the full snapshot, while its display keeps index
// 2.
TEST_P(WindowSystemContractTest, ReadSpacesLeavesOutDisplaysNotAsked) {
  for (auto& d : expressibleWorlds(GetParam().capabilities)) {
    SCOPED_TRACE(d.name);
    auto backend = GetParam().make(d.world, clock);
    auto& windowSystem = backend->windowSystem();
    auto displays = windowSystem.readDisplays();
    displays.erase(displays.begin());  // only the second display, still index 2

    const auto spaces = windowSystem.readSpaces(displays);
    ASSERT_EQ(spaces.size(), static_cast<std::size_t>(d.secondDesktops));
    EXPECT_EQ(spaces[0].index, 1);
    EXPECT_EQ(spaces[0].display, 2);
    EXPECT_THAT(windowSystem.readSpaces({}), IsEmpty());
  }
}

// The expected order is built from the backend's own translated pids and window numbers, sorted as
// pairs. This holds whatever real numbers a backend assigns.
TEST_P(WindowSystemContractTest, ReadWindowsSortsByProcessThenNumberAndFilters) {
  for (auto& d : expressibleWorlds(GetParam().capabilities)) {
    SCOPED_TRACE(d.name);
    auto backend = GetParam().make(d.world, clock);
    auto& windowSystem = backend->windowSystem();
    const auto number = [&](std::int64_t window) { return backend->windowNumber(window); };

    // By process, then number: the browser's two windows, then the terminal's, whose number
    // is the smallest in the described world, then the helper's.
    std::vector<std::pair<std::int64_t, std::int64_t>> described;
    for (const auto& window : d.world.windows)
      described.emplace_back(backend->processIdentifier(window.pid), number(window.id));
    std::sort(described.begin(), described.end());
    std::vector<std::int64_t> expected;
    for (const auto& [pid, window] : described) expected.push_back(window);
    const auto all = windowSystem.readWindows(std::nullopt);
    std::vector<std::int64_t> numbers;
    for (const auto& window : all) numbers.push_back(window.id);
    EXPECT_EQ(numbers, expected);

    const auto find = [&](std::int64_t window) {
      const auto at = std::find_if(all.begin(), all.end(),
                                   [&](const auto& w) { return w.id == number(window); });
      // A window missing from the read yields a default ManagedWindow, so the checks below fail
      // instead of dereferencing end().
      return at != all.end() ? *at : ManagedWindow{};
    };
    const auto onSecond = find(d.browserOnSecond);
    EXPECT_EQ(onSecond.pid, backend->processIdentifier(d.browserPid));
    EXPECT_EQ(onSecond.app, "Browser");
    EXPECT_EQ(onSecond.title, "Mail");
    EXPECT_EQ(onSecond.display, 2);
    // In both worlds the main display has 3 Desktops, so Desktop 2 of the second display is Space
    // 3 + 2 = 5.
    EXPECT_EQ(onSecond.space, 5) << "Desktop 2 of the second display, after the main's three";
    EXPECT_EQ(onSecond.frame, d.browserOnSecondFrame);
    EXPECT_FALSE(onSecond.isVisible) << "Desktop 2 of its display is not shown";
    EXPECT_TRUE(find(d.browserOnMain).isVisible);

    const auto terminal = windowSystem.readWindows(std::set<std::string>{"org.example.Terminal"});
    ASSERT_EQ(terminal.size(), 1u);
    EXPECT_EQ(terminal[0].id, number(d.terminalWindow));
    EXPECT_THAT(windowSystem.readWindows(std::set<std::string>{"org.example.Nothing"}), IsEmpty());
    // The helper's bundle identifier is empty, yet a filter holding the empty string must still
    // not select it.
    EXPECT_THAT(windowSystem.readWindows(std::set<std::string>{""}), IsEmpty())
        << "an application without a bundle identifier never matches a filter";
  }
}

// The numbers include the backend's own non-window numbers plus 9999, -1 and 2^40, which lies
// beyond 32 bits. Each of the four calls must throw windowNotFound carrying that same number.
TEST_P(WindowSystemContractTest, UnknownWindowsAreNotFoundWithTheirNumber) {
  for (auto& d : expressibleWorlds(GetParam().capabilities)) {
    SCOPED_TRACE(d.name);
    auto backend = GetParam().make(d.world, clock);
    auto& windowSystem = backend->windowSystem();
    auto numbers = backend->numbersOfNoWindow();
    numbers.insert(numbers.end(), {9999, -1, std::int64_t{1} << 40});
    for (const auto number : numbers) {
      expectWindowNotFound([&] { windowSystem.readWindow(number); }, number);
      expectWindowNotFound([&] { windowSystem.readWindowFrame(number); }, number);
      expectWindowNotFound([&] { windowSystem.isWindowOnSpace(number, 1); }, number);
      expectWindowNotFound([&] { windowSystem.setWindowFrame(number, 0, 0, 100, 100); }, number);
    }
  }
}

TEST_P(WindowSystemContractTest, ClosedWindowIsNotFound) {
  for (auto& d : expressibleWorlds(GetParam().capabilities)) {
    SCOPED_TRACE(d.name);
    // The close effect is put into this world before the backend is built, due one second later.
    // Advancing 2s passes its due time.
    PendingEffect close;
    close.kind = PendingEffect::Kind::closeWindow;
    close.due = clock.wallTime() + 1s;
    close.window = d.terminalWindow;
    d.world.effects.push_back(close);
    auto backend = GetParam().make(d.world, clock);
    auto& windowSystem = backend->windowSystem();
    const auto terminal = backend->windowNumber(d.terminalWindow);

    // Before the effect is due, the window still reads with its original frame.
    EXPECT_EQ(windowSystem.readWindowFrame(terminal), (WindowFrame{50, 60, 700, 500}));
    clock.advance(2s);
    expectWindowNotFound([&] { windowSystem.readWindowFrame(terminal); }, terminal);
    expectWindowNotFound([&] { windowSystem.readWindow(terminal); }, terminal);
  }
}

// The move is checked through eventually because a real window manager carries it out later.
// Afterwards the window must have left main Desktop 1 and read the target's index and display 2.
TEST_P(WindowSystemContractTest, MovedWindowIsOnItsNewSpaceAndReadsItsIndex) {
  for (auto& d : expressibleWorlds(GetParam().capabilities)) {
    SCOPED_TRACE(d.name);
    auto backend = GetParam().make(d.world, clock);
    auto& windowSystem = backend->windowSystem();
    const auto browser = backend->windowNumber(d.browserOnMain);
    const auto snapshot = takeSnapshot(windowSystem);
    // Desktop 1 of the second display.
    const auto& target = snapshot.spaces[static_cast<std::size_t>(d.mainDesktops)];

    EXPECT_FALSE(windowSystem.isWindowOnSpace(browser, target.id));
    windowSystem.moveWindowToSpace(browser, target.id);

    EXPECT_TRUE(
        backend->eventually([&] { return windowSystem.isWindowOnSpace(browser, target.id); }));
    EXPECT_FALSE(windowSystem.isWindowOnSpace(browser, snapshot.spaces[0].id));
    const auto window = windowSystem.readWindow(browser);
    EXPECT_EQ(window.space, target.index);
    EXPECT_EQ(window.display, 2);
  }
}

// The move targets an id that no Space in the described worlds has, which must fail with the fixed
// message.
TEST_P(WindowSystemContractTest, MoveToAnUnknownSpaceFails) {
  for (auto& d : expressibleWorlds(GetParam().capabilities)) {
    SCOPED_TRACE(d.name);
    auto backend = GetParam().make(d.world, clock);
    auto& windowSystem = backend->windowSystem();
    expectOperationFailed(
        [&] { windowSystem.moveWindowToSpace(backend->windowNumber(d.browserOnMain), 987654); },
        "The window couldn’t be moved to the target Desktop.");
  }
}

// The frame is read back four more times only to build the failure message.
TEST_P(WindowSystemContractTest, SetFrameIsReadBack) {
  for (auto& d : expressibleWorlds(GetParam().capabilities)) {
    SCOPED_TRACE(d.name);
    auto backend = GetParam().make(d.world, clock);
    auto& windowSystem = backend->windowSystem();
    const auto terminal = backend->windowNumber(d.terminalWindow);
    const WindowFrame target{200, 150, 1024, 768};
    windowSystem.setWindowFrame(terminal, 200, 150, 1024, 768);
    EXPECT_TRUE(backend->eventually([&] {
      return windowSystem.readWindowFrame(terminal) == target;
    })) << "read "
        << windowSystem.readWindowFrame(terminal).x << ","
        << windowSystem.readWindowFrame(terminal).y << " "
        << windowSystem.readWindowFrame(terminal).w << "×"
        << windowSystem.readWindowFrame(terminal).h;
    EXPECT_EQ(windowSystem.readWindow(terminal).frame, target);
  }
}

// Display indexes start at 1, so with two displays both 0 and 3 are out of range. The message
// names the index asked for.
TEST_P(WindowSystemContractTest, FocusDisplayMovesFocusAndNamesAMissingIndex) {
  for (auto& d : expressibleWorlds(GetParam().capabilities)) {
    SCOPED_TRACE(d.name);
    auto backend = GetParam().make(d.world, clock);
    auto& windowSystem = backend->windowSystem();

    windowSystem.focusDisplay(2);
    const auto snapshot = takeSnapshot(windowSystem);
    EXPECT_FALSE(snapshot.displays[0].hasFocus);
    EXPECT_TRUE(snapshot.displays[1].hasFocus);

    expectOperationFailed([&] { windowSystem.focusDisplay(3); }, "Display 3 couldn’t be found.");
    expectOperationFailed([&] { windowSystem.focusDisplay(0); }, "Display 0 couldn’t be found.");
  }
}

}  // namespace
}  // namespace stowmere::testing
