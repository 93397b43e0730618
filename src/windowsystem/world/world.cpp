/*
 * Implements a simulated desktop, World, made of displays, Spaces, applications and windows.
 * Scripting helpers build it, rule functions turn its state into DisplayDescriptor, ManagedSpace,
 * ManagedDisplay and ManagedWindow readings shaped like those of WindowSystemControlling, and user
 * actions change it. Delayed outcomes are queued as PendingEffects and applied by applyDueEffects
 * once due, and failures can be injected per operation and consumed one call at a time. Display,
 * Space, window and process numbers come from counters kept in the World, and errors are thrown as
 * WorldError carrying localized sentences.
 */
#include "windowsystem/world/world.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <random>
#include <utility>

#include "model/display_order.h"
#include "model/localization.h"
#include "windowsystem/window_system_controlling.h"

namespace stowmere {
namespace {

// Two-way table between operations and their text names, scanned linearly by operationName and
// operationNamed; an operation absent here prints as "unknown" and cannot be named from text.
constexpr std::array<std::pair<WorldOperation, std::string_view>, 16> operationNames{{
    {WorldOperation::readDisplays, "read-displays"},
    {WorldOperation::readSpaces, "read-spaces"},
    {WorldOperation::makeManagedDisplays, "make-managed-displays"},
    {WorldOperation::readWindows, "read-windows"},
    {WorldOperation::readWindow, "read-window"},
    {WorldOperation::readWindowFrame, "read-window-frame"},
    {WorldOperation::isWindowOnSpace, "is-window-on-space"},
    {WorldOperation::moveWindowToSpace, "move-window-to-space"},
    {WorldOperation::setWindowFrame, "set-window-frame"},
    {WorldOperation::focusDisplay, "focus-display"},
    {WorldOperation::isApplicationRunning, "is-application-running"},
    {WorldOperation::openApplication, "open-application"},
    {WorldOperation::openURLs, "open-urls"},
    {WorldOperation::createDesktop, "create-desktop"},
    {WorldOperation::bundleIdentifierForProcess, "bundle-identifier-for-process"},
    {WorldOperation::finderWindowDocuments, "finder-window-documents"},
}};

// Cap on world.events; appendEvent drops the oldest entries beyond it.
constexpr std::size_t maximumKeptEvents = 100;

// Ordinary Desktops are the Spaces that are not native full screen, and only these count in
// Desktop ordinals.
bool isOrdinary(const WorldSpace& space) { return !space.isNativeFullscreen; }

std::vector<std::int64_t> ordinaryDesktops(const WorldDisplay& display) {
  std::vector<std::int64_t> ids;
  for (const auto& space : display.spaces) {
    if (isOrdinary(space)) ids.push_back(space.id);
  }
  return ids;
}

// The Desktop new and displaced windows land on: the shown one when it is an ordinary Desktop,
// otherwise the display's first Desktop.
std::int64_t landingDesktop(const WorldDisplay& display) {
  for (const auto& space : display.spaces) {
    if (space.id == display.currentSpace && isOrdinary(space)) return space.id;
  }
  const auto ids = ordinaryDesktops(display);
  // Returns 0 when the display has no ordinary Desktop, the same value addDesktop tests
  // currentSpace against for "none shown".
  return ids.empty() ? 0 : ids.front();
}

std::vector<const WorldDisplay*> connectedInReadingOrder(const World& world) {
  std::vector<const WorldDisplay*> displays;
  for (const auto& display : world.displays) {
    if (display.connected) displays.push_back(&display);
  }
  // Falls back to the first connected display when mainDisplayUUID matches none of them, so a main
  // exists whenever any display is connected.
  const auto* main = displays.empty() ? nullptr : displays.front();
  for (const auto* display : displays) {
    if (display->uuid == world.mainDisplayUUID) main = display;
  }
  // Sorted with `main` as the main-display test and each display's frame as the key passed to
  // sortInDisplayOrder.
  sortInDisplayOrder(
      displays, [main](const WorldDisplay* display) { return display == main; },
      [](const WorldDisplay* display) -> const WindowFrame& { return display->frame; });
  return displays;
}

// Prefers the connected display named as main, then any connected display in list order, and
// throws when none is connected.
WorldDisplay& mainDisplay(World& world) {
  for (auto& display : world.displays) {
    if (display.connected && display.uuid == world.mainDisplayUUID) return display;
  }
  for (auto& display : world.displays) {
    if (display.connected) return display;
  }
  throw WorldError(localized("The simulated desktop has no connected display."));
}

// Keeps a frame's size (shrunk to fit) and moves it inside `area`.
WindowFrame fitInside(WindowFrame frame, const WindowFrame& area) {
  // Shrinks first so the clamp bounds stay ordered. For example, frame 0,0,300,200 in area
  // 100,100,200,400 gets w 200, then x clamped to [100,100] gives 100 and y clamped to [100,300]
  // gives 100.
  frame.w = std::min(frame.w, area.w);
  frame.h = std::min(frame.h, area.h);
  frame.x = std::clamp(frame.x, area.x, area.x + area.w - frame.w);
  frame.y = std::clamp(frame.y, area.y, area.y + area.h - frame.h);
  return frame;
}

WindowFrame centredIn(const WindowFrame& area, double w, double h) {
  w = std::min(w, area.w);
  h = std::min(h, area.h);
  // The floor keeps the offset whole. For example, area 0,0,1440,900 with 800×600 gives x 320 and
  // y 150.
  return {area.x + std::floor((area.w - w) / 2), area.y + std::floor((area.h - h) / 2), w, h};
}

std::uint64_t below(std::mt19937_64& random, std::uint64_t bound) {
  // Plain modulo: the tiny bias does not matter here, and unlike the standard distributions it
  // gives the same numbers with every standard library.
  return bound == 0 ? 0 : random() % bound;
}

std::string noDisplay(const std::string& uuid) {
  return localized("No display has the UUID “{}”.", uuid);
}

}  // namespace

std::string_view operationName(WorldOperation operation) {
  for (const auto& [op, name] : operationNames) {
    if (op == operation) return name;
  }
  return "unknown";
}

// Inverse of operationName; text that is not in the table gives nullopt.
std::optional<WorldOperation> operationNamed(std::string_view name) {
  for (const auto& [op, text] : operationNames) {
    if (text == name) return op;
  }
  return std::nullopt;
}

// ---- Scripting helpers ----

std::string World::addDisplay(WindowFrame frame, int desktops, std::string uuid) {
  WorldDisplay display;
  display.id = nextDisplayNumber++;
  // An empty uuid gets one built from the display id in upper-case hex, so id 26 gives a uuid
  // ending in 00000000001A.
  display.uuid =
      uuid.empty() ? fmt::format("00000000-0000-4000-8000-{:012X}", display.id) : std::move(uuid);
  display.frame = frame;
  for (int i = 0; i < desktops; ++i) display.spaces.push_back({nextSpaceId++, false});
  // The first Desktop is shown; with desktops at 0 or less the display has no Space and
  // currentSpace keeps its initial value.
  if (!display.spaces.empty()) display.currentSpace = display.spaces.front().id;
  // The first display added becomes main unless a main was already set.
  if (mainDisplayUUID.empty()) mainDisplayUUID = display.uuid;
  displays.push_back(std::move(display));
  return displays.back().uuid;
}

std::int64_t World::addDesktop(const std::string& displayUUID) {
  auto& target = display(displayUUID);
  const std::int64_t id = nextSpaceId++;
  target.spaces.push_back({id, false});
  // A display with no shown Space shows the first Space added to it; the same holds in
  // addFullscreenSpace.
  if (target.currentSpace == 0) target.currentSpace = id;
  return id;
}

std::int64_t World::addFullscreenSpace(const std::string& displayUUID) {
  auto& target = display(displayUUID);
  const std::int64_t id = nextSpaceId++;
  target.spaces.push_back({id, true});
  if (target.currentSpace == 0) target.currentSpace = id;
  return id;
}

// Ordinals count ordinary Desktops only, from 1. With Spaces [Desktop 5, full screen 6, Desktop
// 7], ordinal 2 is 7.
std::int64_t World::desktop(const std::string& displayUUID, std::int64_t ordinal) const {
  const auto ids = ordinaryDesktops(display(displayUUID));
  if (ordinal < 1 || ordinal > static_cast<std::int64_t>(ids.size())) {
    throw WorldError(localized("Display “{}” has no Desktop {}.", displayUUID, ordinal));
  }
  return ids[static_cast<std::size_t>(ordinal - 1)];
}

WorldApplication& World::addApplication(std::string name, std::string bundleIdentifier,
                                        bool running) {
  WorldApplication application;
  // Every application gets a pid even when added not running; startApplication assigns a new one
  // at launch.
  application.pid = nextPid++;
  application.name = std::move(name);
  application.bundleIdentifier = std::move(bundleIdentifier);
  application.running = running;
  applications.push_back(std::move(application));
  return applications.back();
}

WorldWindow& World::addWindow(std::int64_t pid, std::string title, std::int64_t spaceId,
                              WindowFrame frame) {
  // The Space must belong to some display, connected or not; window numbers come from
  // nextWindowNumber.
  if (displayOfSpace(spaceId) == nullptr) {
    throw WorldError(localized("No Desktop has the id {}.", spaceId));
  }
  WorldWindow window;
  window.id = nextWindowNumber++;
  window.pid = pid;
  window.title = std::move(title);
  window.space = spaceId;
  window.frame = frame;
  windows.push_back(std::move(window));
  return windows.back();
}

WorldDisplay& World::display(const std::string& uuid) {
  // The non-const overloads reuse the const lookup and cast the constness away, so both forms
  // throw or return the same element.
  return const_cast<WorldDisplay&>(std::as_const(*this).display(uuid));
}

const WorldDisplay& World::display(const std::string& uuid) const {
  for (const auto& display : displays) {
    if (display.uuid == uuid) return display;
  }
  throw WorldError(noDisplay(uuid));
}

WorldWindow& World::window(std::int64_t number) {
  return const_cast<WorldWindow&>(std::as_const(*this).window(number));
}

const WorldWindow& World::window(std::int64_t number) const {
  for (const auto& window : windows) {
    if (window.id == number) return window;
  }
  throw WorldError(localized("No window has the number {}.", number));
}

WorldApplication& World::application(const std::string& bundleIdentifier) {
  if (auto* found = findApplication(bundleIdentifier)) return *found;
  throw WorldError(localized("No application has the bundle identifier “{}”.", bundleIdentifier));
}

WorldWindow* World::findWindow(std::int64_t number) {
  return const_cast<WorldWindow*>(std::as_const(*this).findWindow(number));
}

const WorldWindow* World::findWindow(std::int64_t number) const {
  for (const auto& window : windows) {
    if (window.id == number) return &window;
  }
  return nullptr;
}

WorldApplication* World::findApplication(const std::string& bundleIdentifier) {
  // An empty identifier never matches, even an application registered with an empty one.
  if (bundleIdentifier.empty()) return nullptr;
  for (auto& application : applications) {
    if (application.bundleIdentifier == bundleIdentifier) return &application;
  }
  return nullptr;
}

WorldApplication* World::runningApplicationWithPid(std::int64_t pid) {
  return const_cast<WorldApplication*>(std::as_const(*this).runningApplicationWithPid(pid));
}

const WorldApplication* World::runningApplicationWithPid(std::int64_t pid) const {
  for (const auto& application : applications) {
    // Only running applications match, because a quit application keeps its old pid.
    if (application.running && application.pid == pid) return &application;
  }
  return nullptr;
}

WorldDisplay* World::displayOfSpace(std::int64_t spaceId) {
  return const_cast<WorldDisplay*>(std::as_const(*this).displayOfSpace(spaceId));
}

// Searches every display, connected or not.
const WorldDisplay* World::displayOfSpace(std::int64_t spaceId) const {
  for (const auto& display : displays) {
    for (const auto& space : display.spaces) {
      if (space.id == spaceId) return &display;
    }
  }
  return nullptr;
}

const WorldSpace* World::findSpace(std::int64_t spaceId) const {
  for (const auto& display : displays) {
    for (const auto& space : display.spaces) {
      if (space.id == spaceId) return &space;
    }
  }
  return nullptr;
}

// ---- Rules ----

bool consumeFailure(World& world, WorldOperation operation) {
  // `failures` maps an operation to how many of its next calls fail. Each true result uses one,
  // and the entry is removed when it reaches zero.
  const auto it = world.failures.find(operation);
  if (it == world.failures.end() || it->second <= 0) return false;
  if (--it->second == 0) world.failures.erase(it);
  return true;
}

void applyDueEffects(World& world, WallTime now) {
  // Repeats until nothing is due, so one call applies every effect due by `now`, in due order.
  while (true) {
    // The earliest due effect first; among equal times, the one scheduled first.
    auto next = world.effects.end();
    for (auto it = world.effects.begin(); it != world.effects.end(); ++it) {
      if (it->due <= now && (next == world.effects.end() || it->due < next->due)) next = it;
    }
    if (next == world.effects.end()) return;
    // The effect is moved out and erased before it runs, so its handler works on its own copy.
    const PendingEffect effect = std::move(*next);
    world.effects.erase(next);

    switch (effect.kind) {
      case PendingEffect::Kind::landMove: {
        auto* window = world.findWindow(effect.window);
        const auto* display = world.displayOfSpace(effect.space);
        // A move lands only if the window still exists and the target Space's display is
        // connected; otherwise the effect is dropped.
        if (window != nullptr && display != nullptr && display->connected) {
          placeWindowOnSpace(world, *window, effect.space);
        }
        break;
      }
      case PendingEffect::Kind::closeWindow:
        if (world.findWindow(effect.window) != nullptr) closeWindow(world, effect.window);
        break;
      case PendingEffect::Kind::openWindows:
        // Windows open only for a process still running with the pid recorded at scheduling. After
        // a quit and relaunch the pid differs, so the effect does nothing.
        if (const auto* application = world.runningApplicationWithPid(effect.pid)) {
          const WorldApplication owner = *application;  // openWindow may grow the window list only
          for (const auto& shape : effect.windows) openWindow(world, owner, shape);
        }
        break;
      case PendingEffect::Kind::addDesktop:
        for (auto& display : world.displays) {
          // Adds a Desktop only to a connected display with that uuid.
          if (display.uuid == effect.displayUUID && display.connected) {
            world.addDesktop(display.uuid);
            break;
          }
        }
        break;
    }
  }
}

std::vector<DisplayDescriptor> worldDisplays(const World& world) {
  std::vector<DisplayDescriptor> descriptors;
  std::int64_t index = 0;
  const auto displays = connectedInReadingOrder(world);
  for (const auto* display : displays) {
    // Indices number the connected displays 1, 2, … in reading order, and the first of them is
    // reported as main.
    descriptors.push_back(
        {display->id, display->uuid, ++index, display->frame, display == displays.front()});
  }
  return descriptors;
}

std::vector<ManagedSpace> worldSpaces(const World& world,
                                      const std::vector<DisplayDescriptor>& displays) {
  std::vector<ManagedSpace> spaces;
  std::int64_t counter = 0;
  // Only displays listed in `displays` contribute, and each Space takes that descriptor's index.
  // Space indices run across displays in reading order: two Desktops on display 1 and one on
  // display 2 get 1, 2, 3.
  for (const auto* display : connectedInReadingOrder(world)) {
    const auto given = std::find_if(displays.begin(), displays.end(),
                                    [&](const auto& d) { return d.uuid == display->uuid; });
    if (given == displays.end()) continue;
    for (const auto& space : display->spaces) {
      ManagedSpace record;
      record.id = space.id;
      record.uuid = fmt::format("space-{}", space.id);
      record.index = ++counter;
      record.display = given->index;
      for (const auto& window : world.windows) {
        // Windows of applications that are not running are left out, and the list is sorted by
        // window number.
        if (window.space == space.id && world.runningApplicationWithPid(window.pid) != nullptr) {
          record.windows.push_back(window.id);
        }
      }
      std::sort(record.windows.begin(), record.windows.end());
      // Only the shown Space of each display is reported visible and focused.
      record.hasFocus = record.isVisible = space.id == display->currentSpace;
      record.isNativeFullscreen = space.isNativeFullscreen;
      spaces.push_back(std::move(record));
    }
  }
  return spaces;
}

std::vector<ManagedDisplay> worldManagedDisplays(const World& world,
                                                 const std::vector<DisplayDescriptor>& displays,
                                                 const std::vector<ManagedSpace>& spaces) {
  // The menu bar's display, or the main display when it is unknown or gone.
  std::string focused;
  for (const auto& display : world.displays) {
    if (display.connected && display.uuid == world.menuBarDisplayUUID) focused = display.uuid;
  }
  return combineManagedDisplays(displays, spaces, [&](const DisplayDescriptor& display) {
    // With no connected menu-bar display, focus goes to the descriptor marked main.
    return focused.empty() ? display.isMain : display.uuid == focused;
  });
}

WindowSystemSnapshot worldSnapshot(const World& world) {
  WindowSystemSnapshot snapshot;
  snapshot.displayDescriptors = worldDisplays(world);
  snapshot.spaces = worldSpaces(world, snapshot.displayDescriptors);
  snapshot.displays = worldManagedDisplays(world, snapshot.displayDescriptors, snapshot.spaces);
  return snapshot;
}

std::vector<ManagedWindow> worldWindows(const World& world, const WindowSystemSnapshot& snapshot) {
  std::vector<ManagedWindow> records;
  for (const auto& window : world.windows) {
    const auto* application = world.runningApplicationWithPid(window.pid);
    if (application == nullptr) continue;
    const auto space = std::find_if(snapshot.spaces.begin(), snapshot.spaces.end(),
                                    [&](const auto& s) { return s.id == window.space; });
    // A window counts only if its application is running and its Space is in the snapshot, so
    // windows on disconnected displays are skipped.
    if (space == snapshot.spaces.end()) continue;
    ManagedWindow record;
    record.id = window.id;
    record.pid = window.pid;
    record.app = application->name;
    record.title = window.title;
    record.display = space->display;
    record.space = space->index;
    record.frame = window.frame;
    record.role = window.role;
    record.subrole = window.subrole;
    // rootWindow is true only for the role "AXWindow".
    record.rootWindow = window.role == "AXWindow";
    record.canMove = window.canMove;
    record.canResize = window.canResize;
    record.hasAXReference = window.hasAXReference;
    record.isNativeFullscreen = space->isNativeFullscreen;
    // Visible when its Space is shown or it is sticky, and only if it is not minimized and its
    // application is not hidden.
    record.isVisible =
        (space->isVisible || window.isSticky) && !window.isMinimized && !application->hidden;
    record.isMinimized = window.isMinimized;
    record.isHidden = application->hidden;
    record.isSticky = window.isSticky;
    record.documentURL = window.documentURL;
    records.push_back(std::move(record));
  }
  // Orders by pid, then by window number, as readWindows is described to do.
  std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
    return a.pid != b.pid ? a.pid < b.pid : a.id < b.id;
  });
  return records;
}

