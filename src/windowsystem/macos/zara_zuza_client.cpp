/*
 * Reads displays, Spaces and windows for the window-system client and carries out its window and
 * display operations, all through the ports in ZaraZuzaServices. A reading runs from readDisplays
 * through readSpaces into a snapshot, which takeReading indexes by Space identifier and by the
 * visible Space of each display. readWindows then gathers each application's accessibility window
 * elements, and windowRecord places each one on a Space of that reading. Found elements are cached
 * by window number, next to a per-process record of windows already tried through remote tokens;
 * both persist between calls under accessibilityCacheLock_. Single-window operations first resolve
 * their element through accessibilityElement.
 */
#include "windowsystem/macos/zara_zuza_client.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "model/display_order.h"
#include "model/errors.h"
#include "model/localization.h"

namespace stowmere {
namespace {

constexpr std::string_view kFinderBundleIdentifier = "com.apple.finder";

// Wraps a localized sentence in the operation-failed error, the kind thrown here for every failure
// other than a window that cannot be found.
StowmereError operationFailed(std::string sentence) {
  return StowmereError::windowSystemOperationFailed(std::move(sentence));
}

// The window number the window server would have given, or nothing for a number it never gives.
std::optional<WindowNumber> asWindowNumber(std::int64_t number) {
  // Example: -1 and 4294967296 give nothing, while 0 and 4294967295 convert unchanged.
  if (number < 0 || number > std::numeric_limits<WindowNumber>::max()) return std::nullopt;
  return static_cast<WindowNumber>(number);
}

// Keeps an attribute only when it holds the requested alternative; an unreadable attribute and one
// of another type both give nothing, so callers cannot tell them apart.
template <typename T>
std::optional<T> attributeAs(AccessibilityElementAccessing& accessibility,
                             const AccessibilityElement& element, const std::string& name) {
  auto value = accessibility.attribute(element, name);
  if (!value) return std::nullopt;
  if (auto* typed = std::get_if<T>(&*value)) return std::move(*typed);
  return std::nullopt;
}

// A Space identifier from the window server's description of a Space: its "id64", which may come
// as a signed or an unsigned number. Identifiers beyond the signed range are not ours to handle.
std::optional<std::int64_t> spaceIdentifier(const nlohmann::json& space) {
  if (!space.is_object()) return std::nullopt;
  const auto id = space.find("id64");
  if (id == space.end()) return std::nullopt;
  // An unsigned id64 above the signed maximum, such as 9223372036854775808, gives nothing, and so
  // does a negative signed one; 0 is accepted.
  if (id->is_number_unsigned()) {
    const auto value = id->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (id->is_number_integer()) {
    const auto value = id->get<std::int64_t>();
    return value >= 0 ? std::optional(value) : std::nullopt;
  }
  return std::nullopt;
}

// Half-open on both axes, so a point on the shared edge of two side-by-side displays belongs to
// the right or lower one: for a frame at x 0 with width 1440, x 1440 is outside.
bool contains(const WindowFrame& frame, double x, double y) {
  return x >= frame.x && x < frame.x + frame.w && y >= frame.y && y < frame.y + frame.h;
}

}  // namespace

// Groups the layer-0 windows of the public window list by their owning process. Instead of a
// partial map, the result is nothing when the list is unreadable, when any entry lacks a layer, or
// when a layer-0 entry lacks a positive number or owner. A number above the window-number range is
// left out silently. readWindows treats nothing as no filter at all.
std::optional<std::map<std::int64_t, std::set<WindowNumber>>> normalLayerWindowsByProcess(
    const std::optional<std::vector<WindowListEntry>>& list) {
  if (!list) return std::nullopt;
  std::map<std::int64_t, std::set<WindowNumber>> byProcess;
  for (const auto& entry : *list) {
    if (!entry.layer) return std::nullopt;
    if (*entry.layer != 0) continue;
    if (!entry.number || *entry.number <= 0 || !entry.ownerProcessIdentifier ||
        *entry.ownerProcessIdentifier <= 0)
      return std::nullopt;
    if (const auto number = asWindowNumber(*entry.number))
      byProcess[*entry.ownerProcessIdentifier].insert(*number);
  }
  return byProcess;
}

// Prefers a nonempty localized name, then the bundle file's stem; a path whose stem is empty falls
// through to the localized fallback.
std::string applicationName(const RunningApplication& application) {
  if (application.localizedName && !application.localizedName->empty())
    return *application.localizedName;
  if (application.bundlePath) {
    // "/Applications/Safari.app/" names the bundle "Safari" too.
    auto path = std::filesystem::path(*application.bundlePath);
    if (!path.has_filename()) path = path.parent_path();
    auto name = path.stem().string();
    if (!name.empty()) return name;
  }
  return localized("Unknown app");
}

ZaraZuzaClient::ZaraZuzaClient(ZaraZuzaServices services) : services_(services) {}

// Throws when the online list cannot be read, but silently drops a display whose UUID cannot be
// read; inDisplayOrder then orders what remains.
std::vector<DisplayDescriptor> ZaraZuzaClient::readDisplays() {
  const auto online = services_.displays.onlineDisplays();
  if (!online) throw operationFailed(windowSystemMessages::displaysUnreadable());
  const auto main = services_.displays.mainDisplay();
  std::vector<DisplayDescriptor> displays;
  for (const auto number : *online) {
    auto uuid = services_.displays.displayUUID(number);
    if (!uuid) continue;
    DisplayDescriptor display;
    display.id = number;
    display.uuid = std::move(*uuid);
    display.frame = services_.displays.displayBounds(number);
    display.isMain = number == main;
    displays.push_back(std::move(display));
  }
  return inDisplayOrder(std::move(displays));
}

// Each entry of the window server's description is matched to a given display by its UUID;
// malformed entries and entries for no given display are skipped. Space indexes start at 1 and run
// across all displays in description order. With two Spaces on the first display and three on the
// second, the second display's Spaces are 3 to 5.
std::vector<ManagedSpace> ZaraZuzaClient::readSpaces(
    const std::vector<DisplayDescriptor>& displays) {
  auto& server = services_.windowServer;
  const auto connection = server.mainConnection();
  const auto list = server.managedDisplaySpaces(connection);
  if (!list || !list->is_array()) throw operationFailed(windowSystemMessages::spacesUnreadable());
  std::map<std::string, std::int64_t> byUUID;
  for (const auto& display : displays) byUUID.emplace(display.uuid, display.index);

  std::vector<ManagedSpace> spaces;
  std::int64_t counter = 0;
  for (const auto& entry : *list) {
    if (!entry.is_object()) continue;
    const auto identifier = entry.find("Display Identifier");
    if (identifier == entry.end() || !identifier->is_string()) continue;
    const auto display = byUUID.find(identifier->get<std::string>());
    if (display == byUUID.end()) continue;
    const auto entrySpaces = entry.find("Spaces");
    if (entrySpaces == entry.end() || !entrySpaces->is_array()) continue;
    // Asked once per display entry; a Space is focused and visible only when its identifier equals
    // this current Space.
    const auto current = server.currentSpaceOfDisplay(connection, display->first);

    for (const auto& description : *entrySpaces) {
      const auto id = spaceIdentifier(description);
      if (!id) continue;
      ManagedSpace space;
      space.id = *id;
      space.uuid = "space-" + std::to_string(*id);
      space.index = ++counter;
      space.display = display->second;
      space.hasFocus = space.isVisible = static_cast<SpaceIdentifier>(*id) == current;
      space.isNativeFullscreen =
          server.spaceType(connection, static_cast<SpaceIdentifier>(*id)) == kFullScreenSpaceType;
      spaces.push_back(std::move(space));
    }
  }
  return spaces;
}

// The display that holds the active menu bar is chosen by UUID when the window server reports one;
// otherwise the main display is used.
std::vector<ManagedDisplay> ZaraZuzaClient::makeManagedDisplays(
    const std::vector<DisplayDescriptor>& displays, const std::vector<ManagedSpace>& spaces) {
  auto& server = services_.windowServer;
  const auto active = server.activeMenuBarDisplay(server.mainConnection());
  return combineManagedDisplays(displays, spaces, [&](const DisplayDescriptor& display) {
    return active ? display.uuid == *active : display.isMain;
  });
}

// emplace keeps the first Space for a duplicate identifier, and the first visible Space for a
// display that shows several.
ZaraZuzaClient::Reading ZaraZuzaClient::takeReading() {
  Reading reading;
  reading.snapshot = takeSnapshot(*this);
  for (const auto& space : reading.snapshot.spaces) {
    reading.spacesByID.emplace(space.id, space);
    if (space.isVisible) reading.visibleByDisplay.emplace(space.display, space);
  }
  return reading;
}

// Takes a fresh reading, then collects the accessibility window elements of each live application:
// process identifier 1 or above, and in bundleIdentifiers when that is given. When the window list
// could be grouped, applications with no layer-0 window are skipped, and only their own windows
// can be recovered. When it could not, no application is skipped and nothing is recovered. Records
// are sorted by process, then by window number.
std::vector<ManagedWindow> ZaraZuzaClient::readWindows(
    const std::optional<std::set<std::string>>& bundleIdentifiers) {
  const auto reading = takeReading();
  auto& server = services_.windowServer;
  const auto connection = server.mainConnection();

  std::set<WindowNumber> known;
  std::vector<SpaceIdentifier> spaceIDs;
  for (const auto& space : reading.snapshot.spaces)
    spaceIDs.push_back(static_cast<SpaceIdentifier>(space.id));
  // Windows the window server places on any Space of this reading; a failed call leaves the set
  // empty, so nothing counts as missing.
  if (auto windows = server.copyWindowsForSpaces(connection, spaceIDs))
    known.insert(windows->begin(), windows->end());
  const auto byProcess = normalLayerWindowsByProcess(services_.windowList.allWindows());

  std::vector<ManagedWindow> records;
  for (const auto& application : services_.applications.runningApplications()) {
    const auto pid = application.processIdentifier;
    if (application.isTerminated || pid < 1) continue;
    if (bundleIdentifiers && (!application.bundleIdentifier ||
                              !bundleIdentifiers->contains(*application.bundleIdentifier)))
      continue;
    std::set<WindowNumber> ownWindows;
    if (byProcess) {
      const auto own = byProcess->find(pid);
      if (own == byProcess->end() || own->second.empty()) continue;
      ownWindows = own->second;
    }

    // cache stores each listed element that reports a number and returns those numbers, which
    // decide what counts as missing.
    auto elements = listedWindows(pid);
    const auto listedNumbers = cache(pid, elements);

    // Windows the window server has on a Space that the application does not list (on another
    // Desktop, typically): from the cache, or once per window through remote tokens.
    std::set<WindowNumber> missing;
    for (const auto number : ownWindows) {
      if (known.contains(number) && !listedNumbers.contains(number)) missing.insert(number);
    }
    // A cached element is taken only when it was stored for this same process.
    for (auto& [number, element] : cachedElements(pid, missing)) {
      missing.erase(number);
      elements.push_back(std::move(element));
    }
    // claimRecovery keeps only numbers never tried for this process, so a window whose
    // remote-token lookup found nothing is not tried again on later readings.
    if (const auto fresh = claimRecovery(pid, missing); !fresh.empty()) {
      auto found = server.copyRemoteTokenElements(pid, {fresh.begin(), fresh.end()});
      cache(pid, found);
      elements.insert(elements.end(), found.begin(), found.end());
    }

    // One record per window number; the listing comes first in elements, so its element wins over
    // a cached or recovered one for the same window.
    std::set<WindowNumber> seen;
    for (const auto& element : elements) {
      const auto number = server.windowNumber(element);
      if (!number || !seen.insert(*number).second) continue;
      if (auto record = windowRecord(element, application, reading))
        records.push_back(std::move(*record));
    }
  }
  std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
    return std::pair(a.pid, a.id) < std::pair(b.pid, b.id);
  });
  return records;
}

