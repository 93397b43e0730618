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

// A screen as AppKit reports it, before it becomes a `ScreenDescription`: frames in global points
// with the origin at the bottom-left corner of the primary screen (the first one) and y growing
// upwards; the display number and UUID only when the screen has them.
struct ReportedScreen {
  std::optional<std::uint32_t> displayNumber;
  std::optional<std::string> uuid;
  std::string localizedName;
  WindowFrame frame;
  WindowFrame visibleFrame;
  double backingScaleFactor = 1.0;
  friend bool operator==(const ReportedScreen&, const ReportedScreen&) = default;
};

// `frame` in bottom-left coordinates turned into top-left ones, where `primaryFrame` (in the same
// bottom-left coordinates) is the screen whose top-left corner becomes the origin.
WindowFrame topLeftFrame(const WindowFrame& frame, const WindowFrame& primaryFrame);

// The reported screens in the port's terms, in the same order, with both frames turned into
// top-left coordinates relative to the first screen. A screen without a display number is left
// out: nothing could refer to it.
std::vector<ScreenDescription> describeReportedScreens(const std::vector<ReportedScreen>& screens);

class ScreenReading {
 public:
  virtual ~ScreenReading() = default;
  // The connected screens, main screen first.
  virtual std::vector<ScreenDescription> screens() = 0;
  // Whether each display has its own set of Desktops (a setting on macOS; always so on X11).
  virtual bool displaysHaveSeparateSpaces() = 0;
};

}  // namespace stowmere