void placeWindowOnSpace(World& world, WorldWindow& window, std::int64_t spaceId) {
  const auto* from = world.displayOfSpace(window.space);
  const auto* to = world.displayOfSpace(spaceId);
  // Moving to another display shifts the frame by the difference of the display origins, keeping
  // its offset. From a display at x 0 to one at x 1440, x 100 becomes 1540.
  if (from != nullptr && to != nullptr && from != to) {
    window.frame.x += to->frame.x - from->frame.x;
    window.frame.y += to->frame.y - from->frame.y;
  }
  window.space = spaceId;
}

void followFrameToDisplay(World& world, WorldWindow& window) {
  const auto* home = world.displayOfSpace(window.space);
  // Uses the frame's centre, and the first connected display containing it, with half-open edges,
  // decides.
  const double cx = window.frame.x + window.frame.w / 2;
  const double cy = window.frame.y + window.frame.h / 2;
  for (const auto& display : world.displays) {
    const auto& f = display.frame;
    if (!display.connected || cx < f.x || cx >= f.x + f.w || cy < f.y || cy >= f.y + f.h) continue;
    // On a display other than the window's own, the window moves to that display's landing Desktop
    // with its frame unchanged. With no ordinary Desktop there, or no display containing the
    // centre, the Space stays.
    if (&display != home) {
      if (const auto landing = landingDesktop(display); landing != 0) window.space = landing;
    }
    return;
  }
}

