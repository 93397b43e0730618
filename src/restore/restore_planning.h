#pragma once

// Planning turns each saved placement into one outcome: left out with a warning, merely noted
// (its application isn't available), or a live window that is to be moved. Matching finds the
// window a placement stands for by Finder folder, title, application ordinal, or first free one.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/profile.h"
#include "model/restore_cancellation.h"
#include "restore/restore_support.h"
#include "restore/restore_types.h"
#include "windowsystem/finder_window_document_providing.h"
#include "windowsystem/window_system_controlling.h"

namespace stowmere {

// A display's ordinary Desktops in Space order, keyed by display index; full-screen Spaces never
// count, so Desktop n of a display is element n − 1 of its list.
std::map<std::int64_t, std::vector<ManagedSpace>> normalSpacesByDisplay(
    const std::vector<ManagedSpace>& spaces);

// The windows a layout can place: movable standard windows reachable through accessibility, not
// shown on every Desktop. Minimized, hidden and full-screen windows stay in.
std::vector<ManagedWindow> standardWindows(std::vector<ManagedWindow> windows);
bool isStandardWindow(const ManagedWindow& window);

struct WindowMatch {
  std::size_t position = 0;  // in the candidates
  WindowMatchReason reason = WindowMatchReason::title;
  friend bool operator==(const WindowMatch&, const WindowMatch&) = default;
};

// The candidate that a placement stands for and how it was found, or nothing.
// `foldersReadable`: Finder told the folders of its windows (or was not needed), so two Finder
// windows that don't show the placement's folder are never guessed between; when it couldn't,
// Finder windows are matched by title and ordinal like any other application's.
std::optional<WindowMatch> matchWindow(const WindowPlacement& placement,
                                       const std::vector<ManagedWindow>& candidates,
                                       const std::set<std::int64_t>& used,
                                       const std::map<std::int64_t, std::string>& folders,
                                       BundleIdentifierLookup& bundles,
                                       bool foldersReadable = true);

// The folders of the Finder candidates, as far as they could be learned.
struct FinderFolders {
  std::map<std::int64_t, std::string> byWindow;  // window number → standardized file URL string
  bool readable = true;                          // false: Finder couldn't be asked
};

// The folder each Finder candidate shows, asking Finder only when a connected Finder placement
// has a folder and some window doesn't say its own. A failed question only loses the folders
// Finder would have added, and says so.
FinderFolders finderFolderURLs(const std::vector<ManagedWindow>& candidates,
                               const std::vector<WindowPlacement>& connected,
                               BundleIdentifierLookup& bundles,
                               FinderWindowDocumentProviding& finder);

// What planning works with, read after the Desktop and application phases.
struct PlanningInputs {
  std::map<std::string, ManagedDisplay> displaysByUUID;
  std::map<std::int64_t, std::vector<ManagedSpace>> spacesByDisplay;
  std::vector<ManagedWindow> candidates;
  std::set<std::string> unavailable;  // applications that couldn't be found or opened
  std::set<std::string> opened;       // applications this apply opened
  // Dry run: applications still to be opened. A placement of theirs that finds no window would
  // take one they open.
  std::set<std::string> awaited;
  std::map<std::int64_t, std::string> folders;
  bool finderFoldersReadable = true;
};

// One outcome per placement, in order; asks nothing of the window system but which application
// a window belongs to. Fails only with restoreCancelled.
std::vector<PreparedRestore> planPlacements(const std::vector<WindowPlacement>& placements,
                                            const PlanningInputs& inputs,
                                            BundleIdentifierLookup& bundles,
                                            const RestoreCancellationToken& cancellation);

// The line an apply's report gives for a window placed as planned: “<app> → Display 1, Desktop 2”.
RestoreEvent placedEvent(const PendingWindowRestore& pending);

}  // namespace stowmere
