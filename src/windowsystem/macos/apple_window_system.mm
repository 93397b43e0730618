// Composition only: which Apple adapter answers which port. What the backend is made of, and when
// it refuses, is decided by the portable `connectMacOS`.

#include "windowsystem/macos/apple_window_system.h"

#include <unistd.h>

#include "platform/macos/accessibility_adapter.h"
#include "platform/macos/apple_script_runner.h"
#include "platform/macos/screens_adapter.h"
#include "platform/macos/workspace_adapter.h"
#include "platform/macos/workspace_events_adapter.h"
#include "windowsystem/macos/display_changes_adapter.h"
#include "windowsystem/macos/macos_backend.h"
#include "windowsystem/macos/window_server_adapter.h"
#include "windowsystem/macos/zara_zuza_adapters.h"

namespace stowmere {
namespace {

struct AppleSystem {
  SkyLightFunctions functions;
  ProcessInfoSystemVersion version;
  CGDisplayList displays;
  CGWindowList windowList;
  AppKitRunningApplications applications;
  AXAccessibilityElements accessibility;
  AXWindowOperations windows;
  AXProcessTrust trust;
  CGKeyEvents keys;
  CGOnlineDisplays onlineDisplays;
  AppKitWorkspace workspace;
  AppKitFolderInspector folders;
  AppleScriptRunner scripts;
  AppKitScreens screens;
  ScreenParameterChanges displayChanges;
  AppKitWorkspaceEvents workspaceEvents;
};

}  // namespace

WindowSystemBackend connectAppleWindowSystem(Clock& clock) {
  auto system = std::make_shared<AppleSystem>();
  auto& s = *system;
  return connectMacOS({appleWindowServerSymbols(),
                       s.functions,
                       s.version,
                       s.displays,
                       s.windowList,
                       s.applications,
                       s.accessibility,
                       s.windows,
                       s.trust,
                       s.keys,
                       s.onlineDisplays,
                       s.workspace,
                       s.folders,
                       s.scripts,
                       s.screens,
                       clock,
                       &s.displayChanges,
                       &s.workspaceEvents,
                       getpid(),
                       system});
}

}  // namespace stowmere