void startApplication(World& world, WorldApplication& application, WallTime now) {
  application.running = true;
  // A launch always takes a new pid, so windows and queued effects tied to the old one no longer
  // match it.
  application.pid = world.nextPid++;
  // Saved windows are reopened only when the application reopens windows and has some saved;
  // otherwise its launch windows open. The saved list is cleared either way.
  std::vector<WindowTemplate> windows =
      application.reopensWindows && !application.savedWindows.empty() ? application.savedWindows
                                                                      : application.launchWindows;
  application.savedWindows.clear();
  if (windows.empty()) return;
  // A delay of zero or less opens the windows at once; otherwise one openWindows effect is queued
  // for now plus the delay.
  if (application.windowsDelaySeconds <= 0) {
    const WorldApplication owner = application;
    for (const auto& shape : windows) openWindow(world, owner, shape);
    return;
  }
  PendingEffect effect;
  effect.kind = PendingEffect::Kind::openWindows;
  effect.due = now + std::chrono::duration_cast<WallTime::duration>(
                         durationFromSeconds(application.windowsDelaySeconds));
  effect.pid = application.pid;
  effect.windows = std::move(windows);
  world.effects.push_back(std::move(effect));
}

WorldWindow& openWindow(World& world, const WorldApplication& application,
                        const WindowTemplate& shape) {
  WorldDisplay* display = nullptr;
  if (shape.displayUUID) {
    for (auto& candidate : world.displays) {
      if (candidate.uuid == *shape.displayUUID && candidate.connected) display = &candidate;
    }
  }
  // A named display is used only if it is connected; otherwise, or when no display is named, the
  // main display is used.
  if (display == nullptr) display = &mainDisplay(world);
  std::int64_t space = landingDesktop(*display);
  if (shape.desktop) {
    const auto ids = ordinaryDesktops(*display);
    // An ordinal out of range keeps the landing Desktop.
    if (*shape.desktop >= 1 && *shape.desktop <= static_cast<std::int64_t>(ids.size())) {
      space = ids[static_cast<std::size_t>(*shape.desktop - 1)];
    }
  }
  const WindowFrame frame =
      shape.frame ? fitInside(*shape.frame, display->frame) : centredIn(display->frame, 800, 600);
  auto& window = world.addWindow(application.pid, shape.title, space, frame);
  window.documentURL = shape.documentURL;
  window.finderFolder = shape.finderFolder;
  return window;
}

