#pragma once

// Every decision an automatic check ends with, as one table: whether an automatic apply started,
// was deferred or was skipped, for which reason, and what the user is told about it (a notice, a
// notification). The automatic checks decide; each decision is reported from one place
// (AutomaticApplyController::report): to telemetry, to the log, as a notice and a notification,
// and to whoever follows the model's decisions (the agent's clients, as typed events).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/notice.h"

namespace stowmere {

enum class AutomaticApplyResult { started, deferred, skipped };

enum class AutomaticApplyReason {
  matchedProfile,                  // started: a layout is assigned to exactly these displays
  operationInProgress,             // deferred until the running operation has ended
  automationDisabled,              // skipped from here on
  spaceOrderUnstable,              // the system may reorder Desktops
  alreadyApplied,                  // a weak reason found the topology an automatic apply left
  accessibilityPermissionMissing,  // windows can't be moved
  noMatchingLayout,                // no automatic layout for these displays
  windowSystemUnavailable,         // no window system to act on
  topologyStabilizationFailed,     // the displays never settled (tried again a little later)
  applyStoppedByDisplayChange,     // deferred: the apply it started was stopped; a check follows
};

struct AutomaticApplyDecision {
  AutomaticApplyReason reason = AutomaticApplyReason::noMatchingLayout;
  std::int64_t displayCount = 0;
  std::int64_t automaticLayoutCount = 0;
  // How long the displays took to settle, where the check waited for them.
  std::optional<std::int64_t> stabilizationMilliseconds;
  friend bool operator==(const AutomaticApplyDecision&, const AutomaticApplyDecision&) = default;
};

AutomaticApplyResult resultOf(AutomaticApplyReason reason);
// "started", "deferred", "skipped".
std::string_view resultName(AutomaticApplyResult result);
// "matched_profile", "operation_in_progress", … as telemetry and the log name them.
std::string_view reasonName(AutomaticApplyReason reason);

// "skipped (already_applied): 2 display(s), 1 automatic layout(s), settled in 540 ms": the log's
// line, which the agent's followers are told too.
std::string decisionLine(const AutomaticApplyDecision& decision);

// What a decision's texts may name.
struct DecisionFacts {
  std::string layout;                      // the matched layout
  std::string failure;                     // what failed, as the user reads it
  std::optional<std::string> supportCode;  // the report of that failure
};

struct DecisionNotification {
  std::string title;
  std::string body;
  friend bool operator==(const DecisionNotification&, const DecisionNotification&) = default;
};

// What the user is told of a decision: the notice and the notification (owed only after a
// change of displays), each where there is one.
struct DecisionTelling {
  std::optional<UserNotice> notice;
  std::optional<DecisionNotification> notification;
  friend bool operator==(const DecisionTelling&, const DecisionTelling&) = default;
};
DecisionTelling tellingOf(AutomaticApplyReason reason, const DecisionFacts& facts);

// Whether the decision reports a failure to telemetry, whose support code its notice shows.
bool reportsFailure(AutomaticApplyReason reason);

}  // namespace stowmere
