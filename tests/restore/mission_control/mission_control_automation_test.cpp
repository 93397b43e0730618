/*
 * Drives MissionControlAutomation::createDesktop end to end over fakes. These are a trust switch,
 * accessibility screens that can change at a set virtual time, recorded key presses, a workspace
 * that records launcher openings, a fixed display count, and a clock that can cancel the restore
 * at a chosen moment. One table of paths checks, for each path, the error raised, the elements
 * pressed, the keys sent, the virtual time spent and whether the launcher opened. The other tests
 * check the launcher's open options, that an escaping port error still leaves two Escape presses,
 * and that a fruitless search polls until its deadline.
 */
#include "restore/mission_control/mission_control_automation.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

#include "mission_control_fixtures.h"
#include "model/errors.h"
#include "platform/testing/virtual_clock.h"

namespace stowmere::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The URL the fake workspace reports for the launcher, which every recorded opening must carry.
constexpr const char* kLauncherURL = "file:///System/Applications/Mission%20Control.app/";
const KeyPress kEscape{53, 0, 0x504B4559};
const KeyPress kControlUp{126, 0x40000, 0x504B4559};

// Lets a case withdraw accessibility trust. Untrusted, createDesktop is expected to fail with
// accessibilityPermissionMissing before sending any key or opening anything.
class TrustSwitch final : public AccessibilityTrustChecking {
 public:
  bool trusted = true;
  bool isProcessTrusted() override { return trusted; }
};

// Knows where Mission Control's launcher is installed (or not) and records what it is asked to
// open; the answer never comes, as nothing waits for it.
class LauncherWorkspace final : public WorkspaceAccessing {
 public:
  // Maps bundle identifier to URL. A missing entry makes applicationURL empty, and the path table
  // expects that case to send Control-Up instead of opening the launcher.
  std::map<std::string, std::string> installed;
  std::vector<std::pair<std::string, WorkspaceOpenConfiguration>> opened;

  bool isApplicationRunning(const std::string&) override { return false; }
  std::optional<std::string> applicationURL(const std::string& bundle) override {
    const auto found = installed.find(bundle);
    return found == installed.end() ? std::nullopt : std::optional(found->second);
  }
  void openApplication(const std::string& url, const WorkspaceOpenConfiguration& configuration,
                       OpenCompletion) override {
    opened.emplace_back(url, configuration);
  }
  void openURLs(const std::vector<std::string>&, const std::string&,
                const WorkspaceOpenConfiguration&, OpenCompletion) override {
    // Any attempt to open documents throws, failing whichever case made it.
    throw std::logic_error("Mission Control opens no documents");
  }
  std::filesystem::path homeDirectory() override { return "/Users/demo"; }
};

// The virtual clock, with something that happens once its time has come (the user cancels).
class AlarmClock final : public Clock {
 public:
  explicit AlarmClock(Clock& inner) : inner_(inner) {}
  MonotonicTime now() const override { return inner_.now(); }
  WallTime wallTime() const override { return inner_.wallTime(); }
  void sleep(Duration duration) override {
    inner_.sleep(duration);
    // std::exchange empties alarm before calling it, so it fires once even if it sleeps again. It
    // fires at the end of the first sleep that reaches alarmTime, not at that exact instant.
    if (alarm && now() >= alarmTime) std::exchange(alarm, {})();
  }
  // Compared with now() after each sleep; it has no effect while alarm is empty.
  MonotonicTime alarmTime;
  std::function<void()> alarm;

 private:
  Clock& inner_;
};

// The accessibility port of the real system failing mid-search.
class FailingAccessibility final : public AccessibilityElementAccessing {
 public:
  // Throws a plain runtime_error rather than a StowmereError, so the test can see it reach the
  // caller unchanged.
  std::vector<AccessibilityElement> applicationElements(const std::string&) override {
    throw std::runtime_error("the Dock stopped answering");
  }
  std::optional<AccessibilityValue> attribute(const AccessibilityElement&,
                                              const std::string&) override {
    return std::nullopt;
  }
  std::vector<std::string> actionNames(const AccessibilityElement&) override { return {}; }
  std::int32_t performAction(const AccessibilityElement&, const std::string&) override { return 0; }
};

// The screen shown until Mission Control appears: a single Dock application element with no
// children, where nothing can be found.
const nlohmann::json kDesktopOnly = {
    {"applications",
     {{{"bundleIdentifier", "com.apple.dock"}, {"element", {{"AXRole", "AXApplication"}}}}}}};

// One row per path through createDesktop: the setup before the call, then what must have happened
// by its end.
struct PathCase {
  const char* name;
  nlohmann::json missionControl;  // what the Dock and WindowManager show once it is open
  ManagedDisplay display = mainDisplay();
  std::uint32_t onlineDisplays = 1;
  Duration appearsAfter = 0s;  // from the start of the call
  bool trusted = true;
  bool cancelledBefore = false;
  std::optional<Duration> cancelledAfter = {};
  bool launcherInstalled = true;
  // Empty means createDesktop must return normally. pressed holds element names in press order,
  // and elapsed is measured on the virtual clock.
  std::optional<StowmereError> failure = {};
  std::vector<std::string> pressed = {};
  std::vector<KeyPress> keys = {};
  Duration elapsed = {};
};