void closeWindow(World& world, std::int64_t number) {
  const auto it = std::find_if(world.windows.begin(), world.windows.end(),
                               [&](const auto& w) { return w.id == number; });
  // Closing an unknown number does nothing.
  if (it == world.windows.end()) return;
  const std::int64_t spaceId = it->space;
  world.windows.erase(it);
  // A full-screen Space exists only while it holds a window.
  auto* display = world.displayOfSpace(spaceId);
  const auto* space = world.findSpace(spaceId);
  if (display == nullptr || space == nullptr || !space->isNativeFullscreen) return;
  for (const auto& window : world.windows) {
    if (window.space == spaceId) return;
  }
  std::erase_if(display->spaces, [&](const auto& s) { return s.id == spaceId; });
  // If the removed full-screen Space was shown, the display shows its landing Desktop, which is 0
  // when it has none.
  if (display->currentSpace == spaceId) display->currentSpace = landingDesktop(*display);
}

void appendEvent(World& world, std::string kind, WallTime now) {
  world.events.push_back({world.nextEventSequence++, std::move(kind), now});
  // Keeps only the newest maximumKeptEvents entries, while sequence numbers keep counting across
  // the drops.
  if (world.events.size() > maximumKeptEvents) {
    world.events.erase(world.events.begin(),
                       world.events.end() - static_cast<std::ptrdiff_t>(maximumKeptEvents));
  }
}