// Builds a record only for an element that has a window number and a frame of positive size. The
// window is placed on the first of its Spaces that this reading knows. isSticky counts all of its
// Spaces, so a window on Spaces 3 and 7 is sticky even if only one of them is known.
std::optional<ManagedWindow> ZaraZuzaClient::windowRecord(const AccessibilityElement& element,
                                                          const RunningApplication& application,
                                                          const Reading& reading) {
  auto& server = services_.windowServer;
  auto& accessibility = services_.accessibility;
  const auto number = server.windowNumber(element);
  const auto frame = frameOf(element);
  if (!number || !frame) return std::nullopt;

  // An unreadable Space list is treated as no Spaces, which sends the window to the display-centre
  // fallback below.
  const auto ids = server.spacesOfWindow(server.mainConnection(), *number)
                       .value_or(std::vector<SpaceIdentifier>{});
  const ManagedSpace* space = nullptr;
  for (const auto id : ids) {
    // Identifiers beyond the signed range cannot be keys of spacesByID and are passed over.
    if (id > static_cast<SpaceIdentifier>(std::numeric_limits<std::int64_t>::max())) continue;
    const auto known = reading.spacesByID.find(static_cast<std::int64_t>(id));
    if (known != reading.spacesByID.end()) {
      space = &known->second;
      break;
    }
  }
  if (space == nullptr) {
    // On no Space of this reading: the Space shown on the display under the window's centre.
    const auto& displays = reading.snapshot.displays;
    // With no display under the centre, the first display in order is used, or index 1 when there
    // are none. If that display has no visible Space, the window gets no record. Example: a frame
    // at x 100 with width 800 is tested at x 500.
    std::int64_t displayIndex = displays.empty() ? 1 : displays.front().index;
    for (const auto& display : displays) {
      if (contains(display.frame, frame->x + frame->w / 2, frame->y + frame->h / 2)) {
        displayIndex = display.index;
        break;
      }
    }
    const auto visible = reading.visibleByDisplay.find(displayIndex);
    if (visible == reading.visibleByDisplay.end()) return std::nullopt;
    space = &visible->second;
  }

  const auto flag = [&](const char* name) {
    return attributeAs<bool>(accessibility, element, name).value_or(false);
  };
  const auto settable = [&](const char* name) {
    return services_.windows.isAttributeSettable(element, name).value_or(false);
  };
  ManagedWindow window;
  window.id = *number;
  window.pid = application.processIdentifier;
  window.app = applicationName(application);
  window.title = attributeAs<std::string>(accessibility, element, "AXTitle").value_or("");
  window.display = space->display;
  window.space = space->index;
  window.frame = *frame;
  window.role = attributeAs<std::string>(accessibility, element, "AXRole").value_or("");
  window.subrole = attributeAs<std::string>(accessibility, element, "AXSubrole").value_or("");
  window.rootWindow = window.role == "AXWindow";
  // Movable and resizable mean only that the attribute reports itself settable; an unreadable
  // answer counts as no.
  window.canMove = settable("AXPosition");
  window.canResize = settable("AXSize");
  window.hasAXReference = true;
  window.isNativeFullscreen = space->isNativeFullscreen || flag("AXFullScreen");
  window.isMinimized = flag("AXMinimized");
  window.isHidden = application.isHidden;
  // Visible needs the placed Space on screen, and the window neither minimized nor belonging to a
  // hidden application.
  window.isVisible = space->isVisible && !window.isMinimized && !window.isHidden;
  window.isSticky = ids.size() >= 2;
  // Only Finder windows get a document URL.
  if (application.bundleIdentifier == kFinderBundleIdentifier)
    window.documentURL = finderDocumentURL(element);
  return window;
}

