/*
 * Combines what the window system and the screen service report into one reading per display,
 * matched by UUID and sorted. The window system is asked in order for its displays, then for their
 * Spaces, then for the managed displays built from both. isValidTopologyReading decides whether a
 * reading can be acted on, and the signatures turn geometry into strings that compare equal
 * exactly when the fixed-precision numbers do.
 */
#include "automation/display_topology.h"

#include <algorithm>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <map>

namespace stowmere {
namespace {

// "%.3f" for every number, so that signatures compare equal exactly when the geometry does.
std::string number(double value) { return fmt::format("{:.3f}", value); }

// The four numbers are joined with commas, each rounded to three decimals.
std::string frameText(const WindowFrame& frame) {
  return fmt::format("{},{},{},{}", number(frame.x), number(frame.y), number(frame.w),
                     number(frame.h));
}

const char* role(bool isMain) { return isMain ? "main" : "secondary"; }

// A frame with zero or negative width or height has no area.
bool hasArea(const WindowFrame& frame) { return frame.w > 0 && frame.h > 0; }

}  // namespace

DisplayTopologyReading readDisplayTopology(WindowSystemControlling& windowSystem,
                                           ScreenReading& screens) {
  const auto descriptors = windowSystem.readDisplays();
  const auto spaces = windowSystem.readSpaces(descriptors);
  auto managed = windowSystem.makeManagedDisplays(descriptors, spaces);

  // Ordinary Desktops are keyed by a Space's display index, which is later matched against
  // ManagedDisplay::index.
  std::map<std::int64_t, std::int64_t> desktopsPerDisplay;
  for (const auto& space : spaces) {
    if (!space.isNativeFullscreen) ++desktopsPerDisplay[space.display];
  }

  DisplayTopologyReading reading;
  std::map<std::string, ScreenDescription> screenByUUID;
  for (auto& screen : screens.screens()) {
    // A screen without a UUID is left out of both `screenUUIDs` and the lookup.
    if (!screen.uuid) continue;
    reading.screenUUIDs.insert(*screen.uuid);
    screenByUUID.emplace(*screen.uuid, std::move(screen));
  }

  std::string mainUUID;
  for (const auto& descriptor : descriptors) {
    // If several descriptors say main, the last one wins.
    if (descriptor.isMain) mainUUID = descriptor.uuid;
  }

  // Sorting by UUID makes two readings equal regardless of the order the window system lists
  // displays in.
  std::sort(managed.begin(), managed.end(),
            [](const ManagedDisplay& a, const ManagedDisplay& b) { return a.uuid < b.uuid; });
  for (const auto& display : managed) {
    DisplayTopologyDisplay entry;
    entry.uuid = display.uuid;
    entry.coreGraphicsFrame = display.frame;
    // A display with no screen of its UUID keeps zero frames and a scale of 0, which
    // isValidTopologyReading then rejects.
    if (const auto screen = screenByUUID.find(display.uuid); screen != screenByUUID.end()) {
      entry.screenFrame = screen->second.frame;
      entry.visibleFrame = screen->second.visibleFrame;
      entry.backingScaleFactor = screen->second.backingScaleFactor;
    }
    entry.isMain = display.uuid == mainUUID;
    // A display without ordinary Spaces keeps a count of 0.
    if (const auto count = desktopsPerDisplay.find(display.index);
        count != desktopsPerDisplay.end()) {
      entry.normalSpaceCount = count->second;
    }
    reading.displays.push_back(std::move(entry));
  }
  return reading;
}

bool isValidTopologyReading(const DisplayTopologyReading& reading) {
  // The UUID sets must match exactly: a listed screen with no managed display, or the reverse,
  // makes the reading invalid.
  if (reading.displays.empty() || topologyDisplayUUIDs(reading) != reading.screenUUIDs) {
    return false;
  }
  return std::all_of(reading.displays.begin(), reading.displays.end(), [](const auto& display) {
    return display.normalSpaceCount >= 1 && display.backingScaleFactor > 0 &&
           hasArea(display.coreGraphicsFrame) && hasArea(display.screenFrame);
  });
}

std::set<std::string> topologyDisplayUUIDs(const DisplayTopologyReading& reading) {
  std::set<std::string> uuids;
  for (const auto& display : reading.displays) uuids.insert(display.uuid);
  return uuids;
}

std::string topologySignature(const std::vector<DisplayTopologyDisplay>& displays) {
  std::vector<std::string> parts;
  parts.reserve(displays.size());
  for (const auto& display : displays) {
    parts.push_back(fmt::format("{}:{}:{}:{}:{}:{}", display.uuid,
                                frameText(display.coreGraphicsFrame),
                                frameText(display.screenFrame), frameText(display.visibleFrame),
                                number(display.backingScaleFactor), role(display.isMain)));
  }
  // The parts follow the given order and are joined with "|"; an empty list gives an empty string.
  return fmt::format("{}", fmt::join(parts, "|"));
}

std::string currentScreenGeometrySignature(ScreenReading& screens) {
  const auto described = screens.screens();
  // The screen service lists the main screen first.
  const std::optional<std::string> mainUUID =
      described.empty() ? std::nullopt : described.front().uuid;
  std::vector<std::string> parts;
  for (const auto& screen : described) {
    if (!screen.uuid) continue;
    parts.push_back(fmt::format("{}:{}:{}:{}", *screen.uuid, frameText(screen.frame),
                                number(screen.backingScaleFactor),
                                role(mainUUID && *screen.uuid == *mainUUID)));
  }
  // Sorting the strings makes the signature independent of the order in which screens are listed.
  std::sort(parts.begin(), parts.end());
  return fmt::format("{}", fmt::join(parts, "|"));
}

std::set<std::string> currentDisplayUUIDs(ScreenReading& screens) {
  std::set<std::string> uuids;
  for (const auto& screen : screens.screens()) {
    if (screen.uuid) uuids.insert(*screen.uuid);
  }
  return uuids;
}

}  // namespace stowmere
