// The macOS window-system client over fakes of its ports: the contract every window system keeps,
// then what is the Mac's own (windows on other Desktops reached once through remote tokens, the
// element cache, how records are filled, the exact order of frame requests).

#include <gmock/gmock.h>

#include "model/errors.h"
#include "platform/testing/virtual_clock.h"
#include "support/failures.h"
#include "windowsystem/window_system_contract.h"
#include "world_macos_system.h"

namespace stowmere::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class MacosBackend final : public BackendUnderTest {
 public:
  MacosBackend(const World& world, Clock& clock)
      : system(world, clock), client(system.services()) {}
  WindowSystemControlling& windowSystem() override { return client; }

  WorldMacosSystem system;
  ZaraZuzaClient client;
};

STOWMERE_INSTANTIATE_WINDOW_SYSTEM_CONTRACT(Macos, contractFactory<MacosBackend>("ZaraZuzaClient"));

// A main display with three Desktops (the first shown) and a second one to its right with two;
// a browser with a window on the main display's shown Desktop and one on its Desktop 3.
struct TwoDisplays {
  World world;
  std::string main, second;
  std::int64_t browser = 0, shown = 0, onDesktop3 = 0;

  TwoDisplays() {
    main = world.addDisplay({0, 0, 1920, 1080}, 3, "11111111-1111-4111-8111-111111111111");
    second = world.addDisplay({1920, 0, 1600, 900}, 2, "22222222-2222-4222-8222-222222222222");
    browser = world.addApplication("Browser", "org.example.Browser").pid;
    shown = world.addWindow(browser, "News", world.desktop(main, 1), {100, 100, 800, 600}).id;
    onDesktop3 = world.addWindow(browser, "Mail", world.desktop(main, 3), {200, 80, 900, 700}).id;
  }
};

class ZaraZuzaClientTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  TwoDisplays d;
  WorldMacosSystem& macos() {
    if (!backend_) backend_ = std::make_unique<MacosBackend>(d.world, clock);
    return backend_->system;
  }
  ZaraZuzaClient& client() {
    macos();
    return backend_->client;
  }
  World worldNow() {
    return inWorld(macos().world(), [](World& world) { return world; });
  }

 private:
  std::unique_ptr<MacosBackend> backend_;
};

TEST_F(ZaraZuzaClientTest, DisplaysWithoutAUUIDAreLeftOutAndAnUnreadableListFails) {
  macos().displaysWithoutUUID = {
      inWorld(macos().world(), [&](World& w) { return w.display(d.second).id; })};
  const auto displays = client().readDisplays();
  ASSERT_EQ(displays.size(), 1u);
  EXPECT_EQ(displays[0].uuid, d.main);

  macos().displayListFails = true;
  EXPECT_EQ(failureOf([&] { client().readDisplays(); }), "Connected displays couldn’t be read.");
  EXPECT_EQ(failureOf([&] { client().focusDisplay(1); }), "Connected displays couldn’t be read.");
}