// The !(x > 0) form also rejects a NaN width or height, so such a frame counts as unreadable.
std::optional<WindowFrame> ZaraZuzaClient::frameOf(const AccessibilityElement& element) {
  auto& accessibility = services_.accessibility;
  const auto position = attributeAs<AccessibilityPoint>(accessibility, element, "AXPosition");
  const auto size = attributeAs<AccessibilitySize>(accessibility, element, "AXSize");
  if (!position || !size || !(size->width > 0) || !(size->height > 0)) return std::nullopt;
  return WindowFrame{position->x, position->y, size->width, size->height};
}

// The folder a Finder window shows: its document, else its URL, else the same of its proxy (the
// icon in its title bar). The adapter reads a URL value as its absolute string.
std::optional<std::string> ZaraZuzaClient::finderDocumentURL(const AccessibilityElement& element) {
  // On each element the document is tried before the URL; the proxy is read only when the window
  // itself gives neither.
  const auto read = [&](const AccessibilityElement& from) -> std::optional<std::string> {
    for (const char* name : {"AXDocument", "AXURL"}) {
      if (auto url = attributeAs<std::string>(services_.accessibility, from, name)) return url;
    }
    return std::nullopt;
  };
  if (auto url = read(element)) return url;
  if (const auto proxy = services_.windows.elementAttribute(element, "AXProxy"))
    return read(*proxy);
  return std::nullopt;
}

