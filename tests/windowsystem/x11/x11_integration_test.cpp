// The X11 window system against a real X server: Xvfb with Openbox, started by
// scripts/x11-session.sh, with client windows of our own test client. The window manager answers
// asynchronously, so changes are awaited (in real time, with generous limits) rather than
// expected at once.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "model/errors.h"
#include "platform/linux/sd_event_loop.h"
#include "platform/posix/system_clock.h"
#include "support/process.h"
#include "support/temporary_folder.h"
#include "windowsystem/x11/x11_backend.h"
#include "windowsystem/x11/x11_display_changes.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::RunningProcess;
using testing::runProcess;

std::string displayName() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr ? display : "";
}

class X11Test : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from SetUp and gtest then skips the test body, so no test touches the
  // default `backend_` when no display is set.
  void SetUp() override {
    if (displayName().empty()) GTEST_SKIP() << "DISPLAY is not set; run under x11-session.sh";
    // `clock_` is declared before `backend_` and so is already constructed when it is handed over
    // here.
    backend_ = connectX11(displayName(),
                          X11BackendServices{clock_, processEnvironment(), nullptr, nullptr});
  }

  // Dereferences the window system that SetUp connected, so it may only be called from a test
  // body.
  WindowSystemControlling& windows() { return *backend_.windowSystem; }

  // Opens a test client window and returns its number once the window manager lists it.
  // `options` are the client's trailing ones ("fixed", "shadow=…").
  std::int64_t open(RunningProcess*& process, const std::string& title, int x, int y, int w, int h,
                    const std::vector<std::string>& options = {}) {
    // The client takes its title, application name, position and size in this order, and then any
    // trailing options.
    std::vector<std::string> args = {title,
                                     "StowmereProbe",
                                     std::to_string(x),
                                     std::to_string(y),
                                     std::to_string(w),
                                     std::to_string(h)};
    args.insert(args.end(), options.begin(), options.end());
    // `clients_` owns every client for the whole test, so the raw pointer handed back through
    // `process` stays valid until the fixture is destroyed.
    clients_.push_back(std::make_unique<RunningProcess>(X11_TEST_CLIENT, args, folder_.path()));
    process = clients_.back().get();
    // The client prints "window " followed by its window number once its window exists; the number
    // is taken from after the first space, and stoll stops at the first non-digit.
    EXPECT_TRUE(process->waitForOutput("window ", 10s));
    const auto id = std::stoll(process->out().substr(process->out().find(' ') + 1));
    // The window manager adopts the new window asynchronously, so the listing is polled until it
    // contains the number; EXPECT lets the test go on and report any later failures too.
    EXPECT_TRUE(eventually([&] {
      for (const auto& window : windows().readWindows(std::nullopt))
        if (window.id == id) return true;
      return false;
    })) << "the window manager never listed "
        << title;
    return id;
  }

  bool twoDisplays() { return windows().readDisplays().size() == 2; }

  SystemClock clock_;
  WindowSystemBackend backend_;
  testing::TemporaryFolder folder_;
  // Members are destroyed in reverse order, so the clients go first, before the temporary folder
  // they ran in and before the backend.
  std::vector<std::unique_ptr<RunningProcess>> clients_;
};

TEST_F(X11Test, DisplaysHaveStableDistinctUuidsAndTheScreensAgree) {
  const auto displays = windows().readDisplays();
  ASSERT_FALSE(displays.empty());
  // A second reading must be equal in every field, UUIDs included, so display identities can't be
  // generated afresh on each call.
  EXPECT_EQ(windows().readDisplays(), displays) << "a second reading differs";
  EXPECT_TRUE(displays.front().isMain);
  EXPECT_EQ(displays.front().frame.x, 0);
  EXPECT_EQ(displays.front().frame.y, 0);
  // Indices are one-based and follow list order, and each UUID has the 36 characters of the
  // textual UUID form and differs from all earlier ones.
  for (std::size_t i = 0; i < displays.size(); ++i) {
    EXPECT_EQ(displays[i].index, static_cast<std::int64_t>(i) + 1);
    EXPECT_EQ(displays[i].uuid.size(), 36u);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(displays[i].uuid, displays[j].uuid);
  }
  const auto screens = backend_.screens->screens();
  ASSERT_EQ(screens.size(), displays.size());
  // The screens and the displays must describe the same monitors in the same order, pairing each
  // by position.
  for (std::size_t i = 0; i < screens.size(); ++i) {
    EXPECT_EQ(screens[i].uuid, displays[i].uuid);
    EXPECT_EQ(screens[i].frame, displays[i].frame);
    EXPECT_EQ(screens[i].displayNumber, displays[i].id);
    EXPECT_FALSE(screens[i].localizedName.empty());
  }
  EXPECT_TRUE(backend_.screens->displaysHaveSeparateSpaces());
  ASSERT_EQ(displays.size(), 2u) << "x11-session.sh sets up two monitors";
  EXPECT_EQ(screens[0].localizedName, "L");
  EXPECT_EQ(screens[1].localizedName, "R");
  // The second monitor sits directly to the right of the first, starting at x 1920.
  EXPECT_EQ(displays[1].frame, (WindowFrame{1920, 0, 1920, 1080}));
}

