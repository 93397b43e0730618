#pragma once

// Everything one window system provides to the rest of the application, as one bundle: what a
// backend's `connect` returns. Capture, the restore engine and the model are built over it and
// never know which window system they run on.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/errors.h"
#include "platform/screens.h"
#include "platform/workspace_events.h"
#include "windowsystem/application_identifying.h"
#include "windowsystem/application_launching.h"
#include "windowsystem/display_change_notifying.h"
#include "windowsystem/finder_window_document_providing.h"
#include "windowsystem/space_creating.h"
#include "windowsystem/window_manager.h"
#include "windowsystem/window_system_controlling.h"

namespace stowmere {

struct WindowSystemBackend {
  // Never null in a connected backend.
  WindowSystemControlling* windowSystem = nullptr;
  ApplicationLaunching* launcher = nullptr;
  SpaceCreating* spaceCreator = nullptr;
  ApplicationIdentifying* applicationIdentifier = nullptr;
  ScreenReading* screens = nullptr;
  // Null where the system has no Finder whose windows show folders.
  FinderWindowDocumentProviding* finderDocuments = nullptr;
  // Null where the system does not announce display changes (the displays are then only read
  // when asked).
  DisplayChangeNotifying* displayChanges = nullptr;
  // Wake and session-unlock news; null where the system announces neither.
  WorkspaceEventNotifying* workspaceEvents = nullptr;
  // Reads which window manager runs now; null where the window system has none of its own.
  std::function<WindowManagerDescription()> windowManager;
  // The process whose own windows undo leaves alone; 0 where no window belongs to this process
  // (a simulated desktop).
  std::int64_t ownProcessIdentifier = 0;
  // Keeps everything above alive.
  std::shared_ptr<void> owner;
};

// Why a window system that was asked for can't be used here, as a sentence for the user: not in
// this build, not reachable, a simulated desktop file that doesn't exist.
class WindowSystemUnavailableError final : public DescribedFailure {
 public:
  using DescribedFailure::DescribedFailure;
};

// For backends without a Finder: there are never any Finder windows to read.
class NoFinderWindowDocuments final : public FinderWindowDocumentProviding {
 public:
  std::vector<FinderWindowDocument> finderWindowDocuments() override { return {}; }
};

}  // namespace stowmere