// The window server's description of the Spaces as it may come: entries that are not about the
// displays asked for, or not readable, give no Space and take no index.
TEST_F(ZaraZuzaClientTest, ReadSpacesSkipsWhatItCannotUse) {
  const auto displays = client().readDisplays();
  struct Case {
    std::string name;
    nlohmann::json answer;
    std::vector<std::int64_t> ids;
  };
  const std::vector<Case> cases{
      {"an unknown display, then the second",
       nlohmann::json::parse(R"([{"Display Identifier": "Main", "Spaces": [{"id64": 1}]},
           {"Display Identifier": "22222222-2222-4222-8222-222222222222",
            "Spaces": [{"id64": 4}, {"id64": 5}]}])"),
       {4, 5}},
      {"no identifier, no Spaces, not an object",
       nlohmann::json::parse(R"([{"Spaces": [{"id64": 1}]},
           {"Display Identifier": "11111111-1111-4111-8111-111111111111"}, 7,
           {"Display Identifier": "11111111-1111-4111-8111-111111111111",
            "Spaces": [{"id64": 2}]}])"),
       {2}},
      {"Spaces without a usable id64",
       nlohmann::json::parse(R"([{"Display Identifier": "11111111-1111-4111-8111-111111111111",
            "Spaces": [{"id": 1}, {"id64": "2"}, {"id64": -3}, {"id64": 18446744073709551615},
                       {"id64": 9223372036854775807}, 5]}])"),
       {9223372036854775807}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    macos().managedSpacesAnswer = row.answer;
    const auto spaces = client().readSpaces(displays);
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < spaces.size(); ++i) {
      ids.push_back(spaces[i].id);
      EXPECT_EQ(spaces[i].index, static_cast<std::int64_t>(i) + 1);
    }
    EXPECT_EQ(ids, row.ids);
  }
  for (const auto& unreadable :
       {std::optional<nlohmann::json>{}, std::optional<nlohmann::json>{nlohmann::json::object()}}) {
    macos().managedSpacesAnswer = unreadable;
    EXPECT_EQ(failureOf([&] { client().readSpaces(displays); }),
              "Desktop information couldn’t be read.");
    EXPECT_EQ(failureOf([&] { client().readWindows(std::nullopt); }),
              "Desktop information couldn’t be read.");
  }
}

TEST_F(ZaraZuzaClientTest, MenuBarDisplayHasTheFocusAndFullScreenSpacesAreMarked) {
  d.world.addFullscreenSpace(d.second);
  d.world.menuBarDisplayUUID = d.second;
  const auto snapshot = takeSnapshot(client());
  EXPECT_FALSE(snapshot.displays[0].hasFocus);
  EXPECT_TRUE(snapshot.displays[1].hasFocus);
  ASSERT_EQ(snapshot.spaces.size(), 6u);
  EXPECT_TRUE(snapshot.spaces[5].isNativeFullscreen);
  EXPECT_FALSE(snapshot.spaces[4].isNativeFullscreen);
}

// A window on another Desktop is not in its application's "AXWindows": the first reading finds it
// through remote tokens, later ones from the cache; a window that can't be reached that way is
// not searched for again.
TEST_F(ZaraZuzaClientTest, WindowsOnOtherDesktopsAreRecoveredOncePerProcess) {
  auto& lost = d.world.addWindow(d.browser, "Lost", d.world.desktop(d.main, 2), {0, 0, 300, 200});
  lost.accessibilityElementLost = true;
  const auto lostNumber = static_cast<WindowNumber>(lost.id);

  const auto first = client().readWindows(std::nullopt);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[1].id, d.onDesktop3);
  EXPECT_EQ(first[1].space, 3);
  EXPECT_FALSE(first[1].isVisible);
  EXPECT_THAT(macos().remoteTokenScans,
              ElementsAre(WorldMacosSystem::RemoteTokenScan{
                  static_cast<std::int32_t>(d.browser),
                  {static_cast<WindowNumber>(d.onDesktop3), lostNumber}}));

  EXPECT_EQ(client().readWindows(std::nullopt), first);
  EXPECT_EQ(macos().remoteTokenScans.size(), 1u) << "found from the cache, the lost one not again";
}