TEST_F(X11Test, EveryDisplayHasEveryDesktopAndTheCurrentOneIsShown) {
  const auto snapshot = takeSnapshot(windows());
  const auto& displays = snapshot.displays;
  ASSERT_FALSE(displays.empty());
  // Openbox starts with four desktops.
  ASSERT_EQ(snapshot.spaces.size(), 4 * displays.size());
  for (const auto& display : displays) {
    ASSERT_EQ(display.spaces.size(), 4u);
    // `display.spaces` holds one-based indices into `snapshot.spaces`, and a display's desktops
    // are consecutive, so `first + 1` is that display's second desktop.
    const auto first = static_cast<std::size_t>(display.spaces.front() - 1);
    EXPECT_TRUE(snapshot.spaces[first].isVisible) << "desktop 1 is the current one";
    EXPECT_FALSE(snapshot.spaces[first + 1].isVisible);
  }
  int focused = 0;
  // Exactly one display may claim focus at a time.
  for (const auto& display : displays) focused += display.hasFocus ? 1 : 0;
  EXPECT_EQ(focused, 1);
}

TEST_F(X11Test, WindowsAreListedAsTheirClientsDescribeThem) {
  RunningProcess* alpha = nullptr;
  RunningProcess* beta = nullptr;
  // The title is not ASCII, so the UTF-8 text has to survive the round trip through the client and
  // the server unchanged.
  const auto alphaId = open(alpha, "Alpha — ünïcode", 200, 150, 400, 300);
  // "fixed" makes the client's minimum and maximum size equal.
  const auto betaId = open(beta, "Beta", 700, 200, 300, 200, {"fixed"});
  const auto all = windows().readWindows(std::nullopt);
  const auto find = [&](std::int64_t id) {
    // Dereferences without a check because `open` has already waited until both windows were
    // listed.
    return *std::find_if(all.begin(), all.end(), [&](const auto& w) { return w.id == id; });
  };
  const auto a = find(alphaId);
  EXPECT_EQ(a.pid, alpha->pid());
  EXPECT_EQ(a.title, "Alpha — ünïcode");
  EXPECT_EQ(a.app, "StowmereProbe");
  EXPECT_EQ(a.role, "AXWindow");
  EXPECT_EQ(a.subrole, "AXStandardWindow");
  EXPECT_TRUE(a.canMove);
  EXPECT_TRUE(a.canResize);
  EXPECT_TRUE(a.isVisible);
  EXPECT_EQ(a.display, 1);
  EXPECT_EQ(a.space, 1);
  EXPECT_FALSE(find(betaId).canResize) << "minimum and maximum size are the same";
  // Sorted by process identifier, then window number.
  for (std::size_t i = 1; i < all.size(); ++i)
    EXPECT_TRUE(all[i - 1].pid < all[i].pid ||
                (all[i - 1].pid == all[i].pid && all[i - 1].id < all[i].id));
  // Filtered by application.
  const auto none = windows().readWindows(std::set<std::string>{"NoSuchApplication"});
  EXPECT_TRUE(none.empty());
  // Only the two probe windows of this test carry the application name "StowmereProbe".
  EXPECT_EQ(windows().readWindows(std::set<std::string>{"StowmereProbe"}).size(), 2u);
  EXPECT_EQ(windows().readWindow(alphaId), a);
  EXPECT_EQ(backend_.applicationIdentifier->bundleIdentifierForProcess(alpha->pid()),
            "StowmereProbe");
  EXPECT_TRUE(backend_.launcher->isApplicationRunning("StowmereProbe"));
}