// ---- What a user does ----

void userMoveWindow(World& world, std::int64_t number, const UserMove& move) {
  auto& window = world.window(number);
  const auto* current = world.findSpace(window.space);
  // Windows on a full-screen Space cannot be moved by the user.
  if (current != nullptr && current->isNativeFullscreen) {
    throw WorldError(localized("Window {} is in full screen and can’t be moved.", number));
  }
  const WorldDisplay* display = world.displayOfSpace(window.space);
  if (move.displayUUID) {
    display = &world.display(*move.displayUUID);
    if (!display->connected) {
      throw WorldError(localized("Display “{}” is not connected.", *move.displayUUID));
    }
  }
  std::int64_t space = window.space;
  if (move.desktop) {
    space = world.desktop(display->uuid, *move.desktop);
  } else if (display != world.displayOfSpace(window.space)) {
    space = landingDesktop(*display);
  }
  placeWindowOnSpace(world, window, space);
  // A given frame replaces the one placeWindowOnSpace shifted.
  if (move.frame) window.frame = *move.frame;
}

void userCloseWindow(World& world, std::int64_t number) {
  world.window(number);  // names the window when there is none
  closeWindow(world, number);
}

void userQuitApplication(World& world, const std::string& bundleIdentifier) {
  auto& application = world.application(bundleIdentifier);
  if (!application.running) {
    throw WorldError(localized("“{}” isn’t running.", application.name));
  }
  // Each window is remembered with its display and its ordinal among ordinary Desktops; windows on
  // full-screen Spaces get no ordinal.
  std::vector<std::int64_t> numbers;
  std::vector<WindowTemplate> saved;
  for (const auto& window : world.windows) {
    if (window.pid != application.pid) continue;
    numbers.push_back(window.id);
    WindowTemplate shape;
    shape.title = window.title;
    shape.frame = window.frame;
    shape.documentURL = window.documentURL;
    shape.finderFolder = window.finderFolder;
    if (const auto* display = world.displayOfSpace(window.space)) {
      shape.displayUUID = display->uuid;
      const auto ids = ordinaryDesktops(*display);
      const auto at = std::find(ids.begin(), ids.end(), window.space);
      if (at != ids.end()) shape.desktop = at - ids.begin() + 1;
    }
    saved.push_back(std::move(shape));
  }
  // Windows are closed after the scan so erasing does not disturb the loop above; closing may also
  // remove full-screen Spaces left empty.
  for (const auto number : numbers) closeWindow(world, number);
  // Drops queued window openings for this pid so they cannot fire after the quit.
  std::erase_if(world.effects, [&](const auto& effect) {
    return effect.kind == PendingEffect::Kind::openWindows && effect.pid == application.pid;
  });
  application.running = false;
  // The pid is kept, and only savedWindows decides what a relaunch reopens.
  if (application.reopensWindows) application.savedWindows = std::move(saved);
}