ManagedDisplay withIndex(ManagedDisplay display, std::int64_t index) {
  display.index = index;
  return display;
}

// Sets a pressResult on one element of the Dock's second child. The press-fails row expects that
// nonzero result to surface as missionControlActionFailed naming the code.
nlohmann::json withPressResult(nlohmann::json screen, std::int32_t result) {
  auto& spaces =
      screen["applications"][0]["element"]["AXChildren"][1]["AXChildren"][0]["AXChildren"][0];
  spaces["AXChildren"][1]["pressResult"] = result;
  return screen;
}

class MissionControlAutomationTest : public ::testing::Test {
 protected:
  VirtualClock virtualClock;
  AlarmClock clock{virtualClock};
  FakeAccessibilityElements accessibility{virtualClock};
  RecordingKeyEvents keys;
  LauncherWorkspace workspace;
  FixedOnlineDisplays displays;
  TrustSwitch trust;
  RestoreCancellationToken token;

  // Installed by default so the single tests can open the launcher; the path table clears and
  // re-adds it per row.
  MissionControlAutomationTest() {
    workspace.installed[MissionControlAutomation::missionControlBundleIdentifier] = kLauncherURL;
  }

  std::optional<StowmereError> createDesktop(AccessibilityElementAccessing& elements,
                                             const ManagedDisplay& display) {
    // Built per call so it uses the given accessibility port together with the fixture's shared
    // fakes.
    MissionControlAutomation automation({trust, elements, keys, workspace, displays, clock});
    try {
      automation.createDesktop(display, token);
    } catch (const StowmereError& error) {
      // Only StowmereError becomes a return value; any other exception escapes to the test.
      return error;
    }
    return std::nullopt;
  }
};

