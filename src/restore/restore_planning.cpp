/*
 * Turns a saved layout's placements into the outcomes that an apply and a dry run both act on.
 * normalSpacesByDisplay and standardWindows shape the window-system readings. finderFolderURLs
 * learns each Finder window's folder, asking Finder only when it must. planPlacements then walks
 * the placements in layout order, resolving display and Desktop and calling matchWindow with one
 * shared set of taken window numbers. No window serves two placements, and an earlier placement
 * gets first pick. The plan's counts tally which alternative each outcome holds.
 */
#include "restore/restore_planning.h"

#include <algorithm>

#include "model/localization.h"
#include "model/url.h"
#include "windowsystem/application_launching.h"
#include "windowsystem/finder_window_matching.h"

namespace stowmere {

std::map<std::int64_t, std::vector<ManagedSpace>> normalSpacesByDisplay(
    const std::vector<ManagedSpace>& spaces) {
  // Full-screen Spaces are dropped before sorting, so ordinals count ordinary Desktops only;
  // stable_sort keeps reading order among equal indexes. Example: Spaces with index 3, 1
  // (full-screen) and 2 on one display give [2, 3], so Desktop 1 is the Space with index 2.
  std::map<std::int64_t, std::vector<ManagedSpace>> grouped;
  for (const auto& space : spaces) {
    if (!space.isNativeFullscreen) grouped[space.display].push_back(space);
  }
  for (auto& [display, list] : grouped) {
    std::stable_sort(list.begin(), list.end(), [](const ManagedSpace& a, const ManagedSpace& b) {
      return a.index < b.index;
    });
  }
  return grouped;
}

bool isStandardWindow(const ManagedWindow& window) {
  return window.role == "AXWindow" && window.subrole == "AXStandardWindow" && window.rootWindow &&
         window.canMove && window.hasAXReference && !window.isSticky;
}

std::vector<ManagedWindow> standardWindows(std::vector<ManagedWindow> windows) {
  std::erase_if(windows, [](const ManagedWindow& window) { return !isStandardWindow(window); });
  return windows;
}

std::optional<WindowMatch> matchWindow(const WindowPlacement& placement,
                                       const std::vector<ManagedWindow>& candidates,
                                       const std::set<std::int64_t>& used,
                                       const std::map<std::int64_t, std::string>& folders,
                                       BundleIdentifierLookup& bundles, bool foldersReadable) {
  // A candidate is the placement's when its process has the saved bundle identifier, or, when none
  // was saved, when its application name equals the saved one. The lookup may ask the system once
  // per new process.
  std::vector<std::size_t> own;  // positions of the application's candidates, in list order
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const bool mine = placement.bundleIdentifier
                          ? bundles.has(candidates[i], *placement.bundleIdentifier)
                          : candidates[i].app == placement.app;
    if (mine) own.push_back(i);
  }
  const auto free = [&](std::size_t i) { return !used.contains(candidates[i].id); };

  // A Finder window is known by its folder; two Finder windows that Finder said show other
  // folders are never guessed between. Without Finder's answer, title and ordinal decide.
  if (placement.bundleIdentifier == finderBundleIdentifier && placement.documentURL) {
    // A placement whose saved URL doesn't standardize skips folder matching entirely. A window's
    // own documentURL is preferred to the folder Finder reported for it.
    if (const auto target = standardizedFileURLString(*placement.documentURL)) {
      std::size_t freeWindows = 0;
      for (const auto i : own) {
        if (!free(i)) continue;
        ++freeWindows;
        const auto& window = candidates[i];
        std::optional<std::string> folder = window.documentURL;
        if (!folder) {
          if (const auto known = folders.find(window.id); known != folders.end())
            folder = known->second;
        }
        if (folder && standardizedFileURLString(*folder) == target) {
          return WindowMatch{i, WindowMatchReason::folder};
        }
      }
      // With one free Finder window left, the title, ordinal and first-free steps below may still
      // pick it. With two or more and readable folders, picking one would be a guess, so nothing
      // is matched.
      if (freeWindows >= 2 && foldersReadable) return std::nullopt;
    }
  }
  for (const auto i : own) {
    if (free(i) && candidates[i].title == placement.title) {
      return WindowMatch{i, WindowMatchReason::title};
    }
  }
  // The ordinal is 1-based over all the application's windows, taken or not. Example: own
  // positions [5, 8, 9] and ordinal 2 give candidate 8; if 8 is taken, the first-free step
  // decides.
  if (placement.appOrdinal >= 1 && static_cast<std::size_t>(placement.appOrdinal) <= own.size()) {
    const auto i = own[static_cast<std::size_t>(placement.appOrdinal - 1)];
    if (free(i)) return WindowMatch{i, WindowMatchReason::ordinal};
  }
  for (const auto i : own) {
    if (free(i)) return WindowMatch{i, WindowMatchReason::firstFree};
  }
  return std::nullopt;
}

