#pragma once

// The screens as the system's screen service describes them (NSScreen on macOS, RandR monitors
// on X11): used for display names in layouts and the panel, and for reading display topologies.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/profile.h"

namespace stowmere {

struct ScreenDescription {
  std::uint32_t displayNumber = 0;  // the window server's display number
  std::optional<std::string> uuid;  // the display's UUID; absent when it can't be derived
  std::string localizedName;        // user-visible name, as reported (may be empty)
  WindowFrame frame;                // global points, origin at the main display's top-left
  WindowFrame visibleFrame;         // the part not covered by the menu bar and the Dock
  double backingScaleFactor = 1.0;  // pixels per point
  friend bool operator==(const ScreenDescription&, const ScreenDescription&) = default;
};

class ScreenReading {
 public:
  virtual ~ScreenReading() = default;
  // The connected screens, main screen first.
  virtual std::vector<ScreenDescription> screens() = 0;
  // Whether each display has its own set of Desktops (a setting on macOS; always so on X11).
  virtual bool displaysHaveSeparateSpaces() = 0;
};

}  // namespace stowmere
