// The queue of automatic checks on its own: when a check starts, waits or is dropped, and which
// reason a waiting check keeps.

#include "app/automatic_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app_model_harness.h"

namespace stowmere {
namespace {

using Reason = AutomaticTopologyCheckReason;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Returns empty runtime services, so the collaborators give `context` no runtime of its own; the
// fixture then supplies one from the world backend.
class NoRuntime final : public RuntimeServicesConfiguring {
 public:
  RuntimeServices configureRuntimeServices() override { return {}; }
};

class AutomaticCheckQueueTest : public ::testing::Test {
 protected:
  // The context's runtime is filled in the body rather than in an initializer because `backend` is
  // declared after `context` and `queue`. By the time the body runs, every member exists, so the
  // queue sees the world's window system and owner on its first request.
  AutomaticCheckQueueTest() {
    context.runtime.windowSystem = backend.windowSystem;
    context.runtime.owner = backend.owner;
  }

  testing::ModelHarness pieces;
  NoRuntime noRuntime;
  ModelContext context{pieces.collaborators(noRuntime)};
  TelemetryObserver telemetry{pieces.telemetry};
  // The third argument is true here. A queue built with false, as `oneShot` is below, neither
  // starts nor keeps any request.
  AutomaticCheckQueue queue{context, telemetry, true};
  WindowSystemBackend backend = worldBackend(pieces.world, pieces.scheduler);
};

// Neither `isBusy` nor `topologyCheckInProgress` is set, so the request goes straight to the
// automation collaborator and nothing stays queued.
TEST_F(AutomaticCheckQueueTest, AnIdleModelStartsTheCheckAtOnce) {
  queue.request(Reason::displayChange);
  EXPECT_THAT(pieces.automation.checks, ElementsAre(Reason::displayChange));
  EXPECT_FALSE(queue.pending());
}

// While an operation or another check runs, requests wait; a strong reason is never replaced by
// a weaker one, and the waiting check runs once with the reason it kept.
TEST_F(AutomaticCheckQueueTest, ChecksWaitWhileBusyAndKeepTheStrongestReason) {
  struct Case {
    std::vector<Reason> requests;
    Reason kept;
  };
  for (const auto& [requests, kept] : {
           Case{{Reason::startup, Reason::displayChange}, Reason::displayChange},
           Case{{Reason::workspaceResume, Reason::displayChange}, Reason::workspaceResume},
           Case{{Reason::retry, Reason::configurationChanged, Reason::retry},
                Reason::configurationChanged},
       }) {
    // Each row is run twice: once blocked by an operation (`isBusy`) and once by a check already
    // running (`topologyCheckInProgress`).
    for (const bool busyWithCheck : {false, true}) {
      pieces.automation.checks.clear();
      (busyWithCheck ? context.state.topologyCheckInProgress : context.state.isBusy) = true;
      for (const auto reason : requests) queue.request(reason);
      EXPECT_THAT(pieces.automation.checks, IsEmpty());
      // For example, `retry`, `configurationChanged`, `retry` keeps `configurationChanged`,
      // because the later weaker `retry` does not replace it.
      EXPECT_EQ(queue.pendingReason(), kept);

      queue.runPending();  // still busy: nothing runs
      EXPECT_THAT(pieces.automation.checks, IsEmpty());
      // Clearing both flags lets the second pass, and the next row, start from an idle model.
      context.state.isBusy = context.state.topologyCheckInProgress = false;
      queue.runPending();
      EXPECT_THAT(pieces.automation.checks, ElementsAre(kept));
      EXPECT_FALSE(queue.pending());
    }
  }
}

TEST_F(AutomaticCheckQueueTest, DroppingTheRunningCheckMakesItsResultStaleAndEmptiesTheQueue) {
  context.state.isBusy = true;
  queue.request(Reason::workspaceResume);
  const auto generation = queue.generation();
  // Dropping bumps the generation by one, so a running check's result tagged with the old
  // generation counts as stale. It also empties the queue, so the later `runPending` finds nothing
  // to start.
  queue.dropRunningCheck();
  EXPECT_EQ(queue.generation(), generation + 1);
  EXPECT_FALSE(queue.pending());
  context.state.isBusy = false;
  queue.runPending();
  EXPECT_THAT(pieces.automation.checks, IsEmpty());
}

TEST_F(AutomaticCheckQueueTest, NothingIsCheckedWhenNobodyWantsIt) {
  AutomaticCheckQueue oneShot{context, telemetry, false};
  oneShot.request(Reason::startup);
  // `oneShot` refuses even a startup request. The regular queue drops its request once automation
  // and notifications are both off.
  context.state.automationEnabled = context.state.notificationsEnabled = false;
  queue.request(Reason::displayChange);
  EXPECT_THAT(pieces.automation.checks, IsEmpty());
  EXPECT_FALSE(oneShot.pending() || queue.pending());
}

TEST_F(AutomaticCheckQueueTest, WithoutAWindowSystemTheCheckIsSkippedAndTheUserTold) {
  // With no window system the request never reaches the automation collaborator. It ends in a
  // failure notice carrying the support code on its own line, one telemetry error, and a "skipped"
  // decision.
  context.runtime = {};
  pieces.telemetry.supportCode = "PK-000001";
  queue.request(Reason::startup);
  EXPECT_THAT(pieces.automation.checks, IsEmpty());
  EXPECT_EQ(context.state.notice,
            testing::failure("Stowmere can’t manage windows right now. Quit and reopen the app, "
                             "then try again.\nSupport Code: PK-000001"));
  ASSERT_EQ(pieces.telemetry.errors.size(), 1u);
  EXPECT_EQ(pieces.telemetry.errors[0].operation, "stabilize_display_topology");
  const auto* decision = pieces.telemetry.lastEvent("automatic_apply_decision");
  ASSERT_NE(decision, nullptr);
  EXPECT_EQ(decision->properties.at("result"), ProductTelemetryValue(std::string("skipped")));
}

}  // namespace
}  // namespace stowmere