// A layout holds only UTF-8: the newer title property's stray bytes are replaced, and the older
// one, Latin-1 when its type is STRING, is converted.
TEST_F(X11Test, TitlesThatAreNotUTF8AreReadAsUTF8) {
  RunningProcess* client = nullptr;
  // The last byte of this title is not valid UTF-8, so the newer title property read back holds
  // U+FFFD in its place.
  const auto id = open(client, "Caf\xe9", 200, 150, 400, 300);
  EXPECT_EQ(windows().readWindow(id).title, "Caf\uFFFD");
  // With `_NET_WM_NAME` removed only the older title property is left, and its Latin-1 bytes are
  // converted to "Café"; the backend sees this change only after a delay, so the check polls.
  runProcess(XPROP_PROGRAM, {"-id", std::to_string(id), "-remove", "_NET_WM_NAME"});
  EXPECT_TRUE(eventually([&] { return windows().readWindow(id).title == "Café"; }))
      << windows().readWindow(id).title;
}

// xwininfo's absolute position and size of the client, and xprop's frame extents: a reader
// independent of ours.
struct IndependentReading {
  // x, y, width and height are the client area as xwininfo reports it; left, right, top and bottom
  // are the window manager's frame extents, in the order `_NET_FRAME_EXTENTS` lists them.
  std::int64_t x = 0, y = 0, width = 0, height = 0, left = 0, right = 0, top = 0, bottom = 0;
};
IndependentReading readIndependently(std::int64_t window) {
  IndependentReading r;
  const auto info = runProcess(XWININFO_PROGRAM, {"-id", std::to_string(window)}).out;
  const auto field = [&](const std::string& name) {
    const auto at = info.find(name);
    // A missing label gives -1, so a check fails instead of passing on a zero; stoll skips the
    // blanks after the label.
    return at == std::string::npos ? -1 : std::stoll(info.substr(at + name.size()));
  };
  r.x = field("Absolute upper-left X:");
  r.y = field("Absolute upper-left Y:");
  r.width = field("Width:");
  r.height = field("Height:");
  const auto extents =
      runProcess(XPROP_PROGRAM, {"-id", std::to_string(window), "_NET_FRAME_EXTENTS"}).out;
  // If xprop's output doesn't match this format, the extents keep their initial 0.
  std::sscanf(extents.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %ld, %ld, %ld, %ld", &r.left,
              &r.right, &r.top, &r.bottom);
  return r;
}

TEST_F(X11Test, SetFrameReadsBackExactlyAndAsTheServerSeesIt) {
  RunningProcess* client = nullptr;
  const auto id = open(client, "Framed", 100, 100, 400, 300);
  // The targets move and resize the window, and the last one has odd sizes, to catch rounding.
  for (const auto& target : {WindowFrame{300, 200, 500, 400}, WindowFrame{40, 60, 640, 480},
                             WindowFrame{1000, 500, 321, 234}}) {
    windows().setWindowFrame(
        id, static_cast<std::int64_t>(target.x), static_cast<std::int64_t>(target.y),
        static_cast<std::int64_t>(target.w), static_cast<std::int64_t>(target.h));
    // The window manager applies a new frame asynchronously, so the read-back is polled until it
    // matches exactly.
    EXPECT_TRUE(eventually([&] { return windows().readWindowFrame(id) == target; }))
        << "wanted " << target.x << "," << target.y << " " << target.w << "x" << target.h
        << ", read " << windows().readWindowFrame(id).x << "," << windows().readWindowFrame(id).y
        << " " << windows().readWindowFrame(id).w << "x" << windows().readWindowFrame(id).h;
    const auto seen = readIndependently(id);
    EXPECT_GT(seen.top, 0) << "Openbox draws a title bar";
    // The frame includes the decorations: with a left extent of 5, a target x of 300 puts the
    // client at 305, and 305 - 5 gives back 300.
    EXPECT_EQ(seen.x - seen.left, target.x);
    EXPECT_EQ(seen.y - seen.top, target.y);
    EXPECT_EQ(seen.width + seen.left + seen.right, target.w);
    EXPECT_EQ(seen.height + seen.top + seen.bottom, target.h);
  }
}

