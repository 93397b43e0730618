#pragma once

// The macOS window system as one backend, made of the system's services behind their ports: the
// window-system client over the window server's private functions, the launcher over the
// workspace, Desktops created through Mission Control, Finder's windows through its scripting.
// Portable, so that what the backend is made of and when it refuses is tested anywhere; the
// Apple adapters are made by `connectAppleWindowSystem` (apple_window_system.h), built only on
// Apple. The Desktop creator and Finder's script are the portable pieces written for this backend
// in restore/mission_control/ and capture/.

#include <cstdint>
#include <memory>

#include "platform/accessibility_elements.h"
#include "platform/accessibility_trust.h"
#include "platform/apple_script_running.h"
#include "platform/clock.h"
#include "platform/folder_inspecting.h"
#include "platform/key_events.h"
#include "platform/online_displays.h"
#include "platform/screens.h"
#include "platform/workspace_accessing.h"
#include "platform/workspace_events.h"
#include "windowsystem/display_change_notifying.h"
#include "windowsystem/macos/window_server_binding.h"
#include "windowsystem/macos/zara_zuza_ports.h"
#include "windowsystem/window_system_backend.h"

namespace stowmere {

// Every service the backend is made of; `owner` keeps them alive as long as the backend lives.
struct MacosSystemServices {
  const WindowServerSymbols& symbols;
  WindowServerFunctionCalling& functions;
  OperatingSystemVersionReading& systemVersion;
  DisplayListReading& displays;
  WindowListReading& windowList;
  RunningApplicationReading& applications;
  AccessibilityElementAccessing& accessibility;
  AccessibilityWindowAccessing& windows;
  AccessibilityTrustChecking& trust;
  KeyEventPosting& keys;
  OnlineDisplayCounting& onlineDisplays;
  WorkspaceAccessing& workspace;
  FolderInspecting& folders;
  AppleScriptRunning& scripts;
  ScreenReading& screens;
  Clock& clock;
  // Null where the system announces no display changes, or neither wake nor unlock.
  DisplayChangeNotifying* displayChanges = nullptr;
  WorkspaceEventNotifying* workspaceEvents = nullptr;
  std::int64_t ownProcessIdentifier = 0;
  std::shared_ptr<void> owner;
};

// Fails with WindowSystemUnavailableError, saying Stowmere can't manage windows on this version
// of macOS, when the window server's functions that every reading and move needs are missing.
WindowSystemBackend connectMacOS(MacosSystemServices services);

}  // namespace stowmere
