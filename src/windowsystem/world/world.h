#pragma once

// A whole simulated machine as plain data: displays with their Spaces, applications, windows,
// what Finder answers, how things misbehave, and effects that are still to happen (a move that
// lands late, windows an application opens a moment after launch, a Desktop that appears late).
//
// The in-memory fake keeps one World and the simulated desktop keeps one in a JSON file; both
// run the same rules below, so tests written against the fake and scripts run against `sim:PATH`
// see the same behaviour. The scripting helpers make worlds easy to describe in tests:
//
//   World world;
//   auto main = world.addDisplay({0, 0, 1920, 1080}, 3);
//   auto& safari = world.addApplication("Safari", "com.apple.Safari");
//   world.addWindow(safari.pid, "News", world.desktop(main, 2), {100, 100, 800, 600});
//
// References returned by the helpers stay valid until the next element of their kind is added.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/errors.h"
#include "model/profile.h"
#include "model/snapshot.h"
#include "platform/clock.h"

namespace stowmere {

// A user-facing failure of a simulated action ("there is no window 12"), or a world file that
// can't be used. Its description is complete and already localized.
class WorldError final : public DescribedFailure {
 public:
  using DescribedFailure::DescribedFailure;
};

// Every operation of the services over a world; used to record calls and to make calls fail.
enum class WorldOperation {
  readDisplays,
  readSpaces,
  makeManagedDisplays,
  readWindows,
  readWindow,
  readWindowFrame,
  isWindowOnSpace,
  moveWindowToSpace,
  setWindowFrame,
  focusDisplay,
  isApplicationRunning,
  openApplication,
  openURLs,
  createDesktop,
  bundleIdentifierForProcess,
  finderWindowDocuments,
};
std::string_view operationName(WorldOperation operation);  // "read-displays" …
std::optional<WorldOperation> operationNamed(std::string_view name);

struct WorldSpace {
  std::int64_t id = 0;
  bool isNativeFullscreen = false;
  friend bool operator==(const WorldSpace&, const WorldSpace&) = default;
};

struct WorldDisplay {
  std::uint32_t id = 0;  // display number
  std::string uuid;
  std::string name;  // what the screen service calls it ("Built-in Retina Display"); may be empty
  WindowFrame frame;
  bool connected = true;
  std::vector<WorldSpace> spaces;  // in Space order; kept while disconnected
  std::int64_t currentSpace = 0;   // id of the Space it shows
  friend bool operator==(const WorldDisplay&, const WorldDisplay&) = default;
};

// How a window answers requests to change its frame.
enum class FrameResponse {
  accepts,  // does what it is asked
  refuses,  // the request fails
  ignores,  // the request "succeeds" but nothing changes
};

struct WindowSize {
  double w = 0, h = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

struct WorldWindow {
  std::int64_t id = 0;  // window number
  std::int64_t pid = 0;
  std::string title;
  std::int64_t space = 0;  // id of its Space (for a sticky window: its home Space)
  WindowFrame frame;
  std::string role = "AXWindow";
  std::string subrole = "AXStandardWindow";
  bool canMove = true;
  bool canResize = true;
  bool hasAXReference = true;  // as listed: whether its accessibility element was found
  // Listed as reachable, but its accessibility element can no longer be found (the application
  // rebuilt it, or stopped answering). Like a window without one, reading, checking and setting
  // its frame then fail with windowNotFound; moving it between Spaces needs no element.
  bool accessibilityElementLost = false;
  bool isMinimized = false;
  bool isSticky = false;                    // shown on every Space of its display
  std::optional<std::string> documentURL;   // what the window system reports for it
  std::optional<std::string> finderFolder;  // what Finder answers for it (Finder windows)

