/*
 * Builds a WindowSystemSnapshot from any WindowSystemControlling backend by reading displays, then
 * the Spaces of exactly those displays, then combining the two. It also supplies the combining
 * step and the localized failure sentences that backends raise.
 */
#include "windowsystem/window_system_controlling.h"

#include "model/localization.h"

namespace stowmere {

WindowSystemSnapshot takeSnapshot(WindowSystemControlling& windowSystem) {
  WindowSystemSnapshot snapshot;
  snapshot.displayDescriptors = windowSystem.readDisplays();
  // Spaces are read for the descriptors just read, so both readings describe the same set of
  // displays.
  snapshot.spaces = windowSystem.readSpaces(snapshot.displayDescriptors);
  snapshot.displays =
      windowSystem.makeManagedDisplays(snapshot.displayDescriptors, snapshot.spaces);
  return snapshot;
}

std::vector<ManagedDisplay> combineManagedDisplays(
    const std::vector<DisplayDescriptor>& displays, const std::vector<ManagedSpace>& spaces,
    const std::function<bool(const DisplayDescriptor&)>& hasFocus) {
  std::vector<ManagedDisplay> managed;
  for (const auto& display : displays) {
    ManagedDisplay record;
    record.id = display.id;
    record.uuid = display.uuid;
    record.index = display.index;
    record.frame = display.frame;
    // A Space is matched by the display's 1-based index, not its id, and keeps the order of
    // `spaces`. For example, Spaces with display 1, 2, 1 at indices 1, 2, 3 give display 1 the
    // list [1, 3].
    for (const auto& space : spaces) {
      if (space.display == display.index) record.spaces.push_back(space.index);
    }
    record.hasFocus = hasFocus(display);
    managed.push_back(std::move(record));
  }
  return managed;
}

namespace windowSystemMessages {

std::string displaysUnreadable() { return localized("Connected displays couldn’t be read."); }
std::string spacesUnreadable() { return localized("Desktop information couldn’t be read."); }
std::string moveFailed() {
  return localized("The window couldn’t be moved to the target Desktop.");
}
std::string positionFailed() { return localized("The window position couldn’t be restored."); }
std::string sizeFailed() { return localized("The window size couldn’t be restored."); }
std::string displayNotFound(std::int64_t index) {
  return localized("Display {} couldn’t be found.", index);
}
std::string displaySwitchFailed(std::int64_t index) {
  return localized("Stowmere couldn’t switch to Display {}.", index);
}

}  // namespace windowSystemMessages
}  // namespace stowmere