void userLaunchApplication(World& world, const std::string& bundleIdentifier, WallTime now) {
  auto& application = world.application(bundleIdentifier);
  if (!application.installed) {
    throw WorldError(localized("“{}” isn’t installed.", application.name));
  }
  // Launching an application that is already running does nothing.
  if (!application.running) startApplication(world, application, now);
}

void userDisconnectDisplay(World& world, const std::string& uuid, WallTime now) {
  auto& display = world.display(uuid);
  if (!display.connected) throw WorldError(localized("Display “{}” is not connected.", uuid));
  const auto others = std::count_if(world.displays.begin(), world.displays.end(),
                                    [](const auto& d) { return d.connected; }) -
                      1;
  // Refuses to disconnect the last connected display, so mainDisplay below always finds one.
  if (others == 0) {
    throw WorldError(localized("Display “{}” is the only connected display.", uuid));
  }
  display.connected = false;
  // Main passes to another connected display. A menu bar on this display is cleared, so the focus
  // falls back to main.
  if (world.mainDisplayUUID == uuid) world.mainDisplayUUID = mainDisplay(world).uuid;
  if (world.menuBarDisplayUUID == uuid) world.menuBarDisplayUUID.clear();

  // Its windows go to the main display's current Desktop, each kept inside the main display.
  auto& target = mainDisplay(world);
  const std::int64_t landing = landingDesktop(target);
  for (auto& window : world.windows) {
    const auto* space = world.findSpace(window.space);
    // Windows of this display move to the main display's landing Desktop. Full-screen ones are
    // centred; others keep their offset and are fitted inside.
    if (world.displayOfSpace(window.space) != &display || space == nullptr) continue;
    if (space->isNativeFullscreen) {
      window.frame = centredIn(target.frame, window.frame.w, window.frame.h);
    } else {
      window.frame.x += target.frame.x - display.frame.x;
      window.frame.y += target.frame.y - display.frame.y;
      window.frame = fitInside(window.frame, target.frame);
    }
    window.space = landing;
  }
  // Full-screen Spaces end with their display; its Desktops wait, empty, for its return.
  std::erase_if(display.spaces, [](const auto& space) { return space.isNativeFullscreen; });
  // Reset because the shown Space may have been a full-screen Space removed just above.
  display.currentSpace = landingDesktop(display);
  appendEvent(world, "displays-changed", now);
}

