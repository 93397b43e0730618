#pragma once

// Readings of the display topology: which displays are connected, with what geometry, scale and
// number of ordinary Desktops. Automatic apply compares them to tell a real change from a storm
// of notifications, and waits until they stop changing before it looks for a layout.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "model/profile.h"
#include "platform/screens.h"
#include "windowsystem/window_system_controlling.h"

namespace stowmere {

// One connected display as the window system and the screen service both see it. Equality is
// exact, frames and scale included.
struct DisplayTopologyDisplay {
  std::string uuid;
  WindowFrame coreGraphicsFrame;  // the window system's frame of the display
  WindowFrame screenFrame;        // the screen service's frame of the screen with this UUID
  WindowFrame visibleFrame;       // that screen's visible frame
  double backingScaleFactor = 0;  // that screen's scale; 0 when no screen has this UUID
  bool isMain = false;
  std::int64_t normalSpaceCount = 0;  // ordinary Desktops (full-screen Spaces not counted)
  friend bool operator==(const DisplayTopologyDisplay&, const DisplayTopologyDisplay&) = default;
};

struct DisplayTopologyReading {
  std::vector<DisplayTopologyDisplay> displays;  // sorted by `uuid`, ordinary string order
  std::set<std::string> screenUUIDs;             // the UUIDs of the screens the screen service lists
  friend bool operator==(const DisplayTopologyReading&, const DisplayTopologyReading&) = default;
};

// Reads displays, their Spaces and the managed displays from the window system, and the screens.
// The window system's failures are passed on.
DisplayTopologyReading readDisplayTopology(WindowSystemControlling& windowSystem,
                                           ScreenReading& screens);

// A reading that can be acted on: displays were found, each has a visible screen, at least one
// ordinary Desktop, a scale and non-empty frames.
bool isValidTopologyReading(const DisplayTopologyReading& reading);

// The UUIDs of the reading's displays.
std::set<std::string> topologyDisplayUUIDs(const DisplayTopologyReading& reading);

// "UUID:x,y,w,h:x,y,w,h:x,y,w,h:scale:main|…" with every number as "%.3f"; the Desktop counts
// are left out.
std::string topologySignature(const std::vector<DisplayTopologyDisplay>& displays);

// The screens alone, without asking the window system: sorted "UUID:x,y,w,h:scale:main" strings
// joined with "|". Changes when a screen is added, removed, moved, resized, rescaled or made main.
std::string currentScreenGeometrySignature(ScreenReading& screens);

// The UUIDs of the screens (screens without one are left out).
std::set<std::string> currentDisplayUUIDs(ScreenReading& screens);

}  // namespace stowmere