// A client-side decorated window's shadow (`_GTK_FRAME_EXTENTS`) is no part of its frame: the
// frame read and set is the visible one, so a layout saved with a compositor fits without one.
TEST_F(X11Test, AShadowedWindowIsReadAndPlacedByItsVisibleFrame) {
  RunningProcess* client = nullptr;
  // These are the shadow sizes passed to the client below, in the same left, right, top, bottom
  // order.
  const std::int64_t left = 20, right = 24, top = 12, bottom = 30;
  const auto id = open(client, "Shadowed", 100, 100, 400, 300, {"shadow=20,24,12,30"});
  const auto before = readIndependently(id);
  // The visible frame is the window manager's frame moved inward by the shadow: for instance x is
  // client x - frame left + 20, and the width loses 20 + 24.
  EXPECT_EQ(windows().readWindowFrame(id),
            (WindowFrame{double(before.x - before.left + left), double(before.y - before.top + top),
                         double(before.width + before.left + before.right - left - right),
                         double(before.height + before.top + before.bottom - top - bottom)}));
  const WindowFrame target{300, 200, 500, 400};
  windows().setWindowFrame(id, 300, 200, 500, 400);
  EXPECT_TRUE(eventually([&] { return windows().readWindowFrame(id) == target; }));
  const auto seen = readIndependently(id);
  // After the move the same arithmetic, done by independent tools, must give exactly the target,
  // so the shadow isn't counted as part of the frame being set.
  EXPECT_EQ(seen.x - seen.left + left, target.x);
  EXPECT_EQ(seen.y - seen.top + top, target.y);
  EXPECT_EQ(seen.width + seen.left + seen.right - left - right, target.w);
  EXPECT_EQ(seen.height + seen.top + seen.bottom - top - bottom, target.h);
}

TEST_F(X11Test, AWindowThatCantBeResizedFailsAtTheSize) {
  RunningProcess* client = nullptr;
  const auto id = open(client, "Fixed", 100, 100, 300, 200, {"fixed"});
  try {
    // Both the position and the size change, but a window whose minimum and maximum sizes are
    // equal must make the call throw.
    windows().setWindowFrame(id, 150, 150, 600, 500);
    FAIL() << "a fixed-size window was resized";
  } catch (const StowmereError& error) {
    EXPECT_EQ(error.text(), "The window size couldn’t be restored.");
  }
}

TEST_F(X11Test, MovesBetweenDesktopsAndDisplays) {
  RunningProcess* client = nullptr;
  const auto id = open(client, "Traveller", 100, 100, 400, 300);
  auto snapshot = takeSnapshot(windows());
  // `displayIndex` is one-based and `desktop` is zero-based; both lookups go through the
  // snapshot's one-based Space indices.
  const auto spaceOf = [&](std::int64_t displayIndex, std::size_t desktop) {
    const auto& display = snapshot.displays[static_cast<std::size_t>(displayIndex - 1)];
    return snapshot.spaces[static_cast<std::size_t>(display.spaces[desktop] - 1)];
  };
  const auto home = spaceOf(1, 0), second = spaceOf(1, 1);
  EXPECT_TRUE(windows().isWindowOnSpace(id, home.id));
  EXPECT_FALSE(windows().isWindowOnSpace(id, second.id));

  // Moving to another desktop is asynchronous, so only the new membership is awaited; once it
  // holds, the old one must already be gone.
  windows().moveWindowToSpace(id, second.id);
  EXPECT_TRUE(eventually([&] { return windows().isWindowOnSpace(id, second.id); }));
  EXPECT_FALSE(windows().isWindowOnSpace(id, home.id));
  const auto moved = windows().readWindow(id);
  EXPECT_EQ(moved.space, second.index);
  // The window left the current desktop, so it is no longer shown.
  EXPECT_FALSE(moved.isVisible) << "desktop 2 is not shown";

  // A Space id that matches no Space must throw rather than be ignored.
  EXPECT_THROW(windows().moveWindowToSpace(id, 1), StowmereError) << "no such Space";

  ASSERT_EQ(snapshot.displays.size(), 2u) << "x11-session.sh sets up two monitors";
  const auto before = windows().readWindowFrame(id);
  const auto right = spaceOf(2, 0);
  // Moving to the first desktop of the right display also moves the window onto that display.
  windows().moveWindowToSpace(id, right.id);
  EXPECT_TRUE(eventually([&] { return windows().isWindowOnSpace(id, right.id); }));
  // The frame shifts by exactly the right display's x offset of 1920, so the window keeps its
  // place relative to its display.
  EXPECT_EQ(windows().readWindowFrame(id),
            (WindowFrame{before.x + 1920, before.y, before.w, before.h}));
  EXPECT_EQ(windows().readWindow(id).display, 2);
}