void userConnectDisplay(World& world, const std::string& uuid, WallTime now) {
  auto& display = world.display(uuid);
  if (display.connected) throw WorldError(localized("Display “{}” is already connected.", uuid));
  // Reconnecting brings the display back with its remaining Desktops, while windows moved away at
  // disconnection stay where they went.
  display.connected = true;
  appendEvent(world, "displays-changed", now);
}

void userRemoveDesktop(World& world, const std::string& uuid, std::int64_t ordinal) {
  auto& display = world.display(uuid);
  if (!display.connected) throw WorldError(localized("Display “{}” is not connected.", uuid));
  // desktop() throws for an out-of-range ordinal before the only-Desktop check runs.
  const std::int64_t removed = world.desktop(uuid, ordinal);
  const auto ids = ordinaryDesktops(display);
  if (ids.size() == 1) {
    throw WorldError(localized("Desktop {} is the only Desktop of display “{}”.", ordinal, uuid));
  }
  // The Desktop before it takes its windows; the first Desktop hands them to the next one.
  const std::int64_t heir = ids[static_cast<std::size_t>(ordinal == 1 ? 1 : ordinal - 2)];
  for (auto& window : world.windows) {
    if (window.space == removed) window.space = heir;
  }
  std::erase_if(display.spaces, [&](const auto& space) { return space.id == removed; });
  if (display.currentSpace == removed) display.currentSpace = heir;
}

