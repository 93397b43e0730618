/*
 * The binding is a set of guards over the symbol table: each wrapper checks that its function's
 * address is nonzero and otherwise forwards to the function-calling port with fixed flags. Two
 * operations do more. The remote-token scan probes a process's element identifiers one by one
 * until every wanted window has an accessibility element or the limit is reached. A window move
 * tries the bridged operation first, then, depending on the system version, either tags the Space
 * with a compatibility identifier or calls the older move function.
 */
#include "windowsystem/macos/window_server_binding.h"

#include <set>

namespace stowmere {
namespace {

// Which Spaces and windows the listing functions consider: every kind.
constexpr std::int32_t kSpacesForWindowsMask = 7;
constexpr std::int32_t kWindowListOptions = 7;

// Writes the low bytes of value into token from offset, least significant first: a uint32 fills 4
// bytes and a uint64 fills 8. For example, 0x1234u at offset 0 gives token[0]=0x34, token[1]=0x12,
// token[2]=token[3]=0.
template <typename Integer>
void putLittleEndian(RemoteToken& token, std::size_t offset, Integer value) {
  for (std::size_t i = 0; i < sizeof(Integer); ++i) {
    // Widening to 64 bits before shifting keeps every shift below the operand's width, since 8*i
    // stays under 64.
    token[offset + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
  }
}

}  // namespace

// Examples: 13.5 gives false because 13 needs minor 6, 14.5 gives true, 15.0 gives true by the
// default branch, and any major below 12, such as 11.7, also falls to default and gives false.
bool movesWithCompatibilityIdentifier(const OperatingSystemVersion& version) {
  switch (version.major) {
    case 12: return version.minor >= 7;
    case 13: return version.minor >= 6;
    case 14: return version.minor >= 5;
    default: return version.major > 14;
  }
}

WindowServerBinding::WindowServerBinding(const WindowServerSymbols& symbols,
                                         WindowServerFunctionCalling& functions,
                                         AccessibilityElementAccessing& accessibility,
                                         OperatingSystemVersionReading& system)
    : symbols_(symbols), functions_(functions), accessibility_(accessibility), system_(system) {}

// Asked of the port again on every call rather than cached, so each move fetches the connection
// anew.
WindowServerConnection WindowServerBinding::mainConnection() {
  if (symbols_.mainConnectionID == 0) return 0;
  return functions_.mainConnectionID(symbols_.mainConnectionID);
}

std::optional<nlohmann::json> WindowServerBinding::managedDisplaySpaces(
    WindowServerConnection connection) {
  if (symbols_.copyManagedDisplaySpaces == 0) return std::nullopt;
  return functions_.copyManagedDisplaySpaces(symbols_.copyManagedDisplaySpaces, connection);
}

// The single window is wrapped in a one-element list because the port takes a list.
std::optional<std::vector<SpaceIdentifier>> WindowServerBinding::spacesOfWindow(
    WindowServerConnection connection, WindowNumber window) {
  if (symbols_.copySpacesForWindows == 0) return std::nullopt;
  return functions_.copySpacesForWindows(symbols_.copySpacesForWindows, connection,
                                         kSpacesForWindowsMask, {window});
}

std::optional<std::vector<WindowNumber>> WindowServerBinding::copyWindowsForSpaces(
    WindowServerConnection connection, const std::vector<SpaceIdentifier>& spaces) {
  if (symbols_.copyWindowsWithOptionsAndTags == 0 || spaces.empty()) return std::nullopt;
  return functions_.copyWindowsWithOptionsAndTags(symbols_.copyWindowsWithOptionsAndTags,
                                                  connection, 0, spaces, kWindowListOptions, 0, 0);
}

std::int32_t WindowServerBinding::spaceType(WindowServerConnection connection,
                                            SpaceIdentifier space) {
  if (symbols_.spaceGetType == 0) return -1;
  return functions_.spaceGetType(symbols_.spaceGetType, connection, space);
}

SpaceIdentifier WindowServerBinding::currentSpaceOfDisplay(WindowServerConnection connection,
                                                           const std::string& display) {
  if (symbols_.managedDisplayGetCurrentSpace == 0) return 0;
  return functions_.managedDisplayGetCurrentSpace(symbols_.managedDisplayGetCurrentSpace,
                                                  connection, display);
}

std::optional<std::string> WindowServerBinding::activeMenuBarDisplay(
    WindowServerConnection connection) {
  if (symbols_.copyActiveMenuBarDisplayIdentifier == 0) return std::nullopt;
  return functions_.copyActiveMenuBarDisplayIdentifier(symbols_.copyActiveMenuBarDisplayIdentifier,
                                                       connection);
}

bool WindowServerBinding::setActiveMenuBarDisplay(WindowServerConnection connection,
                                                  const std::string& display) {
  if (symbols_.setActiveMenuBarDisplayIdentifier == 0) return false;
  // Passes the display for both of the function's string arguments and treats only a status of 0
  // as accepted.
  return functions_.setActiveMenuBarDisplayIdentifier(symbols_.setActiveMenuBarDisplayIdentifier,
                                                      connection, display, display) == 0;
}

std::optional<WindowNumber> WindowServerBinding::windowNumber(const AccessibilityElement& element) {
  if (symbols_.accessibilityElementGetWindow == 0) return std::nullopt;
  // Starts at 0, so a call that returns status 0 without writing a number still reads as no
  // window.
  WindowNumber number = 0;
  const std::int32_t result = functions_.accessibilityElementGetWindow(
      symbols_.accessibilityElementGetWindow, element, number);
  if (result != 0 || number == 0) return std::nullopt;
  return number;
}

RemoteToken WindowServerBinding::remoteToken(std::int32_t processIdentifier,
                                             std::uint64_t elementIdentifier) {
  // Value-initialised, so the bytes no put writes, 4 to 7 among them, stay zero.
  RemoteToken token{};
  // The unsigned cast keeps the identifier's bits; for example, 501 is written as the bytes F5 01
  // 00 00.
  putLittleEndian(token, 0, static_cast<std::uint32_t>(processIdentifier));
  putLittleEndian(token, 8, kRemoteTokenMarker);
  putLittleEndian(token, 12, elementIdentifier);
  return token;
}

std::vector<AccessibilityElement> WindowServerBinding::copyRemoteTokenElements(
    std::int32_t processIdentifier, const std::vector<WindowNumber>& windows) {
  // Returns empty without probing when either function the scan needs is missing, when the process
  // identifier is not positive, or when no windows are wanted.
  if (processIdentifier <= 0 || symbols_.accessibilityElementCreateWithRemoteToken == 0 ||
      symbols_.accessibilityElementGetWindow == 0 || windows.empty()) {
    return {};
  }
  // A set, so duplicates in windows collapse and each window is crossed off once; the scan stops
  // as soon as the set is empty.
  std::set<WindowNumber> wanted(windows.begin(), windows.end());
  std::vector<AccessibilityElement> found;
  // Identifiers are probed from 0 upward. When a window is never found, the loop makes 32767
  // creation calls, one per identifier from 0 to 32766.
  for (std::uint64_t identifier = 0; identifier < kRemoteTokenElementLimit && !wanted.empty();
       ++identifier) {
    const auto element = functions_.accessibilityElementCreateWithRemoteToken(
        symbols_.accessibilityElementCreateWithRemoteToken,
        remoteToken(processIdentifier, identifier));
    if (!element) continue;
    // Only elements whose AXRole attribute is the string AXWindow count; a missing attribute, or
    // one that is not a string, is skipped.
    const auto role = accessibility_.attribute(*element, "AXRole");
    const auto* roleName = role ? std::get_if<std::string>(&*role) : nullptr;
    if (roleName == nullptr || *roleName != "AXWindow") continue;
    const auto number = windowNumber(*element);
    // erase returns 0 for a window that was not wanted or was already found, so the result holds
    // at most one element per wanted window.
    if (!number || wanted.erase(*number) == 0) continue;
    found.push_back(*element);
  }
  return found;
}

// The order of attempts is: the bridged operation, when present and reporting success; otherwise
// the compatibility-identifier move on systems that use it, whose result is final even when it
// fails; otherwise the older move function. That function returns no status, so true from it only
// means it was called.
bool WindowServerBinding::moveWindowToManagedSpace(WindowNumber window, SpaceIdentifier space) {
  const std::vector<WindowNumber> windows{window};
  if (symbols_.performAsynchronousBridgedWindowManagementOperation != 0 &&
      functions_.performBridgedMoveWindowsToManagedSpace(
          symbols_.performAsynchronousBridgedWindowManagementOperation, windows, space)) {
    return true;
  }
  if (movesWithCompatibilityIdentifier(system_.operatingSystemVersion())) {
    return moveWithCompatibilityIdentifier(window, space);
  }
  if (symbols_.moveWindowsToManagedSpace == 0) return false;
  functions_.moveWindowsToManagedSpace(symbols_.moveWindowsToManagedSpace, mainConnection(),
                                       windows, space);
  return true;
}

// The Space is tagged, the window list is moved to the tag, and the tag is always removed again
// so that no Space keeps it.
bool WindowServerBinding::moveWithCompatibilityIdentifier(WindowNumber window,
                                                          SpaceIdentifier space) {
  // Both functions are checked before the Space is tagged, so a tag is never set without a way to
  // clear it.
  if (symbols_.spaceSetCompatID == 0 || symbols_.setWindowListWorkspace == 0) return false;
  const WindowServerConnection connection = mainConnection();
  if (functions_.spaceSetCompatID(symbols_.spaceSetCompatID, connection, space, kMoveCompatID) !=
      0) {
    return false;
  }
  // The result is held rather than returned, so the clearing call below runs whether or not the
  // move succeeded.
  const std::int32_t moved = functions_.setWindowListWorkspace(symbols_.setWindowListWorkspace,
                                                               connection, {window}, kMoveCompatID);
  // Setting 0 clears the tag. The status of this call is ignored, so a failed clear does not
  // change the result.
  functions_.spaceSetCompatID(symbols_.spaceSetCompatID, connection, space, 0);
  return moved == 0;
}

}  // namespace stowmere