// Asked about a window on another Desktop before any reading of windows met it, the client finds
// it through its owner's remote tokens too, once.
TEST_F(ZaraZuzaClientTest, AWindowOnAnotherDesktopIsReachableBeforeAnyReading) {
  EXPECT_EQ(client().readWindowFrame(d.onDesktop3), (WindowFrame{200, 80, 900, 700}));
  client().setWindowFrame(d.onDesktop3, 0, 30, 800, 600);
  EXPECT_EQ(client().readWindow(d.onDesktop3).frame, (WindowFrame{0, 30, 800, 600}));
  EXPECT_EQ(macos().remoteTokenScans.size(), 1u) << "then from the cache";

  inWorld(macos().world(),
          [&](World& world) { world.window(d.onDesktop3).accessibilityElementLost = true; });
  EXPECT_EQ(failureOf([&] { client().readWindowFrame(d.onDesktop3); }),
            StowmereError::windowNotFound(d.onDesktop3).errorDescription());
  EXPECT_EQ(failureOf([&] { client().readWindowFrame(d.onDesktop3); }),
            StowmereError::windowNotFound(d.onDesktop3).errorDescription());
  EXPECT_EQ(macos().remoteTokenScans.size(), 1u) << "a window once tried is not searched for again";
}

// The window list decides which applications are asked at all; when it can't be trusted, every
// application is.
TEST(NormalLayerWindows, ByProcessOrNothingWhenTheListCannotBeTrusted) {
  using Map = std::map<std::int64_t, std::set<WindowNumber>>;
  struct Case {
    std::string name;
    std::optional<std::vector<WindowListEntry>> list;
    std::optional<Map> expected;
  };
  const std::vector<Case> cases{
      {"normal and other layers",
       std::vector<WindowListEntry>{{0, 11, 400}, {25, 3, 1}, {0, 12, 400}, {0, 20, 401}},
       Map{{400, {11, 12}}, {401, {20}}}},
      {"a number beyond 32 bits is no window", std::vector<WindowListEntry>{{0, 1LL << 40, 400}},
       Map{}},
      {"unreadable", std::nullopt, std::nullopt},
      {"an entry without a layer", std::vector<WindowListEntry>{{0, 11, 400}, {std::nullopt, 3, 1}},
       std::nullopt},
      {"no number", std::vector<WindowListEntry>{{0, std::nullopt, 400}}, std::nullopt},
      {"number 0", std::vector<WindowListEntry>{{0, 0, 400}}, std::nullopt},
      {"no owner", std::vector<WindowListEntry>{{0, 11, std::nullopt}}, std::nullopt},
      {"owner 0 above the normal layer is fine", std::vector<WindowListEntry>{{3, 11, 0}}, Map{}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(normalLayerWindowsByProcess(row.list), row.expected);
  }
}

TEST_F(ZaraZuzaClientTest, ApplicationsWithoutNormalWindowsAreNotAskedUnlessTheListIsUnreadable) {
  // The window list names no window of the browser: it is skipped.
  macos().windowListAnswer = std::optional(std::vector<WindowListEntry>{{0, 999, 1}});
  EXPECT_THAT(client().readWindows(std::nullopt), IsEmpty());
  // Unreadable: the windows it lists itself are still read, but nothing is recovered.
  macos().windowListAnswer = std::optional<std::vector<WindowListEntry>>{};
  const auto windows = client().readWindows(std::nullopt);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].id, d.shown);
  EXPECT_THAT(macos().remoteTokenScans, IsEmpty());
}

