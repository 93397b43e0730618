/*
 * Restores a saved layout in three phases, Desktops, applications and windows, and plans the same
 * steps without making changes. apply creates missing Desktops, reads the window system again,
 * opens applications for placements on connected displays, plans every placement, requests all
 * moves at once, verifies them, then builds the report. plan computes the missing Desktops, fills
 * their slots with placeholders, plans application openings without opening anything, and returns
 * one entry per placement. Progress goes through an optional handler, and cancellation is checked
 * between phases.
 */
#include "restore/restore_engine.h"

#include <map>
#include <set>

#include "model/localization.h"
#include "restore/application_phase.h"
#include "restore/desktop_preparation.h"
#include "restore/restore_planning.h"
#include "restore/restore_support.h"
#include "restore/window_verification.h"

namespace stowmere {
namespace {

using Phase = RestoreProgress::Phase;
using Kind = RestoreEvent::Kind;

// Every planning outcome becomes counts and report lines, in layout order.
RestoreReport assembleReport(const std::vector<PreparedRestore>& prepared,
                             const std::map<std::int64_t, WindowVerificationResult>& results,
                             std::int64_t createdSpaces, std::vector<RestoreEvent> events,
                             const RestoreProgressHandler& progress) {
  RestoreReport report;
  report.createdSpaces = createdSpaces;
  report.events = std::move(events);
  // count and position drive the per-outcome progress; position starts at 1, so the last outcome
  // reports completion.
  const auto count = static_cast<std::int64_t>(prepared.size());
  std::int64_t position = 0;
  for (const auto& outcome : prepared) {
    ++position;
    // Informational outcomes add their event but change no count.
    if (const auto* info = std::get_if<PreparedRestore::Informational>(&outcome.outcome)) {
      report.events.push_back(info->event);
    } else if (const auto* failed = std::get_if<PreparedRestore::Failed>(&outcome.outcome)) {
      ++report.failed;
      report.events.push_back(failed->event);
    } else if (const auto* skipped = std::get_if<PreparedRestore::Skipped>(&outcome.outcome)) {
      ++report.skipped;
      report.events.push_back(skipped->event);
    } else {
      // An apply plans no window that is still to open: its applications are open by then.
      const auto* planned = std::get_if<PendingWindowRestore>(&outcome.outcome);
      // An opened window's target is treated like a pending restore.
      const auto& pending =
          planned ? *planned : std::get<PreparedRestore::OpenedWindow>(outcome.outcome).target;
      // A window with no verification result counts as failed, with the window-not-found
      // description.
      const auto found = results.find(pending.windowID);
      const auto result =
          found != results.end()
              ? found->second
              : WindowVerificationResult{WindowVerificationResult::Failed{
                    StowmereError::windowNotFound(pending.windowID).errorDescription()}};
      if (const auto* verified = std::get_if<WindowVerificationResult::Verified>(&result.value)) {
        // A frame warning counts in both restored and restoredWithWarning, and its event comes
        // before the placed event.
        if (verified->frameWarning) {
          report.events.push_back(*verified->frameWarning);
          ++report.restoredWithWarning;
        }
        ++report.restored;
        report.events.push_back(placedEvent(pending));
      } else if (std::holds_alternative<WindowVerificationResult::UnexpectedSpace>(result.value)) {
        ++report.failed;
        report.events.push_back(RestoreEvent::make(
            Kind::failure,
            localized("{} couldn’t be placed on the correct Desktop.", pending.appName)));
      } else {
        ++report.failed;
        report.events.push_back(RestoreEvent::make(
            Kind::failure,
            localized("The placement of {} couldn’t be verified: {}", pending.appName,
                      std::get<WindowVerificationResult::Failed>(result.value).message)));
      }
    }
    // One progress report follows each outcome, in layout order.
    if (progress) {
      progress(RestoreProgress{Phase::windows,
                               position == count ? localized("Window placement is complete.")
                                                 : localized("Placing windows…"),
                               position, count});
    }
  }
  // With nothing planned, a single completion report with 0 of 0 is still sent.
  if (prepared.empty() && progress) {
    progress(RestoreProgress{Phase::windows, localized("Window placement is complete."), 0, 0});
  }
  return report;
}

// The placements whose display is connected, and the applications whose windows planning reads:
// only those the placements name, when every placement names its application.
struct ConnectedPlacements {
  std::vector<WindowPlacement> placements;
  std::set<std::string> bundles;
  // Present only when every connected placement names a bundle and at least one does; placements
  // with bundles A and B plus one without leave no filter.
  std::optional<std::set<std::string>> filter;
};

ConnectedPlacements connectedPlacements(const StowmereProfile& profile,
                                        const PlanningInputs& inputs) {
  ConnectedPlacements connected;
  bool everyPlacementHasBundle = true;
  for (const auto& placement : profile.placements) {
    // A placement on an absent display is left out only here, from the application phase and
    // Finder's folders; planning still receives every placement of the profile.
    if (!inputs.displaysByUUID.contains(placement.displayUUID)) continue;
    connected.placements.push_back(placement);
    if (placement.bundleIdentifier) {
      connected.bundles.insert(*placement.bundleIdentifier);
    } else {
      everyPlacementHasBundle = false;
    }
  }
  if (everyPlacementHasBundle && !connected.bundles.empty()) connected.filter = connected.bundles;
  return connected;
}

// The displays and Desktops of a reading, as planning looks them up.
PlanningInputs inputsOf(const WindowSystemSnapshot& snapshot) {
  PlanningInputs inputs;
  // On a repeated UUID, emplace keeps the first display.
  for (const auto& display : snapshot.displays)
    inputs.displaysByUUID.emplace(display.uuid, display);
  inputs.spacesByDisplay = normalSpacesByDisplay(snapshot.spaces);
  return inputs;
}

// The windows' part of planning, shared by apply and plan: Finder's folders, then one outcome per
// placement of the layout.
std::vector<PreparedRestore> planWindows(const StowmereProfile& profile,
                                         const std::vector<WindowPlacement>& connected,
                                         PlanningInputs inputs, BundleIdentifierLookup& bundles,
                                         FinderWindowDocumentProviding& finder,
                                         const RestoreCancellationToken& cancellation) {
  auto folders = finderFolderURLs(inputs.candidates, connected, bundles, finder);
  inputs.folders = std::move(folders.byWindow);
  inputs.finderFoldersReadable = folders.readable;
  // Planning takes all of profile.placements, which gives it one outcome per placement of the
  // layout.
  return planPlacements(profile.placements, inputs, bundles, cancellation);
}

}  // namespace

RestoreEngine::RestoreEngine(const RestoreCollaborators& collaborators,
                             std::int64_t ownProcessIdentifier, RestoreSettings settings)
    : services_(collaborators),
      ownProcessIdentifier_(ownProcessIdentifier),
      settings_(std::move(settings)) {}

RestoreReport RestoreEngine::apply(const StowmereProfile& profile,
                                   const RestoreCancellationToken& cancellation,
                                   const RestoreProgressHandler& progress) {
  // Does nothing when no handler was given.
  const auto report = [&](Phase phase, std::string message, std::int64_t completed,
                          std::int64_t total) {
    if (progress) progress(RestoreProgress{phase, std::move(message), completed, total});
  };
  auto& windowSystem = services_.windowSystem;
  BundleIdentifierLookup bundles(services_.applicationIdentifier);

  // Desktops.
  checkCancellation(cancellation);
  const auto counts = profile.spaceCountsByDisplay();
  // The Desktop phase's total is the number of displays the profile counts Desktops for.
  const auto displayCount = static_cast<std::int64_t>(counts.size());
  report(Phase::spaces, localized("Checking Desktops…"), 0, displayCount);
  std::vector<RestoreEvent> events;
  // Read before any Desktop is created; the later phases use a second reading that includes the
  // new Desktops.
  const auto before = takeSnapshot(windowSystem);
  DesktopPreparation desktops(windowSystem, services_.spaceCreator, services_.accessibility,
                              services_.clock, settings_);
  const auto createdSpaces =
      desktops.prepareDesktops(counts, before.displays, cancellation, events);
  report(Phase::spaces, localized("Desktops are ready."), displayCount, displayCount);
  checkCancellation(cancellation);

  // Applications.
  auto inputs = inputsOf(takeSnapshot(windowSystem));
  const auto connected = connectedPlacements(profile, inputs);
  // The application phase's total is the number of distinct bundles among connected placements.
  report(Phase::applications, localized("Preparing apps…"), 0,
         static_cast<std::int64_t>(connected.bundles.size()));
  auto candidates = standardWindows(windowSystem.readWindows(connected.filter));
  ApplicationPhase applications(windowSystem, services_.applicationLauncher, bundles,
                                services_.clock, settings_);
  auto prepared = applications.prepareApplications(connected.placements, std::move(candidates),
                                                   cancellation, events, progress);
  // Settling is requested only when at least one application was opened.
  if (!prepared.opened.empty())
    services_.applicationLauncher.openedApplicationsSettled(prepared.opened);

  // Windows.
  checkCancellation(cancellation);
  inputs.candidates = std::move(prepared.candidates);
  inputs.unavailable = std::move(prepared.unavailable);
  inputs.opened = std::move(prepared.opened);
  // The total is every placement of the profile, matching the count assembleReport finishes at.
  report(Phase::windows, localized("Placing windows…"), 0,
         static_cast<std::int64_t>(profile.placements.size()));
  const auto planned = planWindows(profile, connected.placements, std::move(inputs), bundles,
                                   services_.finderWindowDocumentProvider, cancellation);

  // Each window is asked to move to its Desktop before the first is checked, so the moves land
  // while the others are made. A move that fails is made again by the placement loop.
  std::vector<PendingWindowRestore> pending;
  // Only pending restores are moved and verified; any other outcome goes straight to the report.
  for (const auto& outcome : planned) {
    if (const auto* window = std::get_if<PendingWindowRestore>(&outcome.outcome))
      pending.push_back(*window);
  }
  {
    // A move reads its window first: the windows to move are read together.
    ReadAheadScope ahead(windowSystem);
    std::vector<std::int64_t> numbers;
    for (const auto& window : pending) numbers.push_back(window.windowID);
    // Every window to move is read in one batch before the moves.
    ahead.read(numbers);
    for (const auto& window : pending) {
      checkCancellation(cancellation);
      // Cancellation is checked before each move, so a cancel can stop the loop partway.
      failureOf([&] { windowSystem.moveWindowToSpace(window.windowID, window.targetSpace.id); });
    }
  }
  WindowVerifier verifier(windowSystem, services_.clock, settings_);
  auto results = verifier.placeWindows(pending, cancellation, settings_.windowPlacementTimeout);
  // Window states are given back before the report is assembled.
  giveBackWindowStates(windowSystem, pending, results);
  return assembleReport(planned, results, createdSpaces, std::move(events), progress);
}

RestorePlan RestoreEngine::plan(const StowmereProfile& profile,
                                const RestoreCancellationToken& cancellation) {
  auto& windowSystem = services_.windowSystem;
  BundleIdentifierLookup bundles(services_.applicationIdentifier);
  checkCancellation(cancellation);
  const auto snapshot = takeSnapshot(windowSystem);
  RestorePlan plan;

  // Desktops: the apply would stop without the permission to create them.
  plan.desktops = missingDesktops(profile.spaceCountsByDisplay(), snapshot);
  // The preparation object is built only to check access, and only when at least one Desktop is
  // missing.
  if (!plan.desktops.empty()) {
    DesktopPreparation(windowSystem, services_.spaceCreator, services_.accessibility,
                       services_.clock, settings_)
        .requireCreationAccess();
  }
  auto inputs = inputsOf(snapshot);
  for (const auto& missing : plan.desktops) {
    // Desktops still to be created: known by their place alone.
    ManagedSpace created;
    created.display = missing.display.index;
    // Each display's list of Desktops is resized to needed entries, and any new entry is a
    // placeholder that carries only its display index.
    inputs.spacesByDisplay[missing.display.index].resize(static_cast<std::size_t>(missing.needed),
                                                         created);
  }

  // Applications.
  checkCancellation(cancellation);
  const auto connected = connectedPlacements(profile, inputs);
  inputs.candidates = standardWindows(windowSystem.readWindows(connected.filter));
  ApplicationPhase applications(windowSystem, services_.applicationLauncher, bundles,
                                services_.clock, settings_);
  auto opening = applications.plan(connected.placements, inputs.candidates);
  plan.applications = std::move(opening.openings);
  inputs.unavailable = std::move(opening.unavailable);
  // Copied before the move on the next line; swapping these lines would leave opened empty.
  inputs.opened = opening.opened;
  inputs.awaited = std::move(opening.opened);

  // Windows.
  checkCancellation(cancellation);
  auto planned = planWindows(profile, connected.placements, std::move(inputs), bundles,
                             services_.finderWindowDocumentProvider, cancellation);
  // Planning returns one outcome per placement in order, so index i pairs each outcome with its
  // placement.
  for (std::size_t i = 0; i < planned.size(); ++i)
    plan.placements.push_back({profile.placements[i], std::move(planned[i])});
  return plan;
}

}  // namespace stowmere