// An unreadable or mistyped AXWindows attribute gives an empty list rather than an error.
std::vector<AccessibilityElement> ZaraZuzaClient::listedWindows(std::int32_t processIdentifier) {
  const auto application = services_.windows.applicationElement(processIdentifier);
  return attributeAs<std::vector<AccessibilityElement>>(services_.accessibility, application,
                                                        "AXWindows")
      .value_or(std::vector<AccessibilityElement>{});
}

// The owning process is stored with each element so that cachedElements can refuse an element
// recorded for another process. insert_or_assign replaces whatever was cached under the same
// number.
std::set<WindowNumber> ZaraZuzaClient::cache(std::int32_t processIdentifier,
                                             const std::vector<AccessibilityElement>& elements) {
  // The numbers are read before the lock is taken: the window server may be slow to answer.
  std::vector<std::pair<WindowNumber, const AccessibilityElement*>> numbered;
  for (const auto& element : elements) {
    if (const auto number = services_.windowServer.windowNumber(element))
      numbered.emplace_back(*number, &element);
  }
  std::set<WindowNumber> numbers;
  std::lock_guard lock(accessibilityCacheLock_);
  for (const auto& [number, element] : numbered) {
    cachedAccessibilityWindows_.insert_or_assign(
        number, CachedAccessibilityWindow{processIdentifier, *element});
    numbers.insert(number);
  }
  return numbers;
}