TEST_F(ZaraZuzaClientTest, RecordsTakeTheirFieldsFromTheRightPlaces) {
  // Each window is changed through its number: adding the next one moves the others.
  auto& world = d.world;
  const auto finder = world.addApplication("Finder", "com.apple.finder").pid;
  const auto folder =
      world.addWindow(finder, "Documents", world.desktop(d.second, 1), {2000, 100, 700, 400}).id;
  world.window(folder).documentURL = "file:///Users/demo/Documents/";
  const auto proxied =
      world.addWindow(finder, "Downloads", world.desktop(d.second, 1), {2100, 150, 700, 400}).id;
  world.window(proxied).documentURL = "file:///Users/demo/Downloads/";
  const auto sticky =
      world.addWindow(finder, "Everywhere", world.desktop(d.main, 1), {300, 300, 400, 300}).id;
  world.window(sticky).isSticky = true;
  world.window(sticky).canResize = false;
  const auto minimized =
      world.addWindow(d.browser, "Later", world.desktop(d.main, 1), {10, 10, 500, 400}).id;
  world.window(minimized).isMinimized = true;
  world.window(minimized).documentURL = "https://example.org/";  // not Finder's: not kept
  const auto nameless = world.addApplication("Tool", "org.example.Tool").pid;
  world.addWindow(nameless, "Tool", world.desktop(d.main, 1), {0, 0, 100, 100});
  world.application("org.example.Tool").hidden = true;
  macos().documentOnProxy = {proxied};
  macos().withoutLocalizedName = {nameless};
  macos().bundlePaths[nameless] = "/Applications/Utilities/Tool Kit.app/";

  std::map<std::string, ManagedWindow> byTitle;
  for (const auto& window : client().readWindows(std::nullopt)) byTitle[window.title] = window;
  ASSERT_EQ(byTitle.size(), 7u);

  EXPECT_EQ(byTitle["Documents"].documentURL, "file:///Users/demo/Documents/");
  EXPECT_EQ(byTitle["Downloads"].documentURL, "file:///Users/demo/Downloads/");
  EXPECT_EQ(byTitle["Documents"].display, 2);
  EXPECT_EQ(byTitle["Documents"].space, 4);
  EXPECT_EQ(byTitle["Documents"].app, "Finder");

  EXPECT_TRUE(byTitle["Everywhere"].isSticky);
  EXPECT_EQ(byTitle["Everywhere"].space, 1) << "the first of its Spaces";
  EXPECT_TRUE(byTitle["Everywhere"].canMove);
  EXPECT_FALSE(byTitle["Everywhere"].canResize);
  EXPECT_FALSE(byTitle["News"].isSticky);

  EXPECT_TRUE(byTitle["Later"].isMinimized);
  EXPECT_FALSE(byTitle["Later"].isVisible);
  EXPECT_EQ(byTitle["Later"].documentURL, std::nullopt);
  EXPECT_TRUE(byTitle["News"].isVisible);

  EXPECT_EQ(byTitle["Tool"].app, "Tool Kit") << "the bundle's name without .app";
  EXPECT_TRUE(byTitle["Tool"].isHidden);
  EXPECT_FALSE(byTitle["Tool"].isVisible);
  for (const auto& [title, window] : byTitle) {
    EXPECT_TRUE(window.rootWindow) << title;
    EXPECT_TRUE(window.hasAXReference) << title;
  }

  RunningApplication unknown;
  EXPECT_EQ(applicationName(unknown), "Unknown app");
  unknown.bundlePath = "/";
  EXPECT_EQ(applicationName(unknown), "Unknown app");
}

// A window the window server puts on no Space of the reading belongs to the Space shown on the
// display under its centre; where that display shows none of the reading's Spaces, it has no
// record.
TEST_F(ZaraZuzaClientTest, AWindowOnNoKnownSpaceFallsBackToTheDisplayUnderItsCentre) {
  d.world.window(d.shown).frame = {2500, 100, 400, 300};  // centre on the second display
  const auto stray =
      d.world.addWindow(d.browser, "Stray", d.world.desktop(d.main, 1), {0, 0, 400, 300}).id;
  // The reading leaves out Space 1, the main display's shown one.
  macos().managedSpacesAnswer = nlohmann::json::parse(R"([
      {"Display Identifier": "11111111-1111-4111-8111-111111111111",
       "Spaces": [{"id64": 2}, {"id64": 3}]},
      {"Display Identifier": "22222222-2222-4222-8222-222222222222",
       "Spaces": [{"id64": 4}, {"id64": 5}]}])");

  const auto window = client().readWindow(d.shown);
  EXPECT_EQ(window.display, 2);
  EXPECT_EQ(window.space, 3) << "Space 4, the second display's shown one, third in the reading";
  EXPECT_EQ(failureOf([&] { client().readWindow(stray); }),
            StowmereError::windowNotFound(stray).errorDescription());
}

