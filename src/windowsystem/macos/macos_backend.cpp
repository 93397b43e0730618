/*
 * Builds the macOS backend by constructing every adapter over the supplied services inside one
 * shared object and handing out pointers into it. It refuses up front, before anything is built,
 * when isWindowServerBindingAvailable rejects the symbol table. The backend's owner then holds
 * that shared object, so every pointer it hands out stays valid for as long as the backend lives.
 */
#include "windowsystem/macos/macos_backend.h"

#include "capture/finder_window_documents.h"
#include "model/errors.h"
#include "restore/mission_control/mission_control_automation.h"
#include "windowsystem/macos/running_application_identifier.h"
#include "windowsystem/macos/zara_zuza_client.h"
#include "windowsystem/workspace_application_launcher.h"

namespace stowmere {
namespace {

// Member order matters here: client is given binding in its initializer, and binding is declared
// before client, so binding is already constructed when client takes it.
struct MacosBackendParts {
  explicit MacosBackendParts(const MacosSystemServices& s)
      : services(s),
        binding(s.symbols, s.functions, s.accessibility, s.systemVersion),
        client({binding, s.displays, s.windowList, s.applications, s.accessibility, s.windows}),
        launcher(s.workspace, s.folders, s.clock),
        desktops({s.trust, s.accessibility, s.keys, s.workspace, s.onlineDisplays, s.clock}),
        identifier(s.applications),
        finder(s.scripts) {}

  // A copy of the services, so the parts keep the services' own owner alive through this copy's
  // shared pointer.
  MacosSystemServices services;
  WindowServerBinding binding;
  ZaraZuzaClient client;
  WorkspaceApplicationLauncher launcher;
  MissionControlAutomation desktops;
  RunningApplicationIdentifier identifier;
  AppleScriptFinderWindowDocumentProvider finder;
};

}  // namespace

WindowSystemBackend connectMacOS(MacosSystemServices services) {
  if (!isWindowServerBindingAvailable(services.symbols)) {
    throw WindowSystemUnavailableError(
        StowmereError::of(StowmereError::Case::windowSystemUnavailable).errorDescription());
  }
  auto parts = std::make_shared<MacosBackendParts>(services);
  WindowSystemBackend backend;
  backend.windowSystem = &parts->client;
  backend.launcher = &parts->launcher;
  backend.spaceCreator = &parts->desktops;
  backend.applicationIdentifier = &parts->identifier;
  backend.screens = &services.screens;
  backend.finderDocuments = &parts->finder;
  backend.displayChanges = services.displayChanges;
  backend.workspaceEvents = services.workspaceEvents;
  backend.ownProcessIdentifier = services.ownProcessIdentifier;
  // Moved in only after every pointer above was taken from parts. It keeps the parts, and through
  // their copy of the services that copy's owner, alive for as long as the backend is.
  backend.owner = std::move(parts);
  return backend;
}

}  // namespace stowmere