std::vector<std::pair<WindowNumber, AccessibilityElement>> ZaraZuzaClient::cachedElements(
    std::int32_t processIdentifier, const std::set<WindowNumber>& numbers) {
  std::vector<std::pair<WindowNumber, AccessibilityElement>> elements;
  std::lock_guard lock(accessibilityCacheLock_);
  for (const auto number : numbers) {
    const auto cached = cachedAccessibilityWindows_.find(number);
    if (cached != cachedAccessibilityWindows_.end() &&
        cached->second.processID == processIdentifier)
      elements.emplace_back(number, cached->second.element);
  }
  return elements;
}

// Marks each missing number as attempted for the process and returns only the numbers not marked
// before. With {5} already attempted, missing {5, 7} gives {7} and leaves {5, 7} marked. Nothing
// here removes a mark.
std::set<WindowNumber> ZaraZuzaClient::claimRecovery(std::int32_t processIdentifier,
                                                     const std::set<WindowNumber>& missing) {
  std::lock_guard lock(accessibilityCacheLock_);
  auto& attempted = attemptedRecoveryWindowIDsByProcess_[processIdentifier];
  std::set<WindowNumber> fresh;
  for (const auto number : missing) {
    if (attempted.insert(number).second) fresh.insert(number);
  }
  return fresh;
}

// Tries the cache, then the listing of every live application, then recovery through remote
// tokens. A cached element is used only if it still reports the requested number. The lock is
// released before the window server is asked, and a listing match replaces the cache entry.
std::optional<AccessibilityElement> ZaraZuzaClient::accessibilityElement(WindowNumber number) {
  std::optional<AccessibilityElement> cached;
  {
    std::lock_guard lock(accessibilityCacheLock_);
    const auto entry = cachedAccessibilityWindows_.find(number);
    if (entry != cachedAccessibilityWindows_.end()) cached = entry->second.element;
  }
  if (cached && services_.windowServer.windowNumber(*cached) == number) return cached;

  for (const auto& application : services_.applications.runningApplications()) {
    const auto pid = application.processIdentifier;
    if (application.isTerminated || pid < 1) continue;
    for (const auto& element : listedWindows(pid)) {
      if (services_.windowServer.windowNumber(element) != number) continue;
      std::lock_guard lock(accessibilityCacheLock_);
      cachedAccessibilityWindows_.insert_or_assign(number, CachedAccessibilityWindow{pid, element});
      return element;
    }
  }
  return recoveredElement(number);
}