void userShuffle(World& world, std::uint64_t seed) {
  // The seeded mt19937_64 drawn through below() gives the same layout for the same seed and the
  // same windows.
  std::mt19937_64 random(seed);
  const auto displays = connectedInReadingOrder(world);
  std::vector<WorldWindow*> windows;
  for (auto& window : world.windows) {
    const auto* space = world.findSpace(window.space);
    if (space != nullptr && !space->isNativeFullscreen && !window.isSticky)
      windows.push_back(&window);
  }
  // Sorting by number fixes the order of the random draws whatever the order of world.windows.
  std::sort(windows.begin(), windows.end(), [](auto* a, auto* b) { return a->id < b->id; });
  for (auto* window : windows) {
    const auto* display = displays[below(random, displays.size())];
    const auto desktops = ordinaryDesktops(*display);
    // A display without ordinary Desktops leaves the window unchanged, although one draw has
    // already been used.
    if (desktops.empty()) continue;
    const auto space = desktops[below(random, desktops.size())];
    // Sizes are whole points, with the display taken as at least 4×4. Width runs from a quarter to
    // three quarters of it: dw 1440 gives w in 360..1080, and x in 0..dw−w keeps the window
    // inside.
    const auto dw = static_cast<std::uint64_t>(std::max(display->frame.w, 4.0));
    const auto dh = static_cast<std::uint64_t>(std::max(display->frame.h, 4.0));
    const auto w = dw / 4 + below(random, dw / 2 + 1);
    const auto h = dh / 4 + below(random, dh / 2 + 1);
    const auto x = below(random, dw - w + 1);
    const auto y = below(random, dh - h + 1);
    window->space = space;
    window->frame = {display->frame.x + static_cast<double>(x),
                     display->frame.y + static_cast<double>(y), static_cast<double>(w),
                     static_cast<double>(h)};
  }
}

}  // namespace stowmere