TEST_F(X11Test, FocusFollowsThePointerToADisplay) {
  const auto displays = windows().readDisplays();
  for (const auto& display : displays) {
    // After each call the focus flag must be set on the chosen display alone, as a new snapshot
    // reports it.
    windows().focusDisplay(display.index);
    const auto managed = takeSnapshot(windows()).displays;
    for (const auto& m : managed) EXPECT_EQ(m.hasFocus, m.index == display.index);
  }
  try {
    // Only two displays exist, so index 9 must throw with the display's number in the text.
    windows().focusDisplay(9);
    FAIL() << "display 9 was found";
  } catch (const StowmereError& error) {
    EXPECT_EQ(error.text(), "Display 9 couldn’t be found.");
  }
}

TEST_F(X11Test, CreatingADesktopRaisesTheCountOnEveryDisplay) {
  const auto before = takeSnapshot(windows());
  // One new desktop appears on every display at once, so each display goes from four Spaces to
  // five.
  backend_.spaceCreator->createDesktop(before.displays.front(), RestoreCancellationToken());
  const auto after = takeSnapshot(windows());
  EXPECT_EQ(after.spaces.size(), before.spaces.size() + before.displays.size());
  for (const auto& display : after.displays) EXPECT_EQ(display.spaces.size(), 5u);
  // wmctrl sets the desktop count back to four, the count that the other tests on this shared
  // server expect; the reduction arrives asynchronously and is awaited.
  runProcess(WMCTRL_PROGRAM, {"-n", "4"});
  EXPECT_TRUE(eventually([&] {
    return windows().readSpaces(windows().readDisplays()).size() == before.spaces.size();
  }));
}

TEST_F(X11Test, AWindowGoneIsNotFound) {
  RunningProcess* client = nullptr;
  const auto id = open(client, "Ephemeral", 100, 100, 300, 200);
  // SIGKILL can't be caught, so the client ends without closing its window itself; the window
  // disappears only once the server notices that the client is gone.
  client->signal(SIGKILL);
  client->wait(10s);
  // Waits until the window has gone from the backend's view, so the checks below don't race its
  // removal.
  ASSERT_TRUE(eventually([&] {
    try {
      windows().readWindowFrame(id);
      return false;
    } catch (const StowmereError&) {
      return true;
    }
  }));
  const auto notFound = StowmereError::windowNotFound(id);
  // ADD_FAILURE doesn't stop the test, so every operation below is checked even if an earlier one
  // finds the window.
  const auto expectNotFound = [&](const std::function<void()>& operation, const char* name) {
    try {
      operation();
      ADD_FAILURE() << name << " found a window that is gone";
    } catch (const StowmereError& error) {
      // Each operation must throw exactly the window-not-found error for this window number, not
      // just some StowmereError.
      EXPECT_EQ(error, notFound) << name;
    }
  };
  expectNotFound([&] { windows().readWindowFrame(id); }, "readWindowFrame");
  expectNotFound([&] { windows().readWindow(id); }, "readWindow");
  expectNotFound([&] { windows().setWindowFrame(id, 10, 10, 300, 200); }, "setWindowFrame");
  expectNotFound([&] { windows().isWindowOnSpace(id, 1); }, "isWindowOnSpace");
}

// Disabled: on Debian 12's Xvfb no change a script could make (monitors are not taken, the
// screen can't be resized, the primary output toggled) has reached the handler yet, so whether
// the notifier or the server is at fault is still open.
TEST_F(X11Test, DisplayChangesReachTheHandlerOnTheMainLoop) {
  SdEventLoop loop;
  x11::X11DisplayChanges changes(displayName(), loop);
  int calls = 0;
  // The handler counts each reported change and ends `loop.run()`, so every change returns control
  // to the test.
  changes.start([&] {
    ++calls;
    loop.quit();
  });
  const auto changeAndWait = [&](const std::vector<std::string>& xrandr) {
    // The count before the change is kept, so only a change reported after this xrandr call
    // counts.
    const int before = calls;
    // Xvfb switches the output off but then refuses to shrink its screen to nothing, so xrandr
    // reports an error for a change that was made: its status says nothing here.
    runProcess(XRANDR_PROGRAM, xrandr);
    // If no change arrives, the loop is still ended after 20 seconds; it is cancelled afterwards
    // so that a leftover timer can't end a later run.
    const auto timeout = loop.postAfter(20s, [&] { loop.quit(); });
    loop.run();
    timeout.cancel();
    EXPECT_GT(calls, before) << "no change reported for xrandr";
  };
  // The output switched off and on again: the monitor is removed and added, which Xvfb can do
  // where it refuses other changes.
  changeAndWait({"--output", "screen", "--off"});
  changeAndWait({"--output", "screen", "--auto"});
  changes.stop();
}

}  // namespace
}  // namespace stowmere
