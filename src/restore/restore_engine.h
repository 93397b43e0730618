#pragma once

// Applies a saved layout to the running system in three phases — Desktops, applications,
// windows — and reports the outcome window by window. Undo puts the windows an apply could have
// touched back where they were just before it.
//
// The engine has no threads of its own: the application model calls it from its one background
// task, and every call blocks that task until it is done, cancelled or failed. All waiting goes
// through the injected clock.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/errors.h"
#include "model/profile.h"
#include "model/restore_cancellation.h"
#include "model/restore_report.h"
#include "platform/accessibility_trust.h"
#include "platform/clock.h"
#include "restore/restore_types.h"
#include "windowsystem/application_identifying.h"
#include "windowsystem/application_launching.h"
#include "windowsystem/finder_window_document_providing.h"
#include "windowsystem/space_creating.h"
#include "windowsystem/window_system_controlling.h"

namespace stowmere {

// Where the windows were just before an apply, for undoing it.
struct RestoreUndoSnapshot {
  struct Entry {
    ManagedWindow window;  // as read at capture time
    std::string displayUUID;
    std::int64_t spaceID = 0;
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  std::vector<ManagedDisplay> displays;
  std::vector<Entry> entries;
  friend bool operator==(const RestoreUndoSnapshot&, const RestoreUndoSnapshot&) = default;
};

// Undo refuses to act on a display arrangement other than the one its snapshot was taken on.
class RestoreUndoError final : public Failure {
 public:
  enum class Case { topologyChanged };
  explicit RestoreUndoError(Case errorCase = Case::topologyChanged);
  Case errorCase() const { return case_; }
  std::string errorDescription() const override;

 private:
  Case case_;
};

// The engine's collaborators, handed over by reference at creation.
struct RestoreCollaborators {
  WindowSystemControlling& windowSystem;
  SpaceCreating& spaceCreator;
  ApplicationIdentifying& applicationIdentifier;
  ApplicationLaunching& applicationLauncher;
  FinderWindowDocumentProviding& finderWindowDocumentProvider;
  AccessibilityTrustChecking& accessibility;
  Clock& clock;
};

class RestoreEngine {
 public:
  // `ownProcessIdentifier`: this application's process, whose windows undo never touches.
  RestoreEngine(const RestoreCollaborators& collaborators, std::int64_t ownProcessIdentifier,
                RestoreSettings settings = {});

  // Fails with restoreCancelled, an error of Desktop preparation or a window-system reading error;
  // everything collected so far is then discarded (windows already moved stay where they are).
  RestoreReport apply(const StowmereProfile& profile, const RestoreCancellationToken& cancellation,
                      const RestoreProgressHandler& progress = {});

  // What `apply` would do now, found without changing anything: no Desktop is created, no
  // application opened, no window moved and no display focused. Fails as `apply` would before it
  // changed anything (restoreCancelled, accessibilityPermissionMissing when Desktops are missing,
  // a window-system reading error).
  RestorePlan plan(const StowmereProfile& profile, const RestoreCancellationToken& cancellation);

  // Where the windows the layout (or, without one, any layout) could touch are now.
  RestoreUndoSnapshot captureUndoSnapshot(const std::optional<StowmereProfile>& profile);
  // Fails with restoreCancelled, RestoreUndoError or a window-system reading error.
  RestoreReport undo(const std::vector<ManagedDisplay>& displays,
                     const std::vector<RestoreUndoSnapshot::Entry>& entries,
                     const RestoreCancellationToken& cancellation);

  const RestoreSettings& settings() const { return settings_; }

 private:
  RestoreCollaborators services_;
  std::int64_t ownProcessIdentifier_;
  RestoreSettings settings_;
};

}  // namespace stowmere