FinderFolders finderFolderURLs(const std::vector<ManagedWindow>& candidates,
                               const std::vector<WindowPlacement>& connected,
                               BundleIdentifierLookup& bundles,
                               FinderWindowDocumentProviding& finder) {
  // Finder is asked only when some connected placement is a Finder one whose folder standardizes;
  // otherwise matching never needs the folders.
  const bool wanted = std::any_of(connected.begin(), connected.end(), [](const WindowPlacement& p) {
    return p.bundleIdentifier == finderBundleIdentifier && p.documentURL &&
           standardizedFileURLString(*p.documentURL);
  });
  if (!wanted) return {};

  std::vector<ManagedWindow> finderWindows;
  std::map<std::int64_t, std::string> known;
  for (const auto& window : candidates) {
    if (!bundles.has(window, finderBundleIdentifier)) continue;
    finderWindows.push_back(window);
    if (window.documentURL) {
      if (auto folder = standardizedFileURLString(*window.documentURL)) known[window.id] = *folder;
    }
  }
  // Every Finder window reported its own folder, so asking Finder could add nothing.
  if (known.size() == finderWindows.size()) return {std::move(known), true};

  std::vector<FinderWindowDocument> documents;
  try {
    // On failure the folders the windows reported themselves are kept, and readable becomes false,
    // so matchWindow will no longer refuse to choose between two Finder windows.
    documents = finder.finderWindowDocuments();
  } catch (const Failure&) {
    return {std::move(known), false};  // matching falls back to titles and ordinals
  }
  const auto result = FinderWindowDocumentMatcher::match(finderWindows, documents, known);
  for (const auto& [window, folder] : result.folders) {
    // A window the matcher marks ambiguous gets no folder from Finder's answer, leaving it to
    // title and ordinal matching.
    if (!result.ambiguous.contains(window)) known[window] = folder;
  }
  return {std::move(known), true};
}

