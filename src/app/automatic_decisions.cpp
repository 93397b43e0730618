/*
 * Maps each automatic-apply reason to its result, its telemetry and log name, and whether it
 * reports a failure, through one constant table indexed by the reason's numeric value. This makes
 * resultOf, reasonName and reportsFailure each a single lookup. decisionLine builds the log
 * sentence from those lookups. tellingOf picks the localized notice and notification for each
 * reason, filling in the layout, failure text and support code from the facts. A new reason needs
 * a row at the matching position, a larger array size and a case in tellingOf.
 */
#include "app/automatic_decisions.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>

#include "app/model_context.h"
#include "model/localization.h"
#include "texts/status_texts.h"

namespace stowmere {
namespace {

// One reason's fixed facts; reportsFailure is true only for windowSystemUnavailable and
// topologyStabilizationFailed.
struct DecisionRow {
  AutomaticApplyReason reason;
  AutomaticApplyResult result;
  std::string_view name;
  bool reportsFailure;
};

// The table, in the enumeration's order.
constexpr std::array<DecisionRow, 10> kDecisions{{
    {AutomaticApplyReason::matchedProfile, AutomaticApplyResult::started, "matched_profile",
     false},
    {AutomaticApplyReason::operationInProgress, AutomaticApplyResult::deferred,
     "operation_in_progress", false},
    {AutomaticApplyReason::automationDisabled, AutomaticApplyResult::skipped,
     "automation_disabled", false},
    {AutomaticApplyReason::spaceOrderUnstable, AutomaticApplyResult::skipped,
     "space_order_unstable", false},
    {AutomaticApplyReason::alreadyApplied, AutomaticApplyResult::skipped, "already_applied",
     false},
    {AutomaticApplyReason::accessibilityPermissionMissing, AutomaticApplyResult::skipped,
     "accessibility_permission_missing", false},
    {AutomaticApplyReason::noMatchingLayout, AutomaticApplyResult::skipped, "no_matching_layout",
     false},
    {AutomaticApplyReason::windowSystemUnavailable, AutomaticApplyResult::skipped,
     "window_system_unavailable", true},
    {AutomaticApplyReason::topologyStabilizationFailed, AutomaticApplyResult::skipped,
     "topology_stabilization_failed", true},
    {AutomaticApplyReason::applyStoppedByDisplayChange, AutomaticApplyResult::deferred,
     "apply_stopped_by_display_change", false},
}};

// Indexes by the enumerator's value, so row N must hold the Nth enumerator:
// applyStoppedByDisplayChange, valued 9, reads kDecisions[9]. The reason must be one of the ten
// enumerators.
const DecisionRow& rowOf(AutomaticApplyReason reason) {
  return kDecisions[static_cast<std::size_t>(reason)];
}

}  // namespace

AutomaticApplyResult resultOf(AutomaticApplyReason reason) { return rowOf(reason).result; }

std::string_view resultName(AutomaticApplyResult result) {
  switch (result) {
    case AutomaticApplyResult::started: return "started";
    case AutomaticApplyResult::deferred: return "deferred";
    case AutomaticApplyResult::skipped: return "skipped";
  }
  // Reached only for a value outside the three enumerators, which then names itself skipped.
  return "skipped";
}

std::string_view reasonName(AutomaticApplyReason reason) { return rowOf(reason).name; }

bool reportsFailure(AutomaticApplyReason reason) { return rowOf(reason).reportsFailure; }

std::string decisionLine(const AutomaticApplyDecision& decision) {
  // A negative display count prints as 0, and the layout count prints as given. For example,
  // operationInProgress with 3 displays and 2 layouts gives "deferred (operation_in_progress): 3
  // display(s), 2 automatic layout(s)".
  auto line = fmt::format("{} ({}): {} display(s), {} automatic layout(s)",
                          resultName(resultOf(decision.reason)), reasonName(decision.reason),
                          std::max<std::int64_t>(decision.displayCount, 0),
                          decision.automaticLayoutCount);
  // The settling time is appended only when the optional is set; otherwise the line ends at the
  // layout count.
  if (decision.stabilizationMilliseconds)
    line += fmt::format(", settled in {} ms", *decision.stabilizationMilliseconds);
  return line;
}

// Reasons that tell nothing get an empty telling; each of the others gets both a notice and a
// notification.
DecisionTelling tellingOf(AutomaticApplyReason reason, const DecisionFacts& facts) {
  switch (reason) {
    case AutomaticApplyReason::matchedProfile:
    case AutomaticApplyReason::operationInProgress:
    // The check that follows speaks for the new displays.
    case AutomaticApplyReason::applyStoppedByDisplayChange:
    case AutomaticApplyReason::automationDisabled:
    case AutomaticApplyReason::alreadyApplied: return {};
    case AutomaticApplyReason::spaceOrderUnstable:
      return {UserNotice{UserNotice::Kind::warning,
                         localized("Turn off “Automatically rearrange Spaces based on most recent "
                                   "use” before Stowmere applies a layout.")},
              DecisionNotification{localized("Desktop Order Needs Attention"),
                                   localized("Open Desktop & Dock settings and turn off automatic "
                                             "Space rearrangement.")}};
    // Both texts name facts.layout, so the caller must fill it for this reason.
    case AutomaticApplyReason::accessibilityPermissionMissing:
      return {UserNotice{UserNotice::Kind::failure,
                         localized("Accessibility permission is required to apply “{}”.",
                                   facts.layout)},
              DecisionNotification{
                  localized("Stowmere Needs Permission"),
                  localized("Allow Accessibility access to apply “{}”.", facts.layout)}};
    case AutomaticApplyReason::noMatchingLayout:
      return {UserNotice{UserNotice::Kind::info,
                         localized("No automatic layout is selected for these displays.")},
              DecisionNotification{localized("No Automatic Layout Selected"),
                                   localized("Open a layout’s menu and choose “Apply "
                                             "Automatically for These Displays.”")}};
    // The notice carries the support code, while the notification keeps a fixed sentence without
    // it.
    case AutomaticApplyReason::windowSystemUnavailable:
      return {UserNotice{UserNotice::Kind::failure,
                         texts::supportCodeMessage(windowsUnmanageableMessage(),
                                                   facts.supportCode)},
              DecisionNotification{localized("Layout Couldn’t Be Applied"),
                                   localized("Stowmere can’t manage windows right now.")}};
    // Shown as information rather than failure, so outcomeClassOf counts this notice a success;
    // facts.failure is both the notice's text, joined with the support code, and the
    // notification's body.
    case AutomaticApplyReason::topologyStabilizationFailed:
      return {UserNotice{UserNotice::Kind::info,
                         texts::supportCodeMessage(facts.failure, facts.supportCode)},
              DecisionNotification{localized("Layout Couldn’t Be Applied"), facts.failure}};
  }
  // Reached only for a value outside the enumerators, which tells nothing.
  return {};
}

}  // namespace stowmere