TEST_F(MissionControlAutomationTest, EveryPathClosesMissionControlWithExactlyOneEscape) {
  const auto notFound = [](std::int64_t index) {
    return StowmereError::missionControlControlNotFound("Add Desktop button for display " +
                                                        std::to_string(index));
  };
  const auto cancelled = StowmereError::of(StowmereError::Case::restoreCancelled);
  const auto oneDisplay = missionControlScreen("dock_one_display");
  // The rows expect a found button to take 250 ms before the first search plus 800 ms after the
  // press. A failed search takes 250 ms plus the 4 s deadline, and a failed press only 250 ms.
  // With Mission Control appearing at 1.5 s, the poll at 1550 ms is the first to see it.
  // Cancellation due at 1 s takes effect at 1050 ms, when the sleep crossing it ends.
  const PathCase cases[] = {
      {.name = "found on the only display",
       .missionControl = oneDisplay,
       .pressed = {"add-1"},
       .keys = {kEscape, kEscape},
       .elapsed = 250ms + 800ms},
      {.name = "found once Mission Control has appeared",
       .missionControl = oneDisplay,
       .appearsAfter = 1500ms,
       .pressed = {"add-1"},
       .keys = {kEscape, kEscape},
       .elapsed = 1550ms + 800ms},
      {.name = "the display's own button by its window-server number",
       .missionControl = missionControlScreen("dock_two_displays"),
       .display = withIndex(sideDisplay(), 1),
       .onlineDisplays = 2,
       .pressed = {"add-2"},
       .keys = {kEscape, kEscape},
       .elapsed = 1050ms},
      {.name = "WindowManager's button",
       .missionControl = missionControlScreen("window_manager"),
       .pressed = {"add-1"},
       .keys = {kEscape, kEscape},
       .elapsed = 1050ms},
      {.name = "a Turkish button",
       .missionControl = missionControlScreen("turkish_buttons"),
       .pressed = {"add"},
       .keys = {kEscape, kEscape},
       .elapsed = 1050ms},
      {.name = "opened with Control-Up without its launcher",
       .missionControl = oneDisplay,
       .launcherInstalled = false,
       .pressed = {"add-1"},
       .keys = {kEscape, kControlUp, kEscape},
       .elapsed = 1050ms},
      {.name = "only a button that closes a Desktop",
       .missionControl = missionControlScreen("close_desktop_only"),
       .display = withIndex(mainDisplay(), 3),
       .failure = notFound(3),
       .keys = {kEscape, kEscape},
       .elapsed = 250ms + 4s},
      {.name = "two identical candidates",
       .missionControl = missionControlScreen("two_identical_candidates"),
       .failure = notFound(1),
       .keys = {kEscape, kEscape},
       .elapsed = 250ms + 4s},
      {.name = "neither the Dock nor WindowManager runs",
       .missionControl = {{"applications", nlohmann::json::array()}},
       .failure = notFound(1),
       .keys = {kEscape, kEscape},
       .elapsed = 250ms + 4s},
      {.name = "the press fails",
       .missionControl = withPressResult(oneDisplay, -25205),
       .failure = StowmereError::missionControlActionFailed("AXPress add desktop (-25205)"),
       .pressed = {"add-1"},
       .keys = {kEscape, kEscape},
       .elapsed = 250ms},
      {.name = "cancelled during the search",
       .missionControl = missionControlScreen("close_desktop_only"),
       .cancelledAfter = 1s,
       .failure = cancelled,
       .keys = {kEscape, kEscape},
       .elapsed = 1050ms},
      {.name = "cancelled before",
       .missionControl = oneDisplay,
       .cancelledBefore = true,
       .failure = cancelled,
       .elapsed = 0s},
      {.name = "not trusted",
       .missionControl = oneDisplay,
       .trusted = false,
       .failure = StowmereError::of(StowmereError::Case::accessibilityPermissionMissing),
       .elapsed = 0s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fake per row, so earlier rows' actions and reads don't count.
    FakeAccessibilityElements screens(virtualClock);
    const auto start = virtualClock.now();
    screens.show(kDesktopOnly);
    // Starts on the Dock-only screen and switches to the row's screen at start plus appearsAfter,
    // at once when that is 0 s.
    screens.showAt(start + c.appearsAfter, c.missionControl);
    keys.presses.clear();
    workspace.opened.clear();
    // Cleared because the fixture's constructor installs the launcher; only rows that keep
    // launcherInstalled get it back.
    workspace.installed.clear();
    if (c.launcherInstalled) {
      workspace.installed[MissionControlAutomation::missionControlBundleIdentifier] = kLauncherURL;
    }
    displays.count = c.onlineDisplays;
    trust.trusted = c.trusted;
    // A token per row, so one row's cancellation never reaches the next.
    RestoreCancellationToken caseToken;
    if (c.cancelledBefore) caseToken.cancel();
    if (c.cancelledAfter) {
      clock.alarmTime = start + *c.cancelledAfter;
      // The alarm holds a reference to this row's token, so it is emptied at the end of the loop
      // body, before the token is destroyed.
      clock.alarm = [&] { caseToken.cancel(); };
    }

    MissionControlAutomation automation({trust, screens, keys, workspace, displays, clock});
    std::optional<StowmereError> failure;
    try {
      automation.createDesktop(c.display, caseToken);
    } catch (const StowmereError& error) {
      failure = error;
    }

    // Printing what() makes an unexpected error readable in the failure message.
    EXPECT_EQ(failure, c.failure) << (failure ? failure->what() : "no failure");
    std::vector<std::string> pressed;
    for (const auto& action : screens.actions) {
      EXPECT_EQ(action.action, "AXPress");
      pressed.push_back(action.element);
    }
    EXPECT_EQ(pressed, c.pressed);
    EXPECT_EQ(keys.presses, c.keys);
    EXPECT_EQ(virtualClock.now() - start, c.elapsed);
    // Cancelled and untrusted rows send no key and must open nothing. Every other row opens the
    // launcher exactly once when it is installed.
    const bool opens = !c.keys.empty() && c.launcherInstalled;
    EXPECT_EQ(workspace.opened.size(), opens ? 1u : 0u);
    clock.alarm = {};
  }
}

TEST_F(MissionControlAutomationTest, TheLauncherIsOpenedInFrontWithoutJoiningRecentItems) {
  accessibility.show(missionControlScreen("dock_one_display"));
  EXPECT_EQ(createDesktop(accessibility, mainDisplay()), std::nullopt);
  ASSERT_EQ(workspace.opened.size(), 1u);
  EXPECT_EQ(workspace.opened[0].first, kLauncherURL);
  // The launcher must come to the front and stay out of recent items.
  EXPECT_TRUE(workspace.opened[0].second.activates);
  EXPECT_FALSE(workspace.opened[0].second.addsToRecentItems);
}

TEST_F(MissionControlAutomationTest, AFailingPortStillLeavesMissionControlClosed) {
  FailingAccessibility failing;
  // The throw comes from applicationElements during the search, yet both Escape presses are still
  // sent.
  EXPECT_THROW(createDesktop(failing, mainDisplay()), std::runtime_error);
  EXPECT_THAT(keys.presses, ElementsAre(kEscape, kEscape));
}

TEST_F(MissionControlAutomationTest, TheSearchPollsUntilItsDeadline) {
  accessibility.show(missionControlScreen("close_desktop_only"));
  MissionControlAutomation automation({trust, accessibility, keys, workspace, displays, clock});
  const auto start = virtualClock.now();
  EXPECT_EQ(automation.locateAddDesktopControl(mainDisplay(), token, 4s), std::nullopt);
  // Without an add button, nothing ends the search early, so the full 4 s pass.
  EXPECT_EQ(virtualClock.now() - start, 4s);
  // One walk per 0.1 s poll: the close button's description was read 40 times.
  EXPECT_EQ((accessibility.reads[{"close-2", "AXDescription"}]), 40);
  EXPECT_THAT(accessibility.actions, IsEmpty());
}

}  // namespace
}  // namespace stowmere::testing
