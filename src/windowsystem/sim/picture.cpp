/*
 * Renders a World as readable text and as JSON, both built from the same worldSnapshot and
 * worldWindows. The text walks the snapshot's displays, then each display's Spaces in order, then
 * the windows placed on each Space. After that it reads the World directly for displays that are
 * not connected, applications that are not running, and pending effects with their remaining time.
 * The JSON only wraps the snapshot records.
 */
#include "windowsystem/sim/picture.h"

#include <algorithm>
#include <fmt/format.h>

#include "model/localization.h"
#include "model/snapshot_json.h"

namespace stowmere {
namespace {

// Size first, then position, e.g. a frame {80, 60, 900, 600} reads "900 × 600 at 80, 60".
std::string frameText(const WindowFrame& frame) {
  return localized("{} × {} at {}, {}", frame.w, frame.h, frame.x, frame.y);
}

}  // namespace

std::string renderPicture(const World& world, WallTime now) {
  const auto snapshot = worldSnapshot(world);
  const auto windows = worldWindows(world, snapshot);
  std::string out;

  for (const auto& display : snapshot.displays) {
    // Display and Space indexes are 1-based, so index 1 reads element 0; this relies on both
    // vectors being in index order.
    const auto& descriptor =
        snapshot.displayDescriptors[static_cast<std::size_t>(display.index - 1)];
    out += localized("Display {} · {} · {}", display.index, display.uuid, frameText(display.frame));
    if (descriptor.isMain) out += localized(" · main");
    if (display.hasFocus) out += localized(" · menu bar");
    out += '\n';
    // Only Desktops advance the ordinal, so Desktop, full-screen, Desktop prints "Desktop 1",
    // "Full-screen Space", "Desktop 2".
    std::int64_t ordinal = 0;
    for (const auto spaceIndex : display.spaces) {
      const auto& space = snapshot.spaces[static_cast<std::size_t>(spaceIndex - 1)];
      out += space.isNativeFullscreen ? localized("  Full-screen Space")
                                      : localized("  Desktop {}", ++ordinal);
      if (space.isVisible) out += localized(" · shown");
      out += '\n';
      bool any = false;
      // Every window is checked against every Space; a window whose space matches none of the
      // listed Spaces is never printed.
      for (const auto& window : windows) {
        if (window.space != space.index) continue;
        any = true;
        // The id is right-aligned in five columns, so the application names line up for ids of up
        // to five digits.
        out += fmt::format("    {:>5}  ", window.id);
        out += localized("{} — “{}” · {}", window.app, window.title, frameText(window.frame));
        if (window.isMinimized) out += localized(" · minimized");
        if (window.isHidden) out += localized(" · hidden");
        if (window.isSticky) out += localized(" · on all Desktops");
        // The shown folder lives on the world's own window, not on the snapshot record, so it is
        // looked up by id; an unknown id adds nothing.
        const auto* source = world.findWindow(window.id);
        if (source != nullptr && source->finderFolder) out += " · " + *source->finderFolder;
        out += '\n';
      }
      if (!any) out += localized("    (no windows)") + '\n';
    }
  }
  // Displays that are not connected are absent from the snapshot, so they are read from the world;
  // only their non-full-screen Spaces are counted as Desktops.
  for (const auto& display : world.displays) {
    if (display.connected) continue;
    const auto desktops = std::count_if(display.spaces.begin(), display.spaces.end(),
                                        [](const auto& s) { return !s.isNativeFullscreen; });
    out += localized("Not connected: {} ({} Desktops)", display.uuid, desktops) + '\n';
  }
  for (const auto& application : world.applications) {
    // Installed applications that are merely stopped are told apart from ones that are not
    // installed.
    if (application.running) continue;
    out +=
        application.installed
            ? localized("Not running: {} ({})", application.name, application.bundleIdentifier)
            : localized("Not installed: {} ({})", application.name, application.bundleIdentifier);
    out += '\n';
  }
  for (const auto& effect : world.effects) {
    // Effects already past due print 0.0 rather than a negative time; one due 2.04 s after now
    // prints "2.0".
    const double seconds = std::max(0.0, std::chrono::duration<double>(effect.due - now).count());
    const auto in = fmt::format("{:.1f}", seconds);
    switch (effect.kind) {
      case PendingEffect::Kind::openWindows: {
        // The pid may no longer name a running application; "?" is printed then.
        const auto* application = world.runningApplicationWithPid(effect.pid);
        out += localized("Coming: {} windows of {} in {} s", effect.windows.size(),
                         application ? application->name : std::string("?"), in);
        break;
      }
      case PendingEffect::Kind::landMove:
        out += localized("Coming: window {} lands on its new Desktop in {} s", effect.window, in);
        break;
      case PendingEffect::Kind::closeWindow:
        out += localized("Coming: window {} closes in {} s", effect.window, in);
        break;
      case PendingEffect::Kind::addDesktop:
        out += localized("Coming: a new Desktop on {} in {} s", effect.displayUUID, in);
        break;
    }
    out += '\n';
  }
  return out;
}

nlohmann::json snapshotJson(const World& world) {
  const auto snapshot = worldSnapshot(world);
  nlohmann::json displays = nlohmann::json::array();
  for (const auto& display : snapshot.displays) displays.push_back(managedDisplayToJson(display));
  nlohmann::json spaces = nlohmann::json::array();
  for (const auto& space : snapshot.spaces) spaces.push_back(managedSpaceToJson(space));
  nlohmann::json windows = nlohmann::json::array();
  for (const auto& window : worldWindows(world, snapshot))
    windows.push_back(managedWindowToJson(window));
  return {{"displays", std::move(displays)},
          {"spaces", std::move(spaces)},
          {"windows", std::move(windows)}};
}

}  // namespace stowmere