// Position, size, position: the first refusal ends it with its own sentence.
TEST_F(ZaraZuzaClientTest, SetFrameStopsAtTheFirstRefusal) {
  struct Case {
    std::string name;
    FrameResponse position, size;
    std::string failure;
    std::vector<std::string> requests;
  };
  const auto n = std::to_string(d.shown);
  const std::vector<Case> cases{
      {"accepted",
       FrameResponse::accepts,
       FrameResponse::accepts,
       "(no failure)",
       {"position " + n + " 40,30", "size " + n + " 1000×700", "position " + n + " 40,30"}},
      {"position refused",
       FrameResponse::refuses,
       FrameResponse::accepts,
       "The window position couldn’t be restored.",
       {"position " + n + " 40,30"}},
      {"size refused",
       FrameResponse::accepts,
       FrameResponse::refuses,
       "The window size couldn’t be restored.",
       {"position " + n + " 40,30", "size " + n + " 1000×700"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    d.world.window(d.shown).position = row.position;
    d.world.window(d.shown).size = row.size;
    d.world.window(d.shown).frame = {100, 100, 800, 600};
    MacosBackend backend(d.world, clock);
    EXPECT_EQ(failureOf([&] { backend.client.setWindowFrame(d.shown, 40, 30, 1000, 700); }),
              row.failure);
    EXPECT_EQ(backend.system.frameRequests, row.requests);
    if (row.position == FrameResponse::refuses) {
      EXPECT_EQ(backend.client.readWindowFrame(d.shown), (WindowFrame{100, 100, 800, 600}))
          << "its size is left alone";
    }
  }
}

// The application gave the window a new element and the cached one now names another window: the
// frame goes to the right window all the same.
TEST_F(ZaraZuzaClientTest, AStaleCachedElementIsLookedUpAgain) {
  const auto other =
      d.world.addWindow(d.browser, "Other", d.world.desktop(d.main, 1), {50, 50, 300, 300}).id;
  EXPECT_EQ(client().readWindowFrame(d.shown), (WindowFrame{100, 100, 800, 600}));  // cached
  macos().rebuildElement(d.shown, other);

  client().setWindowFrame(d.shown, 10, 20, 640, 480);
  EXPECT_EQ(client().readWindowFrame(d.shown), (WindowFrame{10, 20, 640, 480}));
  EXPECT_EQ(client().readWindowFrame(other), (WindowFrame{50, 50, 300, 300}));
}

TEST_F(ZaraZuzaClientTest, FocusDisplayMovesThePointerEvenWhenTheMenuBarStays) {
  d.world.menuBarDisplayUUID = d.main;
  client().focusDisplay(1);
  EXPECT_EQ(worldNow().pointer, (Point{960, 540}));

  macos().menuBarSwitchFails = true;
  EXPECT_EQ(failureOf([&] { client().focusDisplay(2); }), "Stowmere couldn’t switch to Display 2.");
  EXPECT_EQ(worldNow().pointer, (Point{2720, 450})) << "the pointer has moved all the same";
  EXPECT_EQ(worldNow().menuBarDisplayUUID, d.main);
}

TEST_F(ZaraZuzaClientTest, OddNumbersNeverReachTheWindowServer) {
  EXPECT_EQ(failureOf([&] { client().moveWindowToSpace(-1, 1); }),
            "The window couldn’t be moved to the target Desktop.");
  EXPECT_EQ(failureOf([&] { client().moveWindowToSpace(std::int64_t{1} << 33, 1); }),
            "The window couldn’t be moved to the target Desktop.");
  EXPECT_EQ(failureOf([&] { client().moveWindowToSpace(d.shown, -2); }),
            "The window couldn’t be moved to the target Desktop.");
  EXPECT_FALSE(client().isWindowOnSpace(d.shown, -1));
}

}  // namespace
}  // namespace stowmere::testing
