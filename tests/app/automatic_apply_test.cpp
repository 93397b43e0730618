// Automatic apply as the agent runs it, in virtual time: the model with its monitors over the
// in-memory demo desktop, displays connected and disconnected, wake and unlock played, and what
// the user is told at each step.

#include "app/automatic_apply.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app_model_harness.h"

namespace stowmere {
namespace {

using Reason = AutomaticTopologyCheckReason;
using Delivered = testing::RecordingNotifications::Delivered;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using namespace std::chrono_literals;

const Delivered kConnected{"External Display Connected",
                           "A matching layout will be applied automatically when available."};
const Delivered kDisconnected{"External Display Disconnected",
                              "A matching layout will be applied automatically when available."};
const Delivered kWorkApplied{"Work Applied", "Your windows were moved to their saved positions."};

class AutomaticApplyTest : public ::testing::Test {
 protected:
  AutomaticApplyTest() { renew(); }

  // Starts the agent's model and lets its start-up check end; "Work" is saved for both displays
  // and, when asked, marked automatic (which applies it once) before the recordings are cleared.
  void startWithWork(bool automatic = true) {
    harness->start();
    run(2s);
    harness->save("Work");
    if (automatic) {
      model().setAutomaticApply(harness->profile("Work"), true);
      run(2s);
    }
    forgetRecordings();
  }

  void forgetRecordings() {
    harness->notifications.delivered.clear();
    harness->telemetry.events.clear();
    harness->transition.transitions.clear();
    harness->logging.infos.clear();
  }

  // Lets virtual time pass, with the background work done as it comes.
  void run(Duration duration) {
    const auto end = harness->clock.now() + duration;
    while (harness->clock.now() < end) {
      while (harness->background.runNext()) harness->scheduler.runDue();
      harness->scheduler.advanceBy(10ms);
    }
    while (harness->background.runNext()) harness->scheduler.runDue();
  }

  // Lets time pass on the main loop alone (the background's work waits) until `reached`.
  void runUntil(const std::function<bool()>& reached) {
    for (int step = 0; step < 1000 && !reached(); ++step) harness->scheduler.advanceBy(10ms);
    ASSERT_TRUE(reached());
  }

  void disconnectStudio() {
    harness->edit([&](World& world) {
      userDisconnectDisplay(world, testing::kStudio, harness->clock.wallTime());
    });
  }
  void connectStudio() {
    harness->edit([&](World& world) {
      userConnectDisplay(world, testing::kStudio, harness->clock.wallTime());
    });
  }
  void playEvent(const std::string& kind) {
    harness->edit([&](World& world) { appendEvent(world, kind, harness->clock.wallTime()); });
  }

  // The decisions reported, as "result/reason".
  std::vector<std::string> decisions() const {
    std::vector<std::string> found;
    for (const auto& event : harness->telemetry.events) {
      if (event.name != "automatic_apply_decision") continue;
      found.push_back(std::get<std::string>(event.properties.at("result")) + "/" +
                      std::get<std::string>(event.properties.at("reason")));
    }
    return found;
  }

  // Where the world's windows are: number → (display, frame).
  std::map<std::int64_t, std::pair<std::string, WindowFrame>> windowPlaces() {
    std::map<std::int64_t, std::pair<std::string, WindowFrame>> places;
    harness->edit([&](World& world) {
      const auto snapshot = worldSnapshot(world);
      for (const auto& window : worldWindows(world, snapshot)) {
        places[window.id] = {snapshot.displays.at(window.display - 1).uuid, window.frame};
      }
    });
    return places;
  }

  AppModel& model() { return *harness->model; }
  const AppModelState& state() { return harness->model->state(); }

  // A new agent on a new desktop, for tables whose rows each start from scratch.
  void renew() {
    owned = std::make_unique<testing::ModelHarness>();
    harness = owned.get();
    harness->runsAutomaticChecks = true;
  }

