#pragma once

// Where a window the user placed opens next time, across runs: its place is kept in the
// preferences when it closes and used when it opens again, unless too little of it would show on
// the screens there are then (a display that was unplugged, a smaller resolution), when the window
// is centred instead.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/preferences.h"

namespace stowmere::ui {

// A window's frame in the desktop's coordinates (pixels, origin at the top left).
struct WindowPlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// "x y width height", the form a place is kept in; nothing for anything else or a place without
// area.
std::string formatWindowPlace(const WindowPlace& place);
std::optional<WindowPlace> parseWindowPlace(std::string_view text);

// The place itself when enough of its top edge, where the window is grabbed to move it, lies on
// one screen's area for the user to reach it; otherwise nothing.
std::optional<WindowPlace> reachablePlace(const WindowPlace& place,
                                          const std::vector<WindowPlace>& screens);

// One window's place under one preference key.
class WindowPlaceMemory {
 public:
  WindowPlaceMemory(PreferencesStoring& preferences, std::string key)
      : preferences_(preferences), key_(std::move(key)) {}

  // The remembered place, if it is reachable on these screens.
  std::optional<WindowPlace> recall(const std::vector<WindowPlace>& screens) const;
  // Keeps the place. A preferences file that can't be written loses only this convenience: the
  // window then opens centred, so the failure is not passed on to the closing window.
  void remember(const WindowPlace& place);

 private:
  PreferencesStoring& preferences_;
  std::string key_;
};

// The settings window's place.
inline constexpr std::string_view kSettingsWindowPlaceKey = "settingsWindowFrame";

}  // namespace stowmere::ui