// Applications list only the windows of the Spaces on screen, so a window on another Desktop
// that no reading of windows has met yet is found through its owner's remote tokens, under the
// same once-per-window rule as a reading.
std::optional<AccessibilityElement> ZaraZuzaClient::recoveredElement(WindowNumber number) {
  // Finds the owner through the public window list; an owner outside 1 to the 32-bit signed
  // maximum gives nothing. Once a reading or an earlier call has claimed this number for that
  // owner, later calls return nothing without asking the window server.
  const auto list = services_.windowList.allWindows();
  if (!list) return std::nullopt;
  const auto entry = std::find_if(list->begin(), list->end(), [&](const WindowListEntry& e) {
    return e.number == static_cast<std::int64_t>(number);
  });
  if (entry == list->end() || !entry->ownerProcessIdentifier ||
      *entry->ownerProcessIdentifier < 1 ||
      *entry->ownerProcessIdentifier > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  const auto pid = static_cast<std::int32_t>(*entry->ownerProcessIdentifier);
  if (claimRecovery(pid, {number}).empty()) return std::nullopt;
  const auto found = services_.windowServer.copyRemoteTokenElements(pid, {number});
  // Every element the tokens yield is cached, not only the one asked for.
  cache(pid, found);
  for (const auto& element : found) {
    if (services_.windowServer.windowNumber(element) == number) return element;
  }
  return std::nullopt;
}

// Every failed step, from an out-of-range number to an element that yields no record, throws the
// same not-found error; the record is built against a fresh reading.
ManagedWindow ZaraZuzaClient::readWindow(std::int64_t windowNumber) {
  const auto notFound = StowmereError::windowNotFound(windowNumber);
  const auto number = asWindowNumber(windowNumber);
  if (!number) throw notFound;
  const auto element = accessibilityElement(*number);
  if (!element) throw notFound;
  const auto pid = services_.windows.processIdentifier(*element);
  if (!pid) throw notFound;
  const auto application = services_.applications.runningApplication(*pid);
  if (!application) throw notFound;
  auto record = windowRecord(*element, *application, takeReading());
  if (!record) throw notFound;
  return std::move(*record);
}

// Reads the frame straight from the element without taking a reading of displays and Spaces.
WindowFrame ZaraZuzaClient::readWindowFrame(std::int64_t windowNumber) {
  const auto number = asWindowNumber(windowNumber);
  const auto element = number ? accessibilityElement(*number) : std::nullopt;
  const auto frame = element ? frameOf(*element) : std::nullopt;
  if (!frame) throw StowmereError::windowNotFound(windowNumber);
  return *frame;
}

// Throws not-found when the element or its Space list cannot be read; otherwise a negative spaceId
// gives false instead of being cast to a huge identifier.
bool ZaraZuzaClient::isWindowOnSpace(std::int64_t windowNumber, std::int64_t spaceId) {
  const auto number = asWindowNumber(windowNumber);
  const auto element = number ? accessibilityElement(*number) : std::nullopt;
  auto& server = services_.windowServer;
  const auto ids = element ? server.spacesOfWindow(server.mainConnection(), *number) : std::nullopt;
  if (!ids) throw StowmereError::windowNotFound(windowNumber);
  return spaceId >= 0 &&
         std::find(ids->begin(), ids->end(), static_cast<SpaceIdentifier>(spaceId)) != ids->end();
}

// Moves through the window server alone, without looking up an accessibility element. An
// out-of-range window, a negative Space and a refused move all throw the same move error.
void ZaraZuzaClient::moveWindowToSpace(std::int64_t windowNumber, std::int64_t spaceId) {
  const auto number = asWindowNumber(windowNumber);
  if (!number || spaceId < 0 ||
      !services_.windowServer.moveWindowToManagedSpace(*number,
                                                       static_cast<SpaceIdentifier>(spaceId)))
    throw operationFailed(windowSystemMessages::moveFailed());
}

// The position is applied, then the size, then the position again, so the origin ends as requested
// even if the resize moved the window. The first failing step throws, and the steps after it are
// not done.
void ZaraZuzaClient::setWindowFrame(std::int64_t windowNumber, std::int64_t x, std::int64_t y,
                                    std::int64_t width, std::int64_t height) {
  const auto number = asWindowNumber(windowNumber);
  const auto element = number ? accessibilityElement(*number) : std::nullopt;
  if (!element) throw StowmereError::windowNotFound(windowNumber);
  auto& windows = services_.windows;
  const AccessibilityPoint position{static_cast<double>(x), static_cast<double>(y)};
  const auto setPosition = [&] {
    if (windows.setPosition(*element, position) != 0)
      throw operationFailed(windowSystemMessages::positionFailed());
  };
  setPosition();
  if (windows.setSize(*element, {static_cast<double>(width), static_cast<double>(height)}) != 0)
    throw operationFailed(windowSystemMessages::sizeFailed());
  setPosition();
}

// Reads the displays afresh to find the index, moves the pointer to the display's centre, then
// makes that display hold the active menu bar. The pointer has already moved if the second step
// fails and throws.
void ZaraZuzaClient::focusDisplay(std::int64_t displayIndex) {
  const auto displays = readDisplays();
  const auto display = std::find_if(displays.begin(), displays.end(),
                                    [&](const auto& d) { return d.index == displayIndex; });
  if (display == displays.end())
    throw operationFailed(windowSystemMessages::displayNotFound(displayIndex));
  const auto& frame = display->frame;
  services_.displays.warpPointer(frame.x + frame.w / 2, frame.y + frame.h / 2);
  auto& server = services_.windowServer;
  if (!server.setActiveMenuBarDisplay(server.mainConnection(), display->uuid))
    throw operationFailed(windowSystemMessages::displaySwitchFailed(displayIndex));
}

}  // namespace stowmere