std::vector<PreparedRestore> planPlacements(const std::vector<WindowPlacement>& placements,
                                            const PlanningInputs& inputs,
                                            BundleIdentifierLookup& bundles,
                                            const RestoreCancellationToken& cancellation) {
  using Kind = RestoreEvent::Kind;
  std::vector<PreparedRestore> prepared;
  prepared.reserve(placements.size());
  // Window numbers already given to earlier placements; matchWindow treats them as taken.
  std::set<std::int64_t> used;
  for (const auto& placement : placements) {
    // Checked once per placement, so a long layout stops between placements and never
    // mid-placement.
    checkCancellation(cancellation);
    const auto display = inputs.displaysByUUID.find(placement.displayUUID);
    if (display == inputs.displaysByUUID.end()) {
      prepared.push_back({PreparedRestore::Skipped{RestoreEvent::make(
          Kind::warning,
          localized("{} couldn’t be placed because its saved display isn’t connected.",
                    placement.app))}});
      continue;
    }
    // Desktops are keyed by display index, not UUID. A display with no ordinary Desktops gives a
    // count of 0, so every ordinal on it is skipped, and `spaces` is only dereferenced once the
    // ordinal is known to be in range.
    const auto spaces = inputs.spacesByDisplay.find(display->second.index);
    const std::size_t spaceCount =
        spaces == inputs.spacesByDisplay.end() ? 0 : spaces->second.size();
    if (placement.spaceOrdinal < 1 ||
        static_cast<std::size_t>(placement.spaceOrdinal) > spaceCount) {
      prepared.push_back({PreparedRestore::Skipped{RestoreEvent::make(
          Kind::warning, localized("{} couldn’t be placed because Desktop {} wasn’t found.",
                                   placement.app, placement.spaceOrdinal))}});
      continue;
    }
    const auto& target = spaces->second[static_cast<std::size_t>(placement.spaceOrdinal - 1)];
    PendingWindowRestore pending;
    pending.appName = placement.app;
    pending.displayIndex = display->second.index;
    pending.spaceOrdinal = placement.spaceOrdinal;
    pending.targetSpace = target;
    pending.normalizedFrame = placement.normalizedFrame;
    pending.states = placement.states;
    pending.display = display->second;
    // True only when this apply opened the application, matched by bundle identifier; a placement
    // without one never counts as launched.
    pending.applicationWasLaunched =
        placement.bundleIdentifier && inputs.opened.contains(*placement.bundleIdentifier);
    const auto match = matchWindow(placement, inputs.candidates, used, inputs.folders, bundles,
                                   inputs.finderFoldersReadable);
    // The order of the branches matters: a live window always wins. Failing that, an application
    // still to be opened in a dry run yields OpenedWindow; an unavailable application is only
    // noted, without counting; anything else is a skipped warning.
    if (match) {
      const auto& window = inputs.candidates[match->position];
      used.insert(window.id);
      pending.windowID = window.id;
      pending.match = match->reason;
      pending.windowTitle = window.title;
      // Assigned in place: GCC 12 warns falsely of an uninitialized event when the whole outcome
      // is moved in.
      prepared.emplace_back().outcome = std::move(pending);
    } else if (placement.bundleIdentifier && inputs.awaited.contains(*placement.bundleIdentifier)) {
      prepared.emplace_back().outcome = PreparedRestore::OpenedWindow{std::move(pending)};
    } else if (placement.bundleIdentifier &&
               inputs.unavailable.contains(*placement.bundleIdentifier)) {
      prepared.push_back({PreparedRestore::Informational{RestoreEvent::make(
          Kind::info,
          localized("{} was skipped because it isn’t available on this Mac.", placement.app))}});
    } else {
      prepared.push_back({PreparedRestore::Skipped{RestoreEvent::make(
          Kind::warning, localized("{} couldn’t be placed because its saved window isn’t open.",
                                   placement.app))}});
    }
  }
  return prepared;
}

RestoreEvent placedEvent(const PendingWindowRestore& pending) {
  return RestoreEvent::make(RestoreEvent::Kind::success,
                            localized("{} → Display {}, Desktop {}", pending.appName,
                                      pending.displayIndex, pending.spaceOrdinal));
}

// Informational outcomes fall in neither count, so placedCount plus notPlacedCount can be less
// than the number of placements.
std::int64_t RestorePlan::placedCount() const {
  return std::count_if(placements.begin(), placements.end(), [](const Placement& placement) {
    return std::holds_alternative<PendingWindowRestore>(placement.outcome.outcome) ||
           std::holds_alternative<PreparedRestore::OpenedWindow>(placement.outcome.outcome);
  });
}

std::int64_t RestorePlan::notPlacedCount() const {
  return std::count_if(placements.begin(), placements.end(), [](const Placement& placement) {
    return std::holds_alternative<PreparedRestore::Skipped>(placement.outcome.outcome) ||
           std::holds_alternative<PreparedRestore::Failed>(placement.outcome.outcome);
  });
}

}  // namespace stowmere
