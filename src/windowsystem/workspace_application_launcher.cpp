/*
 * Launches applications and opens Finder folders through the workspace, tracking each asynchronous
 * request in a shared ApplicationLaunchBatch. Each launching method issues its requests with
 * completion callbacks that hold the batch by shared_ptr. It then blocks in wait until all
 * requests have completed, the deadline has passed or cancellation was requested, and returns the
 * identifiers reported opened so far. Completions that arrive after the return still update the
 * batch, which the callbacks' copies keep alive.
 */
#include "windowsystem/workspace_application_launcher.h"

#include <algorithm>

#include "windowsystem/safe_folder_url.h"

namespace stowmere {
namespace {

// Upper bound on each sleep in wait, so completion and cancellation are noticed within about 100
// ms.
constexpr Duration kWaitSlice = std::chrono::milliseconds(100);

}  // namespace

void ApplicationLaunchBatch::requestIssued() {
  std::lock_guard lock(mutex_);
  ++outstanding_;
}

// May run on a workspace thread; the guard keeps a completion without a counted request from
// wrapping the unsigned counter below zero.
void ApplicationLaunchBatch::complete(const std::string& bundleIdentifier, bool opened) {
  std::lock_guard lock(mutex_);
  if (opened) bundleIdentifiers_.insert(bundleIdentifier);
  if (outstanding_ > 0) --outstanding_;
}

bool ApplicationLaunchBatch::allCompleted() const {
  std::lock_guard lock(mutex_);
  return outstanding_ == 0;
}

std::set<std::string> ApplicationLaunchBatch::bundleIdentifiers() const {
  std::lock_guard lock(mutex_);
  return bundleIdentifiers_;
}

bool WorkspaceApplicationLauncher::isApplicationRunning(const std::string& bundleIdentifier) {
  return workspace_.isApplicationRunning(bundleIdentifier);
}

bool WorkspaceApplicationLauncher::isApplicationInstalled(const std::string& bundleIdentifier) {
  return workspace_.applicationURL(bundleIdentifier).has_value();
}

void WorkspaceApplicationLauncher::wait(const ApplicationLaunchBatch& batch,
                                        const RestoreCancellationToken& cancellation,
                                        double timeoutSeconds) {
  // The deadline is fixed once; a timeout of 0 or less makes the loop return on its first pass
  // without sleeping.
  const auto deadline = clock_.now() + durationFromSeconds(timeoutSeconds);
  while (true) {
    const auto now = clock_.now();
    if (now >= deadline || cancellation.isCancelled() || batch.allCompleted()) return;
    // Sleeps the shorter of the slice and the time left, so 30 ms left gives a 30 ms sleep and the
    // deadline is not overshot by a whole slice.
    clock_.sleep(std::min<Duration>(kWaitSlice, deadline - now));
  }
}

std::set<std::string> WorkspaceApplicationLauncher::launchApplications(
    const std::vector<std::string>& bundleIdentifiers, const RestoreCancellationToken& cancellation,
    double timeoutSeconds) {
  // Duplicates collapse so each application gets one request; an empty input returns an empty set
  // without waiting.
  const std::set<std::string> distinct(bundleIdentifiers.begin(), bundleIdentifiers.end());
  if (distinct.empty()) return {};
  auto batch = std::make_shared<ApplicationLaunchBatch>();
  WorkspaceOpenConfiguration configuration;  // no activation, no recent item, no second instance
  for (const auto& identifier : distinct) {
    const auto url = workspace_.applicationURL(identifier);
    if (!url) continue;  // not installed: reported as not available by the caller
    batch->requestIssued();
    // The callback holds its own copy of the shared batch and the identifier, so it stays valid if
    // it fires after launchApplications has returned.
    workspace_.openApplication(*url, configuration, [batch, identifier](bool opened) {
      batch->complete(identifier, opened);
    });
  }
  wait(*batch, cancellation, timeoutSeconds);
  return batch->bundleIdentifiers();
}

std::set<std::string> WorkspaceApplicationLauncher::openFinderFolders(
    const std::vector<WindowPlacement>& placements, const RestoreCancellationToken& cancellation) {
  std::vector<const WindowPlacement*> finderPlacements;
  for (const auto& placement : placements) {
    if (placement.bundleIdentifier == finderBundleIdentifier)
      finderPlacements.push_back(&placement);
  }
  // Only placements carrying Finder's bundle identifier are opened; with none, or when the
  // workspace has no URL for Finder, nothing is requested.
  if (finderPlacements.empty()) return {};
  const auto finder = workspace_.applicationURL(finderBundleIdentifier);
  if (!finder) return {};

  auto batch = std::make_shared<ApplicationLaunchBatch>();
  const auto home = workspace_.homeDirectory();
  WorkspaceOpenConfiguration configuration;
  for (const auto* placement : finderPlacements) {
    // Cancellation stops further requests; wait then returns on its first check because the token
    // is cancelled.
    if (cancellation.isCancelled()) break;
    const auto folder = safeFolderURL(*placement, home, folders_);
    batch->requestIssued();
    // Every completion records the same Finder identifier, so the result is either empty or holds
    // just that identifier.
    workspace_.openURLs({folder}, *finder, configuration,
                        [batch](bool opened) { batch->complete(finderBundleIdentifier, opened); });
  }
  // Uses the fixed Finder timeout of four seconds rather than a timeout given by the caller.
  wait(*batch, cancellation, finderFolderTimeoutSeconds);
  return batch->bundleIdentifiers();
}

}  // namespace stowmere
