/*
 * Decides which applications the placements need, opens missing ones through the launcher and
 * reopens Finder folders for a running Finder. It then polls the window system until each
 * waited-for application has enough windows or stable titles, or its deadline passes. needs groups
 * placements by bundle identifier and sorts each into satisfied, running or notRunning, and both
 * plan and prepareApplications start from it. While polling, the candidate windows of pending
 * applications are replaced by each fresh reading.
 */
#include "restore/application_phase.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "model/localization.h"
#include "model/profile_name.h"
#include "restore/restore_planning.h"

namespace stowmere {
namespace {

// Only white space of any script (no-break and ideographic spaces, line separators …): a title
// that can't tell windows apart.
bool isBlank(const std::string& text) { return trimmedText(text).empty(); }

// std::set keeps its elements sorted, which set_difference, set_intersection and includes require.
std::set<std::string> minus(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> result;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(result, result.end()));
  return result;
}

std::set<std::string> intersection(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> result;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(),
                        std::inserter(result, result.end()));
  return result;
}

std::set<std::string> unionOf(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> result = a;
  result.insert(b.begin(), b.end());
  return result;
}

bool includesAll(const std::set<std::string>& a, const std::set<std::string>& b) {
  return std::includes(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

// Matches greedily: each placement takes the first untaken window with exactly its title. Titles
// A, A, B against windows 5 "A", 7 "A", 9 "B" give [5, 7, 9]; a third "A" placement would give
// nothing.
std::optional<std::vector<std::int64_t>> titleSignature(
    const std::vector<WindowPlacement>& placements, const std::vector<ManagedWindow>& windows) {
  std::vector<std::int64_t> signature;
  std::set<std::int64_t> taken;
  for (const auto& placement : placements) {
    if (isBlank(placement.title)) return std::nullopt;
    const auto window = std::find_if(windows.begin(), windows.end(), [&](const ManagedWindow& w) {
      return w.title == placement.title && !taken.contains(w.id);
    });
    if (window == windows.end()) return std::nullopt;
    signature.push_back(window->id);
    taken.insert(window->id);
  }
  return signature;
}

std::int64_t ApplicationPhase::windowCount(const std::vector<ManagedWindow>& windows,
                                           const std::string& bundle) {
  return std::count_if(windows.begin(), windows.end(),
                       [&](const ManagedWindow& window) { return bundles_.has(window, bundle); });
}

ApplicationPhase::Needs ApplicationPhase::needs(const std::vector<WindowPlacement>& connected,
                                                const std::vector<ManagedWindow>& candidates) {
  Needs needs;
  for (const auto& placement : connected) {
    // Placements without a bundle identifier need no application and are left out of every set.
    if (!placement.bundleIdentifier) continue;
    const auto& bundle = *placement.bundleIdentifier;
    needs.appNames[bundle] = placement.app;
    needs.required[bundle] += 1;
    needs.placementsByBundle[bundle].push_back(placement);
  }
  // An application whose candidate windows already reach its placement count needs nothing; the
  // rest are split by whether the launcher reports them running.
  for (const auto& [bundle, count] : needs.required) {
    if (windowCount(candidates, bundle) >= count) {
      needs.satisfied.insert(bundle);
    } else {
      (launcher_.isApplicationRunning(bundle) ? needs.running : needs.notRunning).insert(bundle);
    }
  }
  return needs;
}

ApplicationPhasePlan ApplicationPhase::plan(const std::vector<WindowPlacement>& connected,
                                            const std::vector<ManagedWindow>& candidates) {
  const auto found = needs(connected, candidates);
  ApplicationPhasePlan plan;
  for (const auto& [bundle, name] : found.appNames) {
    // A running application gets nothing opened but its saved Finder folders.
    const bool reopens = found.running.contains(bundle) && bundle == finderBundleIdentifier;
    if (!found.notRunning.contains(bundle) && !reopens) continue;
    if (launcher_.isApplicationInstalled(bundle)) {
      plan.openings.push_back({bundle, name, reopens});
      plan.opened.insert(bundle);
    } else if (!reopens) {
      plan.unavailable.insert(bundle);
    }
  }
  return plan;
}

ApplicationPhaseResult ApplicationPhase::prepareApplications(
    const std::vector<WindowPlacement>& connected, std::vector<ManagedWindow> candidates,
    const RestoreCancellationToken& cancellation, std::vector<RestoreEvent>& events,
    const RestoreProgressHandler& progress) {
  using Phase = RestoreProgress::Phase;
  auto [appNames, required, placementsByBundle, satisfied, running, notRunning] =
      needs(connected, candidates);
  // The number of applications with placements, the total that progress counts toward.
  const auto n = static_cast<std::int64_t>(required.size());
  const auto report = [&](std::string message, std::int64_t completed) {
    if (progress) progress(RestoreProgress{Phase::applications, std::move(message), completed, n});
  };
  const auto ready = [&] { report(localized("Apps are ready."), n); };

  // Every application already has enough windows, so nothing is opened or waited for.
  if (running.empty() && notRunning.empty()) {
    ready();
    return {std::move(candidates), {}, {}};
  }

  std::vector<WindowPlacement> toReopen;  // by application in identifier order, then layout order
  for (const auto& bundle : running) {
    const auto& placements = placementsByBundle[bundle];
    toReopen.insert(toReopen.end(), placements.begin(), placements.end());
  }
  // The placements of all running applications go to the launcher; reopened keeps only the
  // answered identifiers that were running, and the other running ones are merely waited for.
  const auto finderAnswer = toReopen.empty() ? std::set<std::string>{}
                                             : launcher_.openFinderFolders(toReopen, cancellation);
  const auto reopened = intersection(running, finderAnswer);
  const auto runningOnly = minus(running, reopened);

  const auto launched = notRunning.empty()
                            ? std::set<std::string>{}
                            : launcher_.launchApplications(
                                  std::vector<std::string>(notRunning.begin(), notRunning.end()),
                                  cancellation, launchTimeoutSeconds);
  // An application that was asked to launch but isn't in the launcher's answer becomes
  // unavailable.
  const auto opened = unionOf(intersection(launched, notRunning), reopened);
  auto unavailable = minus(notRunning, launched);
  const auto start = clock_.now();

  for (const auto& bundle : opened) {
    if (const auto name = appNames.find(bundle); name != appNames.end()) {
      events.push_back(
          RestoreEvent::make(RestoreEvent::Kind::info, localized("Opening {}…", name->second)));
    }
  }
  for (const auto& bundle : unavailable) {
    if (const auto name = appNames.find(bundle); name != appNames.end()) {
      events.push_back(RestoreEvent::make(
          RestoreEvent::Kind::info, localized("{} isn’t available on this Mac.", name->second)));
    }
  }

  // Opened applications, together with running ones that had nothing reopened, are the ones whose
  // windows are waited for.
  const auto waitSet = unionOf(opened, runningOnly);
  if (waitSet.empty()) {
    ready();
    return {std::move(candidates), std::move(unavailable), opened};
  }

  // Both deadlines count from after the launches, so launch time doesn't shorten them; once one
  // passes, its group drops out of pending.
  const auto openedDeadline = start + durationFromSeconds(settings_.applicationReadyTimeout);
  const auto runningDeadline = start + durationFromSeconds(runningApplicationGraceSeconds);
  // Applications that had enough windows from the start count as settled for the progress total.
  auto settled = satisfied;
  std::set<std::string> readyNow;
  std::map<std::string, std::vector<std::int64_t>> lastSignature;
  std::map<std::string, int> repeats;
  while (true) {
    // Cancellation returns at once, without the not-ready events or a final progress report.
    if (cancellation.isCancelled()) return {std::move(candidates), std::move(unavailable), opened};
    const auto now = clock_.now();
    std::set<std::string> pending;
    if (now < openedDeadline) pending = minus(opened, settled);
    if (now < runningDeadline) {
      const auto stillRunning = minus(runningOnly, settled);
      pending.insert(stillRunning.begin(), stillRunning.end());
    }
    if (pending.empty()) break;

    std::optional<std::vector<ManagedWindow>> read;
    try {
      // Only the pending applications are read; a failed reading leaves read empty, and the loop
      // sleeps and tries again.
      read = standardWindows(windowSystem_.readWindows(pending));
    } catch (const Failure&) {
      // Read again at the next poll, until the deadlines pass.
    }
    if (read) {
      const auto& fresh = *read;
      std::set<std::int64_t> freshNumbers;
      for (const auto& window : fresh) freshNumbers.insert(window.id);
      std::vector<ManagedWindow> merged;
      // Candidates of pending applications are dropped and replaced by the fresh reading, so a
      // window that closed disappears and a window read again isn't kept twice.
      for (auto& window : candidates) {
        const auto bundle = bundles_.of(window);
        if (freshNumbers.contains(window.id) || (bundle && pending.contains(*bundle))) continue;
        merged.push_back(std::move(window));
      }
      merged.insert(merged.end(), fresh.begin(), fresh.end());
      // Orders by process and then window number, keeping the earlier order among equal keys.
      std::stable_sort(merged.begin(), merged.end(),
                       [](const ManagedWindow& a, const ManagedWindow& b) {
                         return a.pid != b.pid ? a.pid < b.pid : a.id < b.id;
                       });
      candidates = std::move(merged);

      std::set<std::string> satisfiedNow;
      for (const auto& [bundle, count] : required) {
        if (windowCount(fresh, bundle) >= count) satisfiedNow.insert(bundle);
      }
      // Drops the pending applications and takes back those whose count this reading reaches, so
      // each pending one reflects its latest reading.
      readyNow = unionOf(minus(readyNow, pending), satisfiedNow);
      // An application that was already running settles on its window count alone.
      settled = unionOf(settled, intersection(runningOnly, satisfiedNow));

      // An opened application settles when two readings in a row give the same title signature,
      // and a reading without a signature starts the count again. For example, [5, 7] then [5, 7]
      // settles, while [5, 7] then [5, 8] sets the count back to one.
      for (const auto& bundle : intersection(pending, opened)) {
        std::vector<ManagedWindow> own;
        for (const auto& window : fresh) {
          if (bundles_.has(window, bundle)) own.push_back(window);
        }
        const auto signature = titleSignature(placementsByBundle[bundle], own);
        if (!signature) {
          lastSignature.erase(bundle);
          repeats[bundle] = 0;
        } else if (const auto last = lastSignature.find(bundle);
                   last != lastSignature.end() && last->second == *signature) {
          if (++repeats[bundle] >= 2) settled.insert(bundle);
        } else {
          lastSignature[bundle] = *signature;
          repeats[bundle] = 1;
        }
      }

      // Unavailable applications count as done: with 3 applications, 1 settled and 1 unavailable,
      // the report shows 2 of 3.
      const auto done = static_cast<std::int64_t>(unionOf(settled, unavailable).size());
      report(done < n ? localized("Preparing apps…") : localized("Apps are ready."),
             std::min(done, n));
      // Leaves as soon as every waited-for application has settled, without waiting for the
      // deadlines.
      if (includesAll(settled, waitSet)) {
        ready();
        return {std::move(candidates), std::move(unavailable), opened};
      }
    }
    clock_.sleep(durationFromSeconds(settings_.applicationPollInterval));
  }

  // Once the deadlines pass, an application whose window count was reached at its last reading
  // counts as settled even without stable titles.
  settled = unionOf(settled, intersection(waitSet, readyNow));
  // An application that is running but hasn't shown every window is not unavailable: its
  // placements that find no window are reported as missing windows, and count as skipped.
  const auto notReady = minus(waitSet, settled);
  // Each application still not settled gets one info event.
  for (const auto& bundle : notReady) {
    if (const auto name = appNames.find(bundle); name != appNames.end()) {
      events.push_back(RestoreEvent::make(RestoreEvent::Kind::info,
                                          localized("{} isn’t ready yet.", name->second)));
    }
  }
  ready();
  return {std::move(candidates), std::move(unavailable), opened};
}

}  // namespace stowmere
