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
  const auto count = static_cast<std::int64_t>(prepared.size());
  std::int64_t position = 0;
  for (const auto& outcome : prepared) {
    ++position;
    if (const auto* info = std::get_if<PreparedRestore::Informational>(&outcome.outcome)) {
      report.events.push_back(info->event);
    } else if (const auto* failed = std::get_if<PreparedRestore::Failed>(&outcome.outcome)) {
      ++report.failed;
      report.events.push_back(failed->event);
    } else if (const auto* skipped = std::get_if<PreparedRestore::Skipped>(&outcome.outcome)) {
      ++report.skipped;
      report.events.push_back(skipped->event);
    } else {
      const auto& pending = std::get<PendingWindowRestore>(outcome.outcome);
      const auto found = results.find(pending.windowID);
      const auto result =
          found != results.end()
              ? found->second
              : WindowVerificationResult{WindowVerificationResult::Failed{
                    StowmereError::windowNotFound(pending.windowID).errorDescription()}};
      const auto* verified = std::get_if<WindowVerificationResult::Verified>(&result.value);
      if (verified != nullptr && verified->frameWarning) {
        // On its Desktop but not where the layout has it (a window manager that tiles, a size
        // the window refuses): not placed, as undo counts it too.
        ++report.failed;
        report.events.push_back(RestoreEvent::make(Kind::failure, verified->frameWarning->message));
      } else if (verified != nullptr) {
        ++report.restored;
        report.events.push_back(RestoreEvent::make(
            Kind::success, localized("{} → Display {}, Desktop {}", pending.appName,
                                     pending.displayIndex, pending.spaceOrdinal)));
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
    if (progress) {
      progress(RestoreProgress{Phase::windows,
                               position == count ? localized("Window placement is complete.")
                                                 : localized("Placing windows…"),
                               position, count});
    }
  }
  if (prepared.empty() && progress) {
    progress(RestoreProgress{Phase::windows, localized("Window placement is complete."), 0, 0});
  }
  return report;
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
  const auto report = [&](Phase phase, std::string message, std::int64_t completed,
                          std::int64_t total) {
    if (progress) progress(RestoreProgress{phase, std::move(message), completed, total});
  };
  auto& windowSystem = services_.windowSystem;
  BundleIdentifierLookup bundles(services_.applicationIdentifier);

  // Desktops.
  checkCancellation(cancellation);
  const auto counts = profile.spaceCountsByDisplay();
  const auto displayCount = static_cast<std::int64_t>(counts.size());
  report(Phase::spaces, localized("Checking Desktops…"), 0, displayCount);
  std::vector<RestoreEvent> events;
  const auto before = takeSnapshot(windowSystem);
  DesktopPreparation desktops(windowSystem, services_.spaceCreator, services_.accessibility,
                              services_.clock, settings_);
  const auto createdSpaces =
      desktops.prepareDesktops(counts, before.displays, cancellation, events);
  report(Phase::spaces, localized("Desktops are ready."), displayCount, displayCount);
  checkCancellation(cancellation);

  // Applications.
  const auto snapshot = takeSnapshot(windowSystem);
  PlanningInputs inputs;
  for (const auto& display : snapshot.displays)
    inputs.displaysByUUID.emplace(display.uuid, display);
  inputs.spacesByDisplay = normalSpacesByDisplay(snapshot.spaces);

  std::vector<WindowPlacement> connected;
  std::set<std::string> bundleSet;
  bool everyPlacementHasBundle = true;
  for (const auto& placement : profile.placements) {
    if (!inputs.displaysByUUID.contains(placement.displayUUID)) continue;
    connected.push_back(placement);
    if (placement.bundleIdentifier) {
      bundleSet.insert(*placement.bundleIdentifier);
    } else {
      everyPlacementHasBundle = false;
    }
  }
  std::optional<std::set<std::string>> filter;
  if (everyPlacementHasBundle && !bundleSet.empty()) filter = bundleSet;
  report(Phase::applications, localized("Preparing apps…"), 0,
         static_cast<std::int64_t>(bundleSet.size()));
  auto candidates = standardWindows(windowSystem.readWindows(filter));
  ApplicationPhase applications(windowSystem, services_.applicationLauncher, bundles,
                                services_.clock, settings_);
  auto prepared = applications.prepareApplications(connected, std::move(candidates), cancellation,
                                                   events, progress);

  // Windows.
  checkCancellation(cancellation);
  inputs.candidates = std::move(prepared.candidates);
  inputs.unavailable = std::move(prepared.unavailable);
  inputs.opened = std::move(prepared.opened);
  auto folders = finderFolderURLs(inputs.candidates, connected, bundles,
                                  services_.finderWindowDocumentProvider);
  inputs.folders = std::move(folders.byWindow);
  inputs.finderFoldersReadable = folders.readable;
  report(Phase::windows, localized("Placing windows…"), 0,
         static_cast<std::int64_t>(profile.placements.size()));
  const auto planned =
      planPlacements(profile.placements, inputs, windowSystem, bundles, cancellation);

  std::vector<PendingWindowRestore> pending;
  for (const auto& outcome : planned) {
    if (const auto* window = std::get_if<PendingWindowRestore>(&outcome.outcome))
      pending.push_back(*window);
  }
  WindowVerifier verifier(windowSystem, services_.clock, settings_);
  const auto results =
      verifier.placeWindows(pending, cancellation, settings_.windowPlacementTimeout);
  return assembleReport(planned, results, createdSpaces, std::move(events), progress);
}

}  // namespace stowmere