  std::unique_ptr<testing::ModelHarness> owned;
  testing::ModelHarness* harness = nullptr;
};

TEST_F(AutomaticApplyTest, ReconnectingTheDisplaysAppliesTheirLayoutAndSaysSo) {
  startWithWork();
  const auto placed = windowPlaces();
  disconnectStudio();
  run(7s);  // "Work" needs both displays: the check waits four retries for the other one
  EXPECT_THAT(harness->notifications.delivered,
              ElementsAre(kDisconnected, Delivered{"No Automatic Layout Selected",
                                                   "Open a layout’s menu and choose “Apply "
                                                   "Automatically for These Displays.”"}));
  EXPECT_EQ(state().notice, testing::info("No automatic layout is selected for these displays."));
  EXPECT_EQ(state().currentDisplayUUIDs, std::set<std::string>{testing::kBuiltIn});
  harness->notifications.delivered.clear();

  connectStudio();
  run(5s);
  EXPECT_THAT(harness->notifications.delivered, ElementsAre(kConnected, kWorkApplied));
  EXPECT_EQ(state().notice, testing::success("“Work” was applied automatically."));
  EXPECT_THAT(harness->transition.transitions, ElementsAre("Work"));
  EXPECT_EQ(windowPlaces(), placed);
  EXPECT_EQ(state().appliedProfileName, "Work");
  EXPECT_EQ(state().currentDisplayUUIDs,
            (std::set<std::string>{testing::kBuiltIn, testing::kStudio}));
  EXPECT_THAT(decisions(), ElementsAre("skipped/no_matching_layout", "started/matched_profile"));
  ASSERT_FALSE(harness->logging.infos.empty());
  EXPECT_EQ(harness->logging.infos.back().category, "AutomaticApply");
  EXPECT_THAT(harness->logging.infos.back().message,
              ::testing::StartsWith("started (matched_profile)"));
  const auto* decision = harness->telemetry.lastEvent("automatic_apply_decision");
  EXPECT_EQ(decision->properties.at("display_count"), ProductTelemetryValue(std::int64_t{2}));
  // The displays settle in three readings 220 ms apart, and no sooner.
  EXPECT_GE(std::get<std::int64_t>(decision->properties.at("stabilization_duration_ms")), 440);
}

// Which switches are on decides what is posted and whether anything is applied.
TEST_F(AutomaticApplyTest, TheSwitchesDecideWhatIsPostedAndApplied) {
  struct Case {
    bool automation, notifications;
    std::vector<Delivered> posted;
    std::optional<UserNotice> notice;
  };
  for (const auto& [automation, notifications, posted, notice] : {
           Case{true, false, {}, testing::success("“Work” was applied automatically.")},
           Case{false, true, {kConnected}, std::nullopt},
       }) {
    SCOPED_TRACE(::testing::Message() << automation << notifications);
    startWithWork();
    disconnectStudio();
    run(7s);
    model().setAutomationEnabled(automation);
    model().setNotificationsEnabled(notifications);
    model().dismissNotice();
    forgetRecordings();

    connectStudio();
    run(5s);
    EXPECT_EQ(harness->notifications.delivered, posted);
    EXPECT_EQ(state().notice, notice);
    EXPECT_EQ(harness->transition.transitions.empty(), !automation);
    if (!automation) {
      EXPECT_THAT(decisions(), ElementsAre("skipped/automation_disabled"));
    }
    renew();
  }
}

TEST_F(AutomaticApplyTest, ANotificationStormThatEndsWithTheOldGeometryChecksNothing) {
  startWithWork();
  for (int i = 0; i < 5; ++i) {
    playEvent("displays-changed");
    run(100ms);
  }
  run(6s);  // the debounce and every re-check
  EXPECT_THAT(decisions(), IsEmpty());
  EXPECT_THAT(harness->notifications.delivered, IsEmpty());
  EXPECT_FALSE(state().topologyCheckInProgress);
  EXPECT_FALSE(model().pendingTopologyCheck());
}

// A layout for more displays than are connected waits for the rest: four silent retries 800 ms
// apart, then the user is told that nothing matches.
TEST_F(AutomaticApplyTest, APartialDisplaySetWaitsFourRetriesForTheRest) {
  startWithWork();
  disconnectStudio();
  run(1100ms);  // the debounce and the first check's stabilization
  EXPECT_EQ(model().automaticApply().resolution().retryAttempts, 1);
  EXPECT_EQ(state().notice, std::nullopt);
  for (int retry = 2; retry <= 4; ++retry) {
    run(800ms + 440ms);
    EXPECT_EQ(model().automaticApply().resolution().retryAttempts, retry);
  }
  EXPECT_THAT(decisions(), IsEmpty());
  run(800ms + 440ms);
  EXPECT_EQ(model().automaticApply().resolution().retryAttempts, 0);
  EXPECT_EQ(state().notice, testing::info("No automatic layout is selected for these displays."));
  EXPECT_THAT(decisions(), ElementsAre("skipped/no_matching_layout"));
  EXPECT_THAT(harness->notifications.delivered,
              ElementsAre(kDisconnected,
                          Delivered{"No Automatic Layout Selected",
                                    "Open a layout’s menu and choose “Apply Automatically for "
                                    "These Displays.”"}));
}

TEST_F(AutomaticApplyTest, DisplaysThatNeverSettleAreRetriedThenReported) {
  startWithWork();
  harness->telemetry.supportCode = "PK-000042";
  // Every reading of the displays fails from now on: no reading is ever valid.
  harness->edit([](World& world) { world.failures[WorldOperation::readDisplays] = 1000000; });
  playEvent("wake");
  run(1s + 5 * 8s + 4 * 800ms + 1s);
  EXPECT_EQ(model().automaticApply().resolution().retryAttempts, 0);
  EXPECT_EQ(state().notice, testing::info("Waiting for the display connection to finish. Stowmere "
                                          "will try again shortly.\nSupport Code: PK-000042"));
  EXPECT_THAT(decisions(), ElementsAre("skipped/topology_stabilization_failed"));
  ASSERT_FALSE(harness->telemetry.errors.empty());
  EXPECT_EQ(harness->telemetry.errors.back().operation, "stabilize_display_topology");
  // No display change was announced, so no outcome notification is owed.
  EXPECT_THAT(harness->notifications.delivered, IsEmpty());

  // "Try again shortly" is kept: once the displays read again, the wake's check comes back and
  // applies, without another wake or display change.
  harness->edit([](World& world) { world.failures.erase(WorldOperation::readDisplays); });
  run(10s + 2s);
  EXPECT_EQ(state().notice, testing::success("“Work” was applied automatically."));
  EXPECT_THAT(decisions(), ElementsAre("skipped/topology_stabilization_failed",
                                       "started/matched_profile"));
}

TEST_F(AutomaticApplyTest, AnAutomaticApplyStoppedByADisplayChangeEndsWithItsDecision) {
  startWithWork();
  disconnectStudio();
  run(10s);  // the retries for the rest of the displays, then no layout for the built-in alone
  forgetRecordings();
  std::vector<std::string> followed;
  model().setDecisionHandler(
      [&](const AutomaticApplyDecision& decision) { followed.push_back(decisionLine(decision)); });

  connectStudio();
  runUntil([&] { return state().isBusy; });
  const auto token = model().activeRestoreCancellation();
  disconnectStudio();
  runUntil([&] { return token->isCancelled(); });
  run(10s);

  const auto found = decisions();
  ASSERT_GE(found.size(), 2u);
  EXPECT_EQ(found[0], "started/matched_profile");
  EXPECT_EQ(found[1], "deferred/apply_stopped_by_display_change");
  ASSERT_GE(followed.size(), 2u);
  EXPECT_EQ(followed[1],
            "deferred (apply_stopped_by_display_change): 2 display(s), 1 automatic layout(s)");
}

TEST_F(AutomaticApplyTest, ADisplayChangeDuringAnApplyStopsItAndChecksAgainAfterwards) {
  startWithWork();
  model().applyProfile(harness->profile("Work"));
  ASSERT_TRUE(state().isBusy);
  disconnectStudio();
  // The change is noticed on the main loop while the apply waits for the background.
  const auto token = model().activeRestoreCancellation();
  runUntil([&] { return token->isCancelled(); });
  EXPECT_EQ(harness->transition.finishedImmediately, 1);
  EXPECT_EQ(state().undoSnapshot, std::nullopt);
  EXPECT_TRUE(model().pendingTopologyCheck());

  run(3s);
  EXPECT_NE(harness->telemetry.lastEvent("layout_apply_cancelled"), nullptr);
  // The stop was the system's doing, and a new check follows: nothing to tell about the stop.
  EXPECT_THAT(harness->notifications.delivered, Contains(kDisconnected));
  EXPECT_NE(state().notice, testing::info("The layout was stopped before it finished."));
  EXPECT_FALSE(state().isBusy);
}

TEST_F(AutomaticApplyTest, WakeReappliesButAQueuedDisplayCheckOnTheSameTopologyDoesNot) {
  startWithWork();
  const auto placed = windowPlaces();
  harness->edit([](World& world) { userShuffle(world, 7); });
  ASSERT_NE(windowPlaces(), placed);
  playEvent("wake");
  run(500ms);
  playEvent("unlock");  // within the debounce: one resume
  run(1s + 3s);
  EXPECT_THAT(decisions(), ElementsAre("started/matched_profile"));
  EXPECT_EQ(windowPlaces(), placed);

  // A display check queued while an automatic apply ran finds the topology it was applied to.
  forgetRecordings();
  playEvent("wake");
  runUntil([&] { return state().isBusy; });  // the resume's check has started its apply
  model().requestTopologyCheck(Reason::displayChange);
  run(3s);
  EXPECT_THAT(decisions(), ElementsAre("started/matched_profile", "skipped/already_applied"));
}

TEST_F(AutomaticApplyTest, WakeDoesNothingWhenApplyAfterWakeIsOff) {
  startWithWork();
  model().setRestoreAfterWakeEnabled(false);
  playEvent("unlock");
  run(3s);
  EXPECT_THAT(decisions(), IsEmpty());
  EXPECT_FALSE(state().topologyCheckInProgress);
}

TEST_F(AutomaticApplyTest, TurningAutomationOffDuringACheckVoidsIt) {
  startWithWork();
  playEvent("wake");
  run(1s + 100ms);
  ASSERT_TRUE(state().topologyCheckInProgress);
  model().setAutomationEnabled(false);
  run(3s);
  EXPECT_FALSE(state().topologyCheckInProgress);
  EXPECT_THAT(decisions(), IsEmpty());
  EXPECT_THAT(harness->transition.transitions, IsEmpty());
  EXPECT_EQ(state().notice, testing::info("Automatic apply is off."));
}

// What stops a matched layout from being applied is said in a notice and, when a change was
// announced, in the one outcome notification owed for it.
TEST_F(AutomaticApplyTest, AMatchedLayoutThatCantBeAppliedSaysWhy) {
  struct Case {
    const char* name;
    std::function<void(testing::ModelHarness&)> obstacle;
    UserNotice notice;
    Delivered outcome;
    std::string decision;
  };
  const Case cases[] = {
      {"desktop order",
       [](testing::ModelHarness& h) {
         h.spaceOrder.status = SpaceOrderSafetyStatus::automaticRearrangementEnabled;
       },
       testing::warning("Turn off “Automatically rearrange Spaces based on most recent use” "
                        "before Stowmere applies a layout."),
       {"Desktop Order Needs Attention",
        "Open Desktop & Dock settings and turn off automatic Space rearrangement."},
       "skipped/space_order_unstable"},
      {"accessibility",
       [](testing::ModelHarness& h) { h.accessibility.trusted = false; },
       testing::failure("Accessibility permission is required to apply “Work”."),
       {"Stowmere Needs Permission", "Allow Accessibility access to apply “Work”."},
       "skipped/accessibility_permission_missing"},
  };
  for (const auto& [name, obstacle, notice, outcome, decision] : cases) {
    SCOPED_TRACE(name);
    startWithWork();
    disconnectStudio();
    run(7s);
    obstacle(*harness);
    forgetRecordings();
    connectStudio();
    run(3s);
    EXPECT_EQ(state().notice, notice);
    EXPECT_THAT(harness->notifications.delivered, ElementsAre(kConnected, outcome));
    EXPECT_THAT(decisions(), ElementsAre(decision));
    EXPECT_THAT(harness->transition.transitions, IsEmpty());
    renew();
  }
}

// The queue on its own: requests wait while an operation or another check runs, a strong reason
// is never replaced by a weaker one, and the waiting check runs once the model is idle.
TEST_F(AutomaticApplyTest, ChecksWaitWhileBusyAndKeepTheStrongestReason) {
  struct Case {
    std::vector<Reason> requests;
    Reason kept;
  };
  startWithWork(false);
  for (const auto& [requests, kept] : {
           Case{{Reason::startup, Reason::displayChange}, Reason::displayChange},
           Case{{Reason::workspaceResume, Reason::displayChange}, Reason::workspaceResume},
           Case{{Reason::retry, Reason::configurationChanged, Reason::retry},
                Reason::configurationChanged},
       }) {
    model().applyProfile(harness->profile("Work"));
    for (const auto reason : requests) model().requestTopologyCheck(reason);
    EXPECT_FALSE(state().topologyCheckInProgress);
    EXPECT_EQ(model().pendingTopologyCheckReason(), kept);
    run(3s);
    EXPECT_FALSE(model().pendingTopologyCheck());
    EXPECT_THAT(decisions(), Not(IsEmpty()));
    forgetRecordings();
  }
}

TEST_F(AutomaticApplyTest, NothingIsCheckedWhenNobodyWantsIt) {
  startWithWork();
  model().setAutomationEnabled(false);
  model().setNotificationsEnabled(false);
  disconnectStudio();
  run(3s);
  model().requestTopologyCheck(Reason::workspaceResume);
  EXPECT_FALSE(state().topologyCheckInProgress);
  EXPECT_FALSE(model().pendingTopologyCheck());
  EXPECT_THAT(decisions(), IsEmpty());
}

TEST_F(AutomaticApplyTest, WithoutAWindowSystemTheCheckIsSkippedAndTheUserTold) {
  harness->telemetry.supportCode = "PK-000001";
  harness->start("");
  EXPECT_FALSE(state().topologyCheckInProgress);
  EXPECT_EQ(state().notice,
            testing::failure("Stowmere can’t manage windows right now. Quit and reopen the app, "
                             "then try again.\nSupport Code: PK-000001"));
  EXPECT_EQ(harness->telemetry.errors.back().operation, "stabilize_display_topology");
  EXPECT_THAT(decisions(), ElementsAre("skipped/window_system_unavailable"));
}

// A command-line model runs one command and ends: it never checks on its own.
TEST_F(AutomaticApplyTest, AOneShotModelNeverChecks) {
  harness->runsAutomaticChecks = false;
  harness->start();
  model().requestTopologyCheck(Reason::workspaceResume);
  disconnectStudio();
  run(3s);
  EXPECT_FALSE(state().topologyCheckInProgress);
  EXPECT_FALSE(model().pendingTopologyCheck());
  EXPECT_THAT(harness->notifications.delivered, IsEmpty());
}

}  // namespace
}  // namespace stowmere
