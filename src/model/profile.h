#pragma once

// The saved layout: where each window belongs, by display UUID, Desktop ordinal and a frame
// relative to its display. Only stable identities are stored: a window-server number is kept
// beside a window's application ordinal for reference, never relied on to find it again.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace stowmere {

// A calendar moment in microseconds: a 64-bit count reaches ±292,000 years, so every date a file
// can hold (the years 0000 to 9999) is kept exactly. The system clock's nanoseconds would wrap
// outside 1677–2262.
using Timestamp = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

// A window's frame in units of its display's frame. Neither rounded nor clamped: a window that
// overhangs its display has x or y below 0, or x + w above 1.
struct NormalizedFrame {
  double x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const NormalizedFrame&, const NormalizedFrame&) = default;
};

// An absolute frame in global points (origin at the main display's top-left, y down). Same shape
// as NormalizedFrame, deliberately a distinct type: neither converts into the other.
struct WindowFrame {
  double x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const WindowFrame&, const WindowFrame&) = default;
};

// `frame` in units of the display frame `display`, neither rounded nor clamped. The display must
// have a positive width and height for the result to mean anything.
NormalizedFrame normalizedFrame(const WindowFrame& frame, const WindowFrame& display);

struct DisplayLayout {
  std::string uuid;                          // upper-case hexadecimal with dashes
  std::int64_t normalSpaceCount = 0;         // ordinary Desktops at capture; may be 0
  std::optional<std::string> localizedName;  // trimmed; absent when empty or unknown
  std::optional<double> aspectRatio;         // width ÷ height; absent when height wasn't positive
  friend bool operator==(const DisplayLayout&, const DisplayLayout&) = default;
};

// The states of a window that a window system can give back after its frame (X11's maximized
// and minimized states). A layout that lacks them (an older file, a window system that keeps
// none) leaves the windows' states as they are.
struct WindowStates {
  bool maximizedVertically = false;
  bool maximizedHorizontally = false;
  bool minimized = false;
  friend bool operator==(const WindowStates&, const WindowStates&) = default;
};

struct WindowPlacement {
  std::string app;  // application name as reported for the window
  std::optional<std::string> bundleIdentifier;
  std::string title;
  std::int64_t capturedWindowID = 0;  // window number at capture, for reference
  std::int64_t appOrdinal = 0;        // 1-based rank among the application's windows
  std::string displayUUID;
  std::int64_t spaceOrdinal = 0;  // 1-based among the display's ordinary Desktops
  NormalizedFrame normalizedFrame;
  std::optional<std::string> documentURL;  // Finder windows only: the folder's file URL
  std::optional<WindowStates> states;      // absent where the window system keeps none
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

struct StowmereProfile {
  static constexpr std::int64_t currentVersion = 2;

  std::int64_t version = currentVersion;
  std::string name;  // the layout's identity
  Timestamp capturedAt;
  std::vector<DisplayLayout> displayLayouts;  // in the window system's display order
  std::vector<WindowPlacement> placements;    // in capture order
  bool autoRestoreEnabled = false;

  // The displays the layout covers: the display entries' UUIDs, or the placements' when the
  // layout has no display entries (files of the first version).
  std::set<std::string> displayUUIDs() const;
  // `displayUUIDs` in ascending order joined with "|"; empty for no displays.
  std::string displaySignature() const;
  // Desktops needed per display: the largest saved count per UUID, or, without display entries,
  // the largest Desktop ordinal among the placements on each display.
  std::map<std::string, std::int64_t> spaceCountsByDisplay() const;
  std::int64_t totalSpaceCount() const;

  friend bool operator==(const StowmereProfile&, const StowmereProfile&) = default;
};

}  // namespace stowmere
