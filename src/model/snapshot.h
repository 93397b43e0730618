#pragma once

// What the window system reports about the live machine, as plain values: the displays, their
// Spaces (Desktops and full-screen Spaces) and the application windows.
//
// Inside one reading, displays and Spaces are referred to by 1-based `index` (a window's
// `display` and `space`, a display's `spaces`, a Space's `display`); indices mean nothing across
// readings. `id`s are the window server's own and stay valid while the thing exists; display
// UUIDs survive restarts and are what layouts store.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/profile.h"

namespace stowmere {

// A display as first read, before its Spaces are known.
struct DisplayDescriptor {
  std::uint32_t id = 0;    // the window server's display number
  std::string uuid;        // upper-case hexadecimal with dashes
  std::int64_t index = 0;  // 1-based, main display first
  WindowFrame frame;
  bool isMain = false;
  friend bool operator==(const DisplayDescriptor&, const DisplayDescriptor&) = default;
};

struct ManagedDisplay {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t index = 0;
  WindowFrame frame;
  std::vector<std::int64_t> spaces;  // indices of its Spaces, in Space order
  bool hasFocus = false;             // holds the active menu bar
  friend bool operator==(const ManagedDisplay&, const ManagedDisplay&) = default;
};

struct ManagedSpace {
  std::int64_t id = 0;
  std::string uuid;                   // unique within the reading ("space-<id>")
  std::int64_t index = 0;             // 1-based, counted across all displays
  std::int64_t display = 0;           // index of its display
  std::vector<std::int64_t> windows;  // window numbers, when the reader fills them
  bool hasFocus = false;              // the current Space of its display
  bool isVisible = false;             // the Space shown on its display
  bool isNativeFullscreen = false;    // a full-screen Space rather than an ordinary Desktop
  friend bool operator==(const ManagedSpace&, const ManagedSpace&) = default;
};

struct ManagedWindow {
  std::int64_t id = 0;  // window number
  // The owning process; 0 when unknown. A window system may give a negative stand-in, unique to
  // the program instance, for a window that doesn't name its process.
  std::int64_t pid = 0;
  std::string app;
  std::string title;
  std::int64_t display = 0;  // index of its display
  std::int64_t space = 0;    // index of its Space
  WindowFrame frame;
  std::string role = "AXWindow";
  std::string subrole = "AXStandardWindow";
  bool rootWindow = true;
  bool canMove = true;
  bool canResize = true;
  bool hasAXReference = true;
  bool isNativeFullscreen = false;
  bool isVisible = true;
  bool isMinimized = false;
  // Maximized in one direction or both; read where the window system keeps window states.
  bool isMaximizedVertically = false;
  bool isMaximizedHorizontally = false;
  bool isHidden = false;
  bool isSticky = false;
  std::optional<std::string> documentURL;
  friend bool operator==(const ManagedWindow&, const ManagedWindow&) = default;
};

// One consistent reading: displays, then their Spaces, then the managed displays built of both.
struct WindowSystemSnapshot {
  std::vector<DisplayDescriptor> displayDescriptors;
  std::vector<ManagedSpace> spaces;
  std::vector<ManagedDisplay> displays;
  friend bool operator==(const WindowSystemSnapshot&, const WindowSystemSnapshot&) = default;
};

}  // namespace stowmere
