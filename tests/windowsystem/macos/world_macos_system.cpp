/*
 * Implements the macOS system interfaces over a simulated World, so tests can drive window-server,
 * display-list, window-list, running-application and accessibility calls against a scripted state.
 * Nearly every query runs its work through inWorld on world_, reading or changing the World it
 * hands over. Public fields override answers (managedSpacesAnswer, windowListAnswer), force
 * failures (menuBarSwitchFails, displayListFails, displaysWithoutUUID) or shape results, while
 * remoteTokenScans and frameRequests record calls. Accessibility elements are Element references
 * holding a kind, a number and a generation. rebuildElement advances a window's generation, and
 * target maps both current and older elements back to a shown window.
 */
#include "world_macos_system.h"

#include <algorithm>
#include <fmt/format.h>

namespace stowmere::testing {
namespace {

// Returned by the setters when the element does not resolve to a window.
constexpr std::int32_t kInvalidElementCode = -25202;

// Null for an unknown Space and for a Space whose display is disconnected.
const WorldDisplay* connectedDisplayOfSpace(const World& world, std::int64_t spaceId) {
  const auto* display = world.displayOfSpace(spaceId);
  return display != nullptr && display->connected ? display : nullptr;
}

// A window the window server shows: of a running application, on a connected display.
WorldWindow* shownWindow(World& world, std::int64_t number) {
  // Null when the number is unknown, when the owning pid is not a running application, or when the
  // window's Space has no connected display; every query below filters through this.
  auto* window = world.findWindow(number);
  if (window == nullptr || world.runningApplicationWithPid(window->pid) == nullptr ||
      connectedDisplayOfSpace(world, window->space) == nullptr)
    return nullptr;
  return window;
}

// The window's Spaces as the window server lists them: all ordinary Spaces of its display for a
// window on every Space.
std::vector<SpaceIdentifier> spacesOf(const World& world, const WorldWindow& window) {
  // An ordinary window is on exactly its own Space.
  if (!window.isSticky) return {static_cast<SpaceIdentifier>(window.space)};
  std::vector<SpaceIdentifier> spaces;
  // A sticky window skips native fullscreen Spaces, so a display with Spaces 1 and 2 plus
  // fullscreen Space 3 yields {1, 2}.
  for (const auto& space : world.displayOfSpace(window.space)->spaces) {
    if (!space.isNativeFullscreen) spaces.push_back(static_cast<SpaceIdentifier>(space.id));
  }
  return spaces;
}

}  // namespace

// An accessibility element of this fake: an application (number is a pid), a window, or a window's
// proxy. Equality needs kind, number and generation to match, while hash uses only the number,
// which equal elements always share.
struct WorldMacosSystem::Element final : AccessibilityElement::Reference {
  enum class Kind { application, window, proxy };
  Element(Kind k, std::int64_t n, int g) : kind(k), number(n), generation(g) {}
  Kind kind;
  std::int64_t number;  // the pid of an application, the number of a window
  // The window's generation_ value when the element was made. An element whose generation has
  // fallen behind is resolved through staleNames_.
  int generation;