  // Behaviour.
  FrameResponse position = FrameResponse::accepts;
  FrameResponse size = FrameResponse::accepts;
  std::optional<WindowSize> snapSize;  // any accepted size becomes this one
  double moveDelaySeconds = 0;         // a move to another Space lands this much later
  bool moveNeverLands = false;         // a move to another Space is accepted and never happens
  friend bool operator==(const WorldWindow&, const WorldWindow&) = default;
};

// A window an application opens (at launch, or reopening one it had when it quit).
struct WindowTemplate {
  std::string title;
  std::optional<WindowFrame> frame;        // default: centred on the display
  std::optional<std::string> displayUUID;  // default: the main display
  std::optional<std::int64_t> desktop;     // ordinal of an ordinary Desktop; default: the current
  std::optional<std::string> documentURL;
  std::optional<std::string> finderFolder;
  friend bool operator==(const WindowTemplate&, const WindowTemplate&) = default;
};

struct WorldApplication {
  std::int64_t pid = 0;  // meaningful while running; a new one on every launch
  std::string name;
  std::string bundleIdentifier;  // empty: the application has none
  bool installed = true;
  bool running = true;
  bool hidden = false;
  double launchSeconds = 0;                   // how long opening takes before it reports success
  double windowsDelaySeconds = 0;             // after launch, its windows appear this much later
  std::vector<WindowTemplate> launchWindows;  // opened on launch (empty: it opens none)
  bool reopensWindows = false;                // reopens the windows it had when it quit instead
  std::vector<WindowTemplate> savedWindows;   // the windows it had when it quit
  friend bool operator==(const WorldApplication&, const WorldApplication&) = default;
};

enum class FinderAutomation { allowed, denied, failing };

struct PendingEffect {
  enum class Kind { landMove, openWindows, closeWindow, addDesktop };
  Kind kind = Kind::landMove;
  WallTime due;
  std::int64_t window = 0;              // landMove, closeWindow
  std::int64_t space = 0;               // landMove: target Space id
  std::int64_t pid = 0;                 // openWindows: the application (its pid at launch)
  std::vector<WindowTemplate> windows;  // openWindows
  std::string displayUUID;              // addDesktop
  friend bool operator==(const PendingEffect&, const PendingEffect&) = default;
};

// A notification the system would post, kept for monitors to pick up.
struct WorldEvent {
  std::int64_t sequence = 0;
  std::string kind;  // "wake", "unlock", "displays-changed"
  WallTime at;
  friend bool operator==(const WorldEvent&, const WorldEvent&) = default;
};

struct Point {
  double x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct World {
  std::vector<WorldDisplay> displays;
  std::vector<WorldApplication> applications;
  std::vector<WorldWindow> windows;
  std::string mainDisplayUUID;
  std::string menuBarDisplayUUID;  // the display with the active menu bar; empty: the main one
  Point pointer;
  std::string homeFolder = "file:///Users/demo/";
  FinderAutomation finderAutomation = FinderAutomation::allowed;
  double desktopCreationDelaySeconds = 0;  // a requested Desktop appears this much later
  bool desktopCreationNeverCompletes = false;
  std::map<WorldOperation, int> failures;  // the next N calls of an operation fail
  std::vector<PendingEffect> effects;
  std::vector<WorldEvent> events;
  std::int64_t nextWindowNumber = 101;
  std::int64_t nextSpaceId = 1;
  std::int64_t nextPid = 401;
  std::uint32_t nextDisplayNumber = 1;
  std::int64_t nextEventSequence = 1;
  friend bool operator==(const World&, const World&) = default;

  // Scripting helpers. The first display added is the main one. Returns the display's UUID
  // (made up from its number when none is given).
  std::string addDisplay(WindowFrame frame, int desktops, std::string uuid = {});
  std::int64_t addDesktop(const std::string& displayUUID);          // returns the Space id
  std::int64_t addFullscreenSpace(const std::string& displayUUID);  // returns the Space id
  // The id of ordinary Desktop `ordinal` (1-based) of a display; WorldError when there is none.
  std::int64_t desktop(const std::string& displayUUID, std::int64_t ordinal) const;
  WorldApplication& addApplication(std::string name, std::string bundleIdentifier,
                                   bool running = true);
  WorldWindow& addWindow(std::int64_t pid, std::string title, std::int64_t spaceId,
                         WindowFrame frame);
  void failNext(WorldOperation operation, int count = 1) { failures[operation] += count; }

  // Lookups; WorldError naming the thing when it does not exist.
  WorldDisplay& display(const std::string& uuid);
  const WorldDisplay& display(const std::string& uuid) const;
  WorldWindow& window(std::int64_t number);
  const WorldWindow& window(std::int64_t number) const;
  WorldApplication& application(const std::string& bundleIdentifier);
  // Nothing when not found.
  WorldWindow* findWindow(std::int64_t number);
  const WorldWindow* findWindow(std::int64_t number) const;
  WorldApplication* findApplication(const std::string& bundleIdentifier);
  WorldApplication* runningApplicationWithPid(std::int64_t pid);
  const WorldApplication* runningApplicationWithPid(std::int64_t pid) const;
  WorldDisplay* displayOfSpace(std::int64_t spaceId);
  const WorldDisplay* displayOfSpace(std::int64_t spaceId) const;
  const WorldSpace* findSpace(std::int64_t spaceId) const;
};

// ---- The rules: what the window system reports and how the world changes. ----

// Applies every effect due at or before `now`, in due order.
void applyDueEffects(World& world, WallTime now);
// Takes one from the failure count of `operation`; true when this call is to fail.
bool consumeFailure(World& world, WorldOperation operation);

// What the window system reports: connected displays (main first, then x, then y), their Spaces,
// and every window of a running application on a connected display, sorted by pid and number.
WindowSystemSnapshot worldSnapshot(const World& world);
std::vector<DisplayDescriptor> worldDisplays(const World& world);
// The Spaces of the given displays (by UUID), numbered with the given display indices.
std::vector<ManagedSpace> worldSpaces(const World& world,
                                      const std::vector<DisplayDescriptor>& displays);
std::vector<ManagedDisplay> worldManagedDisplays(const World& world,
                                                 const std::vector<DisplayDescriptor>& displays,
                                                 const std::vector<ManagedSpace>& spaces);
std::vector<ManagedWindow> worldWindows(const World& world, const WindowSystemSnapshot& snapshot);

// Puts a window on a Space now; a window that changes display keeps its place relative to it.
void placeWindowOnSpace(World& world, WorldWindow& window, std::int64_t spaceId);
// After its frame changed, a window whose centre lies on another display moves to that display's
// current Desktop, as a window dragged across displays does.
void followFrameToDisplay(World& world, WorldWindow& window);
// Starts a stopped application: a new pid, and its windows (the saved ones when it reopens
// them) scheduled `windowsDelaySeconds` after `now`.
void startApplication(World& world, WorldApplication& application, WallTime now);
// Opens a window from a template for a running application, now.
WorldWindow& openWindow(World& world, const WorldApplication& application,
                        const WindowTemplate& shape);
// Closes a window; an emptied full-screen Space goes with it.
void closeWindow(World& world, std::int64_t number);
void appendEvent(World& world, std::string kind, WallTime now);

// ---- What a user does (the `sim` commands, and tests that play the user). ----
// Each validates its arguments first (WorldError naming what is wrong) and then changes the world.

struct UserMove {
  std::optional<std::string> displayUUID;  // default: the window's display
  std::optional<std::int64_t> desktop;     // default: that display's current Desktop
  std::optional<WindowFrame> frame;        // default: kept (relative to the display)
};
void userMoveWindow(World& world, std::int64_t number, const UserMove& move);
void userCloseWindow(World& world, std::int64_t number);
void userQuitApplication(World& world, const std::string& bundleIdentifier);
void userLaunchApplication(World& world, const std::string& bundleIdentifier, WallTime now);
void userDisconnectDisplay(World& world, const std::string& uuid, WallTime now);
void userConnectDisplay(World& world, const std::string& uuid, WallTime now);
void userRemoveDesktop(World& world, const std::string& uuid, std::int64_t ordinal);
// Scatters every window on an ordinary Desktop over the connected displays, their Desktops and
// frames inside them. The same seed gives the same result on every machine.
void userShuffle(World& world, std::uint64_t seed);

}  // namespace stowmere
