/*
 * Implements the automatic-apply decisions as pure functions over sets of display UUIDs. resolve
 * carries `retryAttempts` from one call to the next: every matched or unmatched answer resets it
 * to zero, so the limit counts only consecutive retries. recordStableDisplays diffs each new
 * stable set against the previous one, and describeConnectionChange turns that diff into
 * notification text.
 */
#include "automation/automatic_profile_resolution.h"

#include <algorithm>

#include "model/localization.h"

namespace stowmere {
namespace {

AutomaticProfileResolution unmatched() { return {AutomaticProfileResolution::Kind::unmatched, {}}; }

// Counts the members of `from` that are absent from `in`; from {A,B,C} and in {A} gives 2.
std::int64_t countMissing(const std::set<std::string>& from, const std::set<std::string>& in) {
  return std::count_if(from.begin(), from.end(),
                       [&](const std::string& uuid) { return !in.contains(uuid); });
}

}  // namespace

AutomaticProfileResolution AutomaticProfileResolutionCoordinator::resolve(
    const std::vector<StowmereProfile>& profiles, const std::set<std::string>& connected) {
  for (const auto& profile : profiles) {
    // Set equality is exact, and the first qualifying profile in the given order wins.
    if (profile.autoRestoreEnabled && profile.displayUUIDs() == connected) {
      retryAttempts = 0;
      return {AutomaticProfileResolution::Kind::matched, profile};
    }
  }
  // With no displays or no layouts, the answer is unmatched at once, without any retry.
  if (connected.empty() || profiles.empty()) {
    retryAttempts = 0;
    return unmatched();
  }
  // A layout for more displays than are connected: a dock may still be bringing the rest.
  const bool moreMayCome = std::any_of(profiles.begin(), profiles.end(), [&](const auto& profile) {
    if (!profile.autoRestoreEnabled) return false;
    const auto displays = profile.displayUUIDs();
    // No connected display is missing from the layout, and the sets differ, so the layout is a
    // strict superset: connected {A} against a layout {A,B} retries, while a layout {B} does not.
    return displays != connected && countMissing(connected, displays) == 0;
  });
  // With the limit of 4, four calls in a row retry, the fifth answers unmatched and resets the
  // counter, and the call after that may retry again.
  if (moreMayCome && retryAttempts < maximumRetryAttempts) {
    ++retryAttempts;
    return {AutomaticProfileResolution::Kind::retry, std::nullopt};
  }
  retryAttempts = 0;
  return unmatched();
}

DisplayConnectionChange StableDisplayConnectionCoordinator::recordStableDisplays(
    const std::set<std::string>& current) {
  // For a stable set {A,B} and current {B,C}, one display is added and one removed, which gives
  // `changed` with 1 and 1.
  const std::int64_t added = countMissing(current, stableDisplayUUIDs);
  const std::int64_t removed = countMissing(stableDisplayUUIDs, current);
  stableDisplayUUIDs = current;
  latestObservedDisplayUUIDs = current;
  using Kind = DisplayConnectionChange::Kind;
  if (added > 0 && removed == 0) return {Kind::connected, added, 0};
  if (added == 0 && removed > 0) return {Kind::disconnected, 0, removed};
  if (added > 0 && removed > 0) return {Kind::changed, added, removed};
  // An unchanged set gives `none` with both counts zero.
  return {};
}

ConnectionChangeDescription describeConnectionChange(const DisplayConnectionChange& change) {
  constexpr const char* kAppliedWhenAvailable =
      "A matching layout will be applied automatically when available.";
  switch (change.kind) {
    case DisplayConnectionChange::Kind::connected:
      // A count of exactly 1 gets the singular title; otherwise the count is formatted into it.
      return {change.connected == 1 ? localized("External Display Connected")
                                    : localized("{} External Displays Connected", change.connected),
              localized(kAppliedWhenAvailable)};
    case DisplayConnectionChange::Kind::disconnected:
      return {change.disconnected == 1
                  ? localized("External Display Disconnected")
                  : localized("{} External Displays Disconnected", change.disconnected),
              localized(kAppliedWhenAvailable)};
    case DisplayConnectionChange::Kind::changed:
      return {localized("Connected Displays Changed"),
              localized("Looking for a layout that matches the new display setup.")};
    // `none`, and any other value, falls out of the switch and gives an empty title and body.
    case DisplayConnectionChange::Kind::none: break;
  }
  return {};
}

}  // namespace stowmere
