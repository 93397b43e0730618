/*
 * Answers the window-system, Desktop-creation, bundle-identifier, Finder-document and screen ports
 * from a World. Most calls first log the operation and its arguments through `record`, then run
 * one closure through `inWorld`; inside it, `consumeFailure` lets a scripted failure become the
 * error raised at that spot. `reachableWindow` and `accessibleWindow` decide which windows the
 * operations on one window can touch. Slow outcomes, a move landing or a Desktop appearing, are
 * pushed onto `world.effects` with a due wall time instead of being applied at once.
 * `WorldScreens` builds its list from `worldDisplays` and logs nothing.
 */
#include "windowsystem/world/world_services.h"

#include <algorithm>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "model/localization.h"

namespace stowmere {
namespace {

using Case = StowmereError::Case;

// Wraps a sentence in the window-system-operation-failed error, used where a refusal should read
// as a failed operation rather than a missing window.
StowmereError operationFailed(std::string sentence) {
  return StowmereError::windowSystemOperationFailed(std::move(sentence));
}

// The window as the window system can reach it: of a running application, on a connected display.
WorldWindow* reachableWindow(World& world, std::int64_t number) {
  auto* window = world.findWindow(number);
  // A window whose process has no running application is unreachable even while it is still in
  // `world.windows`.
  if (window == nullptr || world.runningApplicationWithPid(window->pid) == nullptr) return nullptr;
  // The window's space must belong to a known, connected display, so windows on an unplugged
  // display drop out of every operation that uses this helper.
  const auto* display = world.displayOfSpace(window->space);
  return display != nullptr && display->connected ? window : nullptr;
}

// The window as the accessibility interface can reach it, for reading, checking and setting its
// frame.
WorldWindow* accessibleWindow(World& world, std::int64_t number) {
  // On top of reachability, the window needs an accessibility reference that hasn't been marked
  // lost.
  auto* window = reachableWindow(world, number);
  return window != nullptr && window->hasAXReference && !window->accessibilityElementLost ? window
                                                                                          : nullptr;
}

// Nothing for a space whose display is unknown or disconnected.
const WorldDisplay* connectedDisplayOfSpace(const World& world, std::int64_t spaceId) {
  const auto* display = world.displayOfSpace(spaceId);
  return display != nullptr && display->connected ? display : nullptr;
}

// Now on the accessor's wall clock plus the given seconds, converted to the wall clock's duration
// type: 1.5 seconds from now gives a due time 1.5 seconds ahead.
WallTime dueAfter(WorldAccessing& access, double seconds) {
  return access.clock().wallTime() +
         std::chrono::duration_cast<WallTime::duration>(durationFromSeconds(seconds));
}

}  // namespace

// ---- WorldWindowSystem ----

std::vector<DisplayDescriptor> WorldWindowSystem::readDisplays() {
  // Logged before the transaction, so the call appears in the log even when the read then fails.
  world_.record(WorldOperation::readDisplays, "");
  return inWorld(world_, [](World& world) {
    if (consumeFailure(world, WorldOperation::readDisplays)) {
      throw operationFailed(windowSystemMessages::displaysUnreadable());
    }
    return worldDisplays(world);
  });
}

std::vector<ManagedSpace> WorldWindowSystem::readSpaces(
    const std::vector<DisplayDescriptor>& displays) {
  // The log carries only how many displays were passed in, not the displays themselves.
  world_.record(WorldOperation::readSpaces, fmt::format("{} displays", displays.size()));
  return inWorld(world_, [&](World& world) {
    if (consumeFailure(world, WorldOperation::readSpaces)) {
      throw operationFailed(windowSystemMessages::spacesUnreadable());
    }
    return worldSpaces(world, displays);
  });
}

std::vector<ManagedDisplay> WorldWindowSystem::makeManagedDisplays(
    const std::vector<DisplayDescriptor>& displays, const std::vector<ManagedSpace>& spaces) {
  world_.record(WorldOperation::makeManagedDisplays,
                fmt::format("{} displays, {} spaces", displays.size(), spaces.size()));
  // No failure check here: the result is whatever `worldManagedDisplays` builds.
  return inWorld(world_,
                 [&](World& world) { return worldManagedDisplays(world, displays, spaces); });
}

std::vector<ManagedWindow> WorldWindowSystem::readWindows(
    const std::optional<std::set<std::string>>& bundleIdentifiers) {
  // A filter is logged as its identifiers joined by ", "; no filter as "all".
  world_.record(WorldOperation::readWindows,
                bundleIdentifiers ? fmt::format("{}", fmt::join(*bundleIdentifiers, ", ")) : "all");
  return inWorld(world_, [&](World& world) {
    if (consumeFailure(world, WorldOperation::readWindows)) {
      // A scripted failure of the window read raises the same displays-unreadable message as
      // `readDisplays`.
      throw operationFailed(windowSystemMessages::displaysUnreadable());
    }
    auto windows = worldWindows(world, worldSnapshot(world));
    if (bundleIdentifiers) {
      // With a filter, a window is dropped when its process has no running application, that
      // application's bundle identifier is empty, or the identifier is not in the set; an empty
      // set drops every window.
      std::erase_if(windows, [&](const ManagedWindow& window) {
        const auto* application = world.runningApplicationWithPid(window.pid);
        return application == nullptr || application->bundleIdentifier.empty() ||
               !bundleIdentifiers->contains(application->bundleIdentifier);
      });
    }
    return windows;
  });
}

ManagedWindow WorldWindowSystem::readWindow(std::int64_t windowNumber) {
  world_.record(WorldOperation::readWindow, fmt::format("{}", windowNumber));
  return inWorld(world_, [&](World& world) {
    // A scripted failure reads as the window not being found, exactly as an unknown number does.
    if (consumeFailure(world, WorldOperation::readWindow))
      throw StowmereError::windowNotFound(windowNumber);
    for (auto& window : worldWindows(world, worldSnapshot(world))) {
      if (window.id == windowNumber) return window;
    }
    throw StowmereError::windowNotFound(windowNumber);
  });
}

WindowFrame WorldWindowSystem::readWindowFrame(std::int64_t windowNumber) {
  world_.record(WorldOperation::readWindowFrame, fmt::format("{}", windowNumber));
  return inWorld(world_, [&](World& world) {
    const auto* window = accessibleWindow(world, windowNumber);
    // `consumeFailure` is evaluated first, so it runs even when the window is missing. A frame
    // with zero, negative or NaN width or height also counts as not found: 800 by 0 throws.
    if (consumeFailure(world, WorldOperation::readWindowFrame) || window == nullptr ||
        !(window->frame.w > 0 && window->frame.h > 0)) {
      throw StowmereError::windowNotFound(windowNumber);
    }
    return window->frame;
  });
}

bool WorldWindowSystem::isWindowOnSpace(std::int64_t windowNumber, std::int64_t spaceId) {
  world_.record(WorldOperation::isWindowOnSpace, fmt::format("{}, {}", windowNumber, spaceId));
  return inWorld(world_, [&](World& world) {
    const auto* window = accessibleWindow(world, windowNumber);
    if (consumeFailure(world, WorldOperation::isWindowOnSpace) || window == nullptr) {
      throw StowmereError::windowNotFound(windowNumber);
    }
    if (window->space == spaceId) return true;
    // A window on all Desktops is on every Space of its display.
    return window->isSticky && world.displayOfSpace(spaceId) == world.displayOfSpace(window->space);
  });
}

void WorldWindowSystem::moveWindowToSpace(std::int64_t windowNumber, std::int64_t spaceId) {
  world_.record(WorldOperation::moveWindowToSpace, fmt::format("{}, {}", windowNumber, spaceId));
  inWorld(world_, [&](World& world) {
    auto* window = reachableWindow(world, windowNumber);
    const auto* target = world.findSpace(spaceId);
    const auto* current = window ? world.findSpace(window->space) : nullptr;
    // Refused when a failure is scripted, the window is unreachable, the target Space is unknown
    // or on a disconnected display, or either the current or the target Space is native
    // fullscreen.
    if (consumeFailure(world, WorldOperation::moveWindowToSpace) || window == nullptr ||
        target == nullptr || connectedDisplayOfSpace(world, spaceId) == nullptr ||
        target->isNativeFullscreen || current == nullptr || current->isNativeFullscreen) {
      throw operationFailed(windowSystemMessages::moveFailed());
    }
    // Moving a window to its own Space, or one scripted never to land, returns without error and
    // changes nothing.
    if (window->space == spaceId || window->moveNeverLands) return;
    // A delayed move only queues a `landMove` effect; until it is applied, `window->space` stays
    // the old Space, so `isWindowOnSpace` keeps answering for it.
    if (window->moveDelaySeconds > 0) {
      PendingEffect effect;
      effect.kind = PendingEffect::Kind::landMove;
      effect.due = dueAfter(world_, window->moveDelaySeconds);
      effect.window = windowNumber;
      effect.space = spaceId;
      world.effects.push_back(std::move(effect));
      return;
    }
    placeWindowOnSpace(world, *window, spaceId);
  });
}

void WorldWindowSystem::setWindowFrame(std::int64_t windowNumber, std::int64_t x, std::int64_t y,
                                       std::int64_t width, std::int64_t height) {
  world_.record(WorldOperation::setWindowFrame,
                fmt::format("{}, {}, {}, {}, {}", windowNumber, x, y, width, height));
  inWorld(world_, [&](World& world) {
    auto* window = accessibleWindow(world, windowNumber);
    // A missing window throws before the scripted failure is checked, so that check is skipped for
    // it.
    if (window == nullptr) throw StowmereError::windowNotFound(windowNumber);
    if (consumeFailure(world, WorldOperation::setWindowFrame)) {
      throw operationFailed(windowSystemMessages::positionFailed());
    }
    const auto setPosition = [&] {
      // A window that can't move and one that refuses both throw; one that ignores returns quietly
      // with its frame untouched.
      if (!window->canMove || window->position == FrameResponse::refuses) {
        throw operationFailed(windowSystemMessages::positionFailed());
      }
      if (window->position == FrameResponse::ignores) return;
      window->frame.x = static_cast<double>(x);
      window->frame.y = static_cast<double>(y);
    };
    const auto setSize = [&] {
      // Width or height of zero or less fails the same way as a refusal.
      if (!window->canResize || window->size == FrameResponse::refuses || width <= 0 ||
          height <= 0) {
        throw operationFailed(windowSystemMessages::sizeFailed());
      }
      if (window->size == FrameResponse::ignores) return;
      // A window with a snap size takes that size whatever was asked: asking 1000 by 700 of a
      // window snapping to 800 by 600 leaves it 800 by 600.
      if (window->snapSize) {
        window->frame.w = window->snapSize->w;
        window->frame.h = window->snapSize->h;
      } else {
        window->frame.w = static_cast<double>(width);
        window->frame.h = static_cast<double>(height);
      }
    };
    // Position, then size, then position again. A position refusal throws before the size is
    // touched, and a size refusal throws after the first position has already been written,
    // leaving that new position in place.
    setPosition();
    setSize();
    setPosition();
    // Runs only once the frame is final.
    followFrameToDisplay(world, *window);
  });
}

void WorldWindowSystem::focusDisplay(std::int64_t displayIndex) {
  world_.record(WorldOperation::focusDisplay, fmt::format("{}", displayIndex));
  inWorld(world_, [&](World& world) {
    // The display is looked up by index among `worldDisplays`; an unknown index throws before
    // anything changes.
    const auto displays = worldDisplays(world);
    const auto display = std::find_if(displays.begin(), displays.end(),
                                      [&](const auto& d) { return d.index == displayIndex; });
    if (display == displays.end()) {
      throw operationFailed(windowSystemMessages::displayNotFound(displayIndex));
    }
    // The pointer moves to the display's centre: x 1440, y 0, 1920 by 1080 puts it at (2400, 540).
    // It moves before the scripted failure is checked, so a failed switch still leaves the pointer
    // there while the menu-bar display stays unchanged.
    world.pointer = {display->frame.x + display->frame.w / 2,
                     display->frame.y + display->frame.h / 2};
    if (consumeFailure(world, WorldOperation::focusDisplay)) {
      throw operationFailed(windowSystemMessages::displaySwitchFailed(displayIndex));
    }
    world.menuBarDisplayUUID = display->uuid;
  });
}

// ---- WorldSpaceCreator ----

void WorldSpaceCreator::createDesktop(const ManagedDisplay& display,
                                      const RestoreCancellationToken& cancellation) {
  world_.record(WorldOperation::createDesktop, display.uuid);
  // Cancellation is checked after logging but before the world is opened.
  if (cancellation.isCancelled()) throw StowmereError::of(Case::restoreCancelled);
  inWorld(world_, [&](World& world) {
    if (consumeFailure(world, WorldOperation::createDesktop)) {
      throw StowmereError::missionControlActionFailed("the add-Desktop button did not respond");
    }
    // The display must appear in `world.displays` by UUID and be connected; otherwise there is no
    // Spaces bar to click.
    const bool connected =
        std::any_of(world.displays.begin(), world.displays.end(),
                    [&](const auto& d) { return d.connected && d.uuid == display.uuid; });
    if (!connected) {
      throw StowmereError::missionControlControlNotFound("no Spaces bar for display " +
                                                         display.uuid);
    }
    // A Desktop scripted never to appear returns as a success; a delayed one is queued as an
    // `addDesktop` effect; otherwise it is added at once.
    if (world.desktopCreationNeverCompletes) return;
    if (world.desktopCreationDelaySeconds > 0) {
      PendingEffect effect;
      effect.kind = PendingEffect::Kind::addDesktop;
      effect.due = dueAfter(world_, world.desktopCreationDelaySeconds);
      effect.displayUUID = display.uuid;
      world.effects.push_back(std::move(effect));
      return;
    }
    world.addDesktop(display.uuid);
  });
}

// ---- WorldApplicationIdentifier ----

std::optional<std::string> WorldApplicationIdentifier::bundleIdentifierForProcess(
    std::int32_t processIdentifier) {
  world_.record(WorldOperation::bundleIdentifierForProcess, fmt::format("{}", processIdentifier));
  return inWorld(world_, [&](World& world) -> std::optional<std::string> {
    // A scripted failure, an unknown process and an empty bundle identifier all give nothing
    // rather than an error.
    if (consumeFailure(world, WorldOperation::bundleIdentifierForProcess)) return std::nullopt;
    const auto* application = world.runningApplicationWithPid(processIdentifier);
    if (application == nullptr || application->bundleIdentifier.empty()) return std::nullopt;
    return application->bundleIdentifier;
  });
}

// ---- WorldFinderDocuments ----

std::vector<FinderWindowDocument> WorldFinderDocuments::finderWindowDocuments() {
  world_.record(WorldOperation::finderWindowDocuments, "");
  return inWorld(world_, [&](World& world) {
    // The scripted failure and the failing automation mode are both checked before the denied
    // mode, and both raise the folder-read error.
    if (consumeFailure(world, WorldOperation::finderWindowDocuments) ||
        world.finderAutomation == FinderAutomation::failing) {
      throw StowmereError::of(Case::finderFolderReadFailed);
    }
    if (world.finderAutomation == FinderAutomation::denied) {
      throw StowmereError::of(Case::finderAutomationPermissionMissing);
    }
    std::vector<const WorldWindow*> windows;
    // With no Finder application, or one not running, the result is empty. Only Finder's reachable
    // windows that show a folder are kept.
    const auto* finder = world.findApplication(finderBundleIdentifier);
    for (const auto& window : world.windows) {
      if (finder != nullptr && finder->running && window.pid == finder->pid &&
          window.finderFolder && reachableWindow(world, window.id) != nullptr) {
        windows.push_back(&window);
      }
    }
    // Sorted by window number, so the order doesn't depend on the order of `world.windows`.
    std::sort(windows.begin(), windows.end(), [](auto* a, auto* b) { return a->id < b->id; });
    std::vector<FinderWindowDocument> documents;
    for (const auto* window : windows) {
      documents.push_back({window->title, window->frame, *window->finderFolder});
    }
    return documents;
  });
}

}  // namespace stowmere

namespace stowmere {

std::vector<ScreenDescription> WorldScreens::screens() {
  return inWorld(world_, [](World& world) {
    std::vector<ScreenDescription> screens;
    for (const auto& descriptor : worldDisplays(world)) {
      // The visible frame leaves out a 25-point menu bar, as on the real thing.
      WindowFrame visible = descriptor.frame;
      visible.y += 25;
      visible.h = std::max(0.0, visible.h - 25);
      screens.push_back({descriptor.id, descriptor.uuid, world.display(descriptor.uuid).name,
                         descriptor.frame, visible, 2.0});
    }
    return screens;
  });
}

}  // namespace stowmere