  bool isSameElement(const Reference& other) const override {
    // References of any other type never compare equal.
    const auto* e = dynamic_cast<const Element*>(&other);
    return e != nullptr && e->kind == kind && e->number == number && e->generation == generation;
  }
  std::size_t hash() const override { return std::hash<std::int64_t>()(number); }
};

void WorldMacosSystem::rebuildElement(std::int64_t window, std::optional<std::int64_t> nowNames) {
  // Records what elements of the outgoing generation now name (nullopt for nothing), then
  // advances; operator[] starts an unseen window at 0. Example: window 7 at generation 0 and
  // rebuildElement(7, 9) stores {7,0}→9 and moves to generation 1, so old elements reach window 9
  // while new ones reach window 7.
  staleNames_[{window, generation_[window]}] = nowNames;
  ++generation_[window];
}

AccessibilityElement WorldMacosSystem::windowElement(std::int64_t number, bool proxy) const {
  // A window never rebuilt has no entry and gets generation 0, the same value rebuildElement would
  // start from.
  const auto generation = generation_.find(number);
  return AccessibilityElement(
      std::make_shared<Element>(proxy ? Element::Kind::proxy : Element::Kind::window, number,
                                generation == generation_.end() ? 0 : generation->second));
}

WorldWindow* WorldMacosSystem::target(World& world, const AccessibilityElement& element) const {
  const auto* e = dynamic_cast<const Element*>(element.reference());
  // Application elements never name a window, while proxy elements resolve to the window they
  // belong to.
  if (e == nullptr || e->kind == Element::Kind::application) return nullptr;
  auto number = std::optional(e->number);
  const auto generation = generation_.find(e->number);
  // An element from an older generation follows the recorded name. .at finds it because each
  // generation below the current one was stored by rebuildElement before the bump, and a stored
  // nullopt resolves to nothing.
  if (generation != generation_.end() && generation->second != e->generation)
    number = staleNames_.at({e->number, e->generation});
  auto* window = number ? shownWindow(world, *number) : nullptr;
  // Even a shown window is unreachable without an accessibility reference or once its element is
  // lost.
  return window != nullptr && window->hasAXReference && !window->accessibilityElementLost ? window
                                                                                          : nullptr;
}

// ---- WindowServerAccessing ----

std::optional<nlohmann::json> WorldMacosSystem::managedDisplaySpaces(WindowServerConnection) {
  // A canned answer, when set, bypasses the world.
  if (managedSpacesAnswer) return *managedSpacesAnswer;
  return inWorld(world_, [](World& world) {
    auto list = nlohmann::json::array();
    for (const auto& display : world.displays) {
      if (!display.connected) continue;
      auto spaces = nlohmann::json::array();
      // Lists every Space of each connected display, native fullscreen ones included, each as an
      // object with its id under id64.
      for (const auto& space : display.spaces) spaces.push_back({{"id64", space.id}});
      list.push_back({{"Display Identifier", display.uuid}, {"Spaces", spaces}});
    }
    return list;
  });
}

std::optional<std::vector<SpaceIdentifier>> WorldMacosSystem::spacesOfWindow(WindowServerConnection,
                                                                             WindowNumber number) {
  return inWorld(world_, [&](World& world) -> std::optional<std::vector<SpaceIdentifier>> {
    const auto* window = shownWindow(world, number);
    // A window that is not shown gives nullopt rather than an empty list.
    if (window == nullptr) return std::nullopt;
    return spacesOf(world, *window);
  });
}

std::optional<std::vector<WindowNumber>> WorldMacosSystem::copyWindowsForSpaces(
    WindowServerConnection, const std::vector<SpaceIdentifier>& spaces) {
  return inWorld(world_, [&](World& world) {
    std::vector<WindowNumber> windows;
    for (const auto& window : world.windows) {
      if (shownWindow(world, window.id) == nullptr) continue;
      const auto on = spacesOf(world, window);
      // A window matches when any of its Spaces was requested, so a sticky window matches any
      // ordinary Space of its display.
      if (std::any_of(on.begin(), on.end(), [&](auto id) {
            return std::find(spaces.begin(), spaces.end(), id) != spaces.end();
          }))
        windows.push_back(static_cast<WindowNumber>(window.id));
    }
    // This fake never fails here: an empty list still comes back as a value.
    return std::optional(windows);
  });
}

std::int32_t WorldMacosSystem::spaceType(WindowServerConnection, SpaceIdentifier id) {
  return inWorld(world_, [&](World& world) {
    const auto* space = world.findSpace(static_cast<std::int64_t>(id));
    // Returns -1 for an unknown Space, kFullScreenSpaceType for a native fullscreen one and 0 for
    // an ordinary one.
    return space == nullptr ? -1 : space->isNativeFullscreen ? kFullScreenSpaceType : 0;
  });
}

SpaceIdentifier WorldMacosSystem::currentSpaceOfDisplay(WindowServerConnection,
                                                        const std::string& uuid) {
  return inWorld(world_, [&](World& world) -> SpaceIdentifier {
    for (const auto& display : world.displays) {
      // Matches by UUID without checking that the display is connected; 0 means no display has it.
      if (display.uuid == uuid) return static_cast<SpaceIdentifier>(display.currentSpace);
    }
    return 0;
  });
}

std::optional<std::string> WorldMacosSystem::activeMenuBarDisplay(WindowServerConnection) {
  return inWorld(world_, [](World& world) -> std::optional<std::string> {
    // An empty UUID in the world means no menu-bar display.
    if (world.menuBarDisplayUUID.empty()) return std::nullopt;
    return world.menuBarDisplayUUID;
  });
}

bool WorldMacosSystem::setActiveMenuBarDisplay(WindowServerConnection, const std::string& uuid) {
  // A scripted failure leaves the world untouched.
  if (menuBarSwitchFails) return false;
  return inWorld(world_, [&](World& world) {
    for (const auto& display : world.displays) {
      // Only a connected display can take the menu bar. An unknown or disconnected UUID returns
      // false with the world unchanged.
      if (display.uuid == uuid && display.connected) {
        world.menuBarDisplayUUID = uuid;
        return true;
      }
    }
    return false;
  });
}

std::optional<WindowNumber> WorldMacosSystem::windowNumber(const AccessibilityElement& element) {
  return inWorld(world_, [&](World& world) -> std::optional<WindowNumber> {
    const auto* e = dynamic_cast<const Element*>(element.reference());
    // Only window elements have a number. Proxy and application elements answer nullopt even when
    // they resolve.
    const auto* window =
        e != nullptr && e->kind == Element::Kind::window ? target(world, element) : nullptr;
    if (window == nullptr) return std::nullopt;
    return static_cast<WindowNumber>(window->id);
  });
}

std::vector<AccessibilityElement> WorldMacosSystem::copyRemoteTokenElements(
    std::int32_t pid, const std::vector<WindowNumber>& windows) {
  // Every scan is recorded before filtering, even one that finds nothing.
  remoteTokenScans.push_back({pid, windows});
  return inWorld(world_, [&](World& world) {
    std::vector<AccessibilityElement> found;
    for (const auto number : windows) {
      const auto* window = shownWindow(world, number);
      // Numbers that are not shown, that belong to another pid or that lack a usable accessibility
      // element are dropped silently. The rest come back as current-generation elements in request
      // order.
      if (window != nullptr && window->pid == pid && window->hasAXReference &&
          !window->accessibilityElementLost)
        found.push_back(windowElement(number));
    }
    return found;
  });
}

bool WorldMacosSystem::moveWindowToManagedSpace(WindowNumber number, SpaceIdentifier spaceId) {
  return inWorld(world_, [&](World& world) {
    auto* window = shownWindow(world, number);
    const auto id = static_cast<std::int64_t>(spaceId);
    const auto* space = world.findSpace(id);
    // Refuses an unshown window, an unknown Space, a Space on a disconnected display and any
    // native fullscreen Space.
    if (window == nullptr || space == nullptr || connectedDisplayOfSpace(world, id) == nullptr ||
        space->isNativeFullscreen)
      return false;
    // When the window is already there, or is scripted never to land, success is reported without
    // moving anything.
    if (window->space == id || window->moveNeverLands) return true;
    // A delayed move is queued as a landMove effect due moveDelaySeconds after the current wall
    // time. It reports success at once while the window stays where it is for now.
    if (window->moveDelaySeconds > 0) {
      PendingEffect effect;
      effect.kind = PendingEffect::Kind::landMove;
      effect.due = world_.clock().wallTime() + std::chrono::duration_cast<WallTime::duration>(
                                                   durationFromSeconds(window->moveDelaySeconds));
      effect.window = number;
      effect.space = id;
      world.effects.push_back(effect);
      return true;
    }
    placeWindowOnSpace(world, *window, id);
    return true;
  });
}

// ---- DisplayListReading ----

std::optional<std::vector<std::uint32_t>> WorldMacosSystem::onlineDisplays() {
  // A scripted failure answers nullopt without reading the world.
  if (displayListFails) return std::nullopt;
  return inWorld(world_, [](World& world) {
    std::vector<std::uint32_t> numbers;
    for (const auto& display : world.displays) {
      // Connected displays only, in world order.
      if (display.connected) numbers.push_back(display.id);
    }
    return std::optional(numbers);
  });
}

std::uint32_t WorldMacosSystem::mainDisplay() {
  return inWorld(world_, [](World& world) { return world.display(world.mainDisplayUUID).id; });
}

std::optional<std::string> WorldMacosSystem::displayUUID(std::uint32_t number) {
  // Numbers listed in displaysWithoutUUID report none before the world is read, and an unknown
  // number also gives nullopt; whether the display is connected is not checked.
  if (displaysWithoutUUID.contains(number)) return std::nullopt;
  return inWorld(world_, [&](World& world) -> std::optional<std::string> {
    for (const auto& display : world.displays) {
      if (display.id == number) return display.uuid;
    }
    return std::nullopt;
  });
}

WindowFrame WorldMacosSystem::displayBounds(std::uint32_t number) {
  return inWorld(world_, [&](World& world) {
    for (const auto& display : world.displays) {
      if (display.id == number) return display.frame;
    }
    // An unknown number gives a default-constructed frame.
    return WindowFrame{};
  });
}

void WorldMacosSystem::warpPointer(double x, double y) {
  // Only records the pointer position in the world.
  inWorld(world_, [&](World& world) { world.pointer = {x, y}; });
}

// ---- WindowListReading ----

std::optional<std::vector<WindowListEntry>> WorldMacosSystem::allWindows() {
  // A canned list, when set, bypasses the world.
  if (windowListAnswer) return *windowListAnswer;
  return inWorld(world_, [](World& world) {
    // The menu bar, above the normal layer, is listed too.
    std::vector<WindowListEntry> entries{{25, 1, 1}};
    for (const auto& window : world.windows) {
      // Shown windows follow the menu bar at layer 0 with their number and pid, in world order.
      if (shownWindow(world, window.id) != nullptr) entries.push_back({0, window.id, window.pid});
    }
    return std::optional(entries);
  });
}

// ---- RunningApplicationReading ----

std::vector<RunningApplication> WorldMacosSystem::applications(const World& world) const {
  std::vector<RunningApplication> running;
  for (const auto& application : world.applications) {
    // Applications that are not running are left out entirely.
    if (!application.running) continue;
    RunningApplication described;
    described.processIdentifier = static_cast<std::int32_t>(application.pid);
    // An empty bundle identifier leaves the field unset rather than empty.
    if (!application.bundleIdentifier.empty())
      described.bundleIdentifier = application.bundleIdentifier;
    // Pids in withoutLocalizedName get no localized name.
    if (!withoutLocalizedName.contains(application.pid)) described.localizedName = application.name;
    const auto path = bundlePaths.find(application.pid);
    // A scripted path wins. Otherwise the path is built from the name, so an application named
    // Editor gets /Applications/Editor.app.
    described.bundlePath =
        path != bundlePaths.end() ? path->second : "/Applications/" + application.name + ".app";
    described.isHidden = application.hidden;
    running.push_back(std::move(described));
  }
  return running;
}

std::vector<RunningApplication> WorldMacosSystem::runningApplications() {
  return inWorld(world_, [&](World& world) { return applications(world); });
}

std::optional<RunningApplication> WorldMacosSystem::runningApplication(std::int32_t pid) {
  // Builds the whole list and returns the first entry with the pid, or nullopt if that pid is not
  // running.
  for (auto& application : runningApplications()) {
    if (application.processIdentifier == pid) return application;
  }
  return std::nullopt;
}

// ---- AccessibilityElementAccessing ----

std::optional<AccessibilityValue> WorldMacosSystem::attribute(const AccessibilityElement& element,
                                                              const std::string& name) {
  return inWorld(world_, [&](World& world) -> std::optional<AccessibilityValue> {
    const auto* e = dynamic_cast<const Element*>(element.reference());
    if (e == nullptr) return std::nullopt;
    // An application element answers only AXWindows, and only while its application is running.
    if (e->kind == Element::Kind::application) {
      if (name != "AXWindows" || world.runningApplicationWithPid(e->number) == nullptr)
        return std::nullopt;
      std::vector<AccessibilityElement> listed;
      for (const auto& window : world.windows) {
        if (window.pid != e->number || shownWindow(world, window.id) == nullptr ||
            !window.hasAXReference || window.accessibilityElementLost)
          continue;
        // Lists the pid's shown windows that have a live element, keeping sticky ones and those on
        // their display's current Space. Each comes back as a current-generation element.
        if (window.isSticky || world.displayOfSpace(window.space)->currentSpace == window.space)
          listed.push_back(windowElement(window.id));
      }
      return listed;
    }
    const auto* window = target(world, element);
    if (window == nullptr) return std::nullopt;
    // documentOnProxy moves the AXDocument answer from the window to its proxy, so only one of the
    // two reports it.
    const bool onProxy = documentOnProxy.contains(window->id);
    if (e->kind == Element::Kind::proxy) {
      // A proxy answers only AXDocument.
      if (name == "AXDocument" && window->documentURL) return *window->documentURL;
      return std::nullopt;
    }
    if (name == "AXPosition") return AccessibilityPoint{window->frame.x, window->frame.y};
    if (name == "AXSize") return AccessibilitySize{window->frame.w, window->frame.h};
    if (name == "AXTitle") return window->title;
    if (name == "AXRole") return window->role;
    if (name == "AXSubrole") return window->subrole;
    if (name == "AXMinimized") return window->isMinimized;
    // Fullscreen follows the window's Space, not a flag on the window.
    if (name == "AXFullScreen") return world.findSpace(window->space)->isNativeFullscreen;
    if (name == "AXDocument" && window->documentURL && !onProxy) return *window->documentURL;
    return std::nullopt;
  });
}

// ---- AccessibilityWindowAccessing ----

AccessibilityElement WorldMacosSystem::applicationElement(std::int32_t pid) {
  // Not checked against the world; whether the pid runs is settled only when the element is used.
  return AccessibilityElement(std::make_shared<Element>(Element::Kind::application, pid, 0));
}

std::optional<std::int32_t> WorldMacosSystem::processIdentifier(
    const AccessibilityElement& element) {
  return inWorld(world_, [&](World& world) -> std::optional<std::int32_t> {
    const auto* e = dynamic_cast<const Element*>(element.reference());
    // An application element yields its pid even if the application has quit. Window and proxy
    // elements must resolve through target.
    if (e != nullptr && e->kind == Element::Kind::application)
      return static_cast<std::int32_t>(e->number);
    const auto* window = target(world, element);
    if (window == nullptr) return std::nullopt;
    return static_cast<std::int32_t>(window->pid);
  });
}

std::optional<AccessibilityElement> WorldMacosSystem::elementAttribute(
    const AccessibilityElement& element, const std::string& name) {
  return inWorld(world_, [&](World& world) -> std::optional<AccessibilityElement> {
    const auto* window = target(world, element);
    // Only AXProxy is answered, and only for a resolving window listed in documentOnProxy. The
    // proxy element carries the window's current generation.
    if (name != "AXProxy" || window == nullptr || !documentOnProxy.contains(window->id))
      return std::nullopt;
    return windowElement(window->id, true);
  });
}

std::optional<bool> WorldMacosSystem::isAttributeSettable(const AccessibilityElement& element,
                                                          const std::string& name) {
  return inWorld(world_, [&](World& world) -> std::optional<bool> {
    const auto* window = target(world, element);
    if (window == nullptr) return std::nullopt;
    // Settability mirrors canMove and canResize. Every other attribute reports false, and an
    // unresolved element gives nullopt.
    if (name == "AXPosition") return window->canMove;
    if (name == "AXSize") return window->canResize;
    return false;
  });
}

std::int32_t WorldMacosSystem::setPosition(const AccessibilityElement& element,
                                           const AccessibilityPoint& position) {
  return inWorld(world_, [&](World& world) {
    auto* window = target(world, element);
    // Each request is logged first, with -1 as the window for an element that does not resolve.
    frameRequests.push_back(
        fmt::format("position {} {},{}", window ? window->id : -1, position.x, position.y));
    if (window == nullptr) return kInvalidElementCode;
    // A refusal, whether through canMove or a scripted response, returns kFailureCode and leaves
    // the frame alone.
    if (!window->canMove || window->position == FrameResponse::refuses) return kFailureCode;
    // Only an accepting window takes the new origin and then goes through followFrameToDisplay.
    // Any other response still returns 0 with the frame unchanged.
    if (window->position == FrameResponse::accepts) {
      window->frame.x = position.x;
      window->frame.y = position.y;
      followFrameToDisplay(world, *window);
    }
    return 0;
  });
}

std::int32_t WorldMacosSystem::setSize(const AccessibilityElement& element,
                                       const AccessibilitySize& size) {
  return inWorld(world_, [&](World& world) {
    auto* window = target(world, element);
    frameRequests.push_back(
        fmt::format("size {} {}×{}", window ? window->id : -1, size.width, size.height));
    if (window == nullptr) return kInvalidElementCode;
    // The negated comparisons also reject NaN widths and heights.
    if (!window->canResize || window->size == FrameResponse::refuses || !(size.width > 0) ||
        !(size.height > 0))
      return kFailureCode;
    if (window->size == FrameResponse::accepts) {
      // A scripted snapSize replaces the request: asking for 500×300 with a snapSize of 480×320
      // leaves the frame at 480×320. Unlike setPosition, no followFrameToDisplay step follows.
      window->frame.w = window->snapSize ? window->snapSize->w : size.width;
      window->frame.h = window->snapSize ? window->snapSize->h : size.height;
    }
    return 0;
  });
}

}  // namespace stowmere::testing
