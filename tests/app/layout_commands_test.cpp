// The layout commands on the demo desktop: their preconditions, their notices, the busy rule,
// the background work and its hand-back, and the applied-layout tracking.

#include "app_model_harness.h"

namespace stowmere {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ModelHarness;

// Each test gets a fresh harness that is already started, so the model exists before the test body
// runs; model() and state() reach it through the harness.
class LayoutCommandsTest : public ::testing::Test {
 protected:
  LayoutCommandsTest() { harness_.start(); }
  AppModel& model() { return *harness_.model; }
  // A reference into the live model state, so each read after a command or a settle sees the
  // newest values rather than a copy taken earlier.
  const AppModelState& state() { return harness_.model->state(); }
  ModelHarness harness_;
};

// Saving runs in the background. The busy flags are set as soon as the command is called, and they
// are cleared only once settle() has run the work and handed the result back.
TEST_F(LayoutCommandsTest, SaveStoresTheLayoutAndRecordsItAsApplied) {
  // The busy label quotes the name exactly as typed, with its spaces. The notice, the stored
  // profile and the applied name use the trimmed "Work".
  model().setProfileName("  Work ");
  model().saveCurrentLayout();
  EXPECT_TRUE(state().isBusy);
  EXPECT_TRUE(state().isSavingLayout);
  EXPECT_EQ(state().busyLabel, "Saving “  Work ”…");
  // Runs the queued background work and its hand-back. Until then the state is still the busy one.
  harness_.settle();

  EXPECT_FALSE(state().isBusy);
  EXPECT_FALSE(state().isSavingLayout);
  EXPECT_EQ(state().busyLabel, std::nullopt);
  // The demo desktop's save records 9 windows, as window_count shows below. One full-screen window
  // is left out, and the notice names it.
  EXPECT_EQ(state().notice, testing::success(
        "“Work” was saved.\n1 window was left out: Keynote “Roadmap” is full screen."));
  // A successful save empties the typed name. A refused save keeps it, as the parameterised test
  // below checks.
  EXPECT_EQ(state().profileName, "");
  ASSERT_EQ(state().profiles.size(), 1u);
  EXPECT_EQ(state().profiles[0].name, "Work");
  EXPECT_EQ(state().appliedProfileName, "Work");
  // The tracker records the display set the layout was saved on: both demo displays.
  EXPECT_EQ(harness_.model->appliedProfileTracker().displayUUIDs,
            (std::set<std::string>{testing::kBuiltIn, testing::kStudio}));
  const auto* saved = harness_.telemetry.lastEvent("layout_saved");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->properties.at("window_count"), ProductTelemetryValue(std::int64_t{9}));
}

// One save is started, and then every layout command is tried while it is still running.
TEST_F(LayoutCommandsTest, WhileBusyEveryLayoutCommandDoesNothing) {
  harness_.save("Home");
  const auto home = harness_.profile("Home");
  model().setProfileName("Work");
  model().saveCurrentLayout();
  ASSERT_TRUE(state().isBusy);

  // Setting the typed name is not a layout command and still takes effect while busy, as the
  // "Other" check below shows.
  model().setProfileName("Other");
  model().saveCurrentLayout();
  model().updateProfile(home);
  model().renameProfile(home, "Renamed");
  model().deleteProfile(home);
  model().recoverPreviousVersion(home);
  model().setAutomaticApply(home, true);
  model().applyProfile(home);
  model().undoLastLayout();
  // A pending count of 1 shows that none of the later commands queued work. The empty notice shows
  // that they reported nothing either.
  EXPECT_EQ(harness_.background.pendingCount(), 1);  // only the first save
  EXPECT_EQ(state().notice, std::nullopt);
  EXPECT_EQ(state().profileName, "Other");

  harness_.settle();
  EXPECT_EQ(state().notice, testing::success(
        "“Work” was saved.\n1 window was left out: Keynote “Roadmap” is full screen."));
  // Home from the setup plus Work from the first save make 2.
  EXPECT_EQ(state().profiles.size(), 2u);  // nothing renamed, deleted or added besides Work
}

// One refused save: name labels the test instance, typed is the name entered, message is the
// expected failure text, and code is the telemetry error code.
struct RefusedSaveCase {
  std::string name;
  std::string typed;
  std::string message;
  std::string code;
};
// Makes gtest print a row by its name alone.
void PrintTo(const RefusedSaveCase& row, std::ostream* out) { *out << row.name; }

class RefusedSaveTest : public LayoutCommandsTest,
                        public ::testing::WithParamInterface<RefusedSaveCase> {};

// Each row starts with a stored "Work", so the duplicate row collides with it once its leading
// space is trimmed.
TEST_P(RefusedSaveTest, FailsWithTheReasonAndKeepsTheTypedNameAndTheStoredLayouts) {
  const auto& row = GetParam();
  harness_.save("Work");
  const auto before = state().profiles;
  model().setProfileName(row.typed);
  model().saveCurrentLayout();
  harness_.settle();
  EXPECT_EQ(state().notice, testing::failure(row.message));
  EXPECT_EQ(state().profileName, row.typed);
  // The whole profile list is compared, so a refused save must neither add nor change any layout.
  EXPECT_EQ(state().profiles, before);
  ASSERT_FALSE(harness_.telemetry.errors.empty());
  EXPECT_EQ(harness_.telemetry.errors.back().operation, "save_layout");
  EXPECT_EQ(harness_.telemetry.errors.back().code, row.code);
}

// Rows: " Work" trims to the stored "Work" and is a duplicate. "Work/Home" contains a slash. "   "
// trims to nothing, which gets the same invalid-name text and code. The last lambda names each
// instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSaveTest,
    ::testing::Values(
        RefusedSaveCase{"Duplicate", " Work", "A layout named “Work” already exists.",
                        "profile_already_exists"},
        RefusedSaveCase{"Invalid", "Work/Home",
                        "Use letters, numbers, spaces, hyphens, or underscores in the layout name.",
                        "profile_name_invalid"},
        RefusedSaveCase{"Empty", "   ",
                        "Use letters, numbers, spaces, hyphens, or underscores in the layout name.",
                        "profile_name_invalid"}),
    [](const auto& row) { return row.param.name; });

// A precomposed é and an e followed by a combining acute accent count as the same name. The
// failure notice quotes the spelling that is stored, not the one typed.
TEST_F(LayoutCommandsTest, ADecomposedSpellingOfAStoredNameIsADuplicate) {
  harness_.save("Caf\u00E9");
  const auto before = state().profiles;
  model().setProfileName("Cafe\u0301");
  model().saveCurrentLayout();
  harness_.settle();
  EXPECT_EQ(state().notice, testing::failure("A layout named “Caf\u00E9” already exists."));
  EXPECT_EQ(state().profiles, before);
}

// When desktop order is unstable, save, update, apply and turning on automatic apply are each
// refused with the same warning, and no background work starts.
TEST_F(LayoutCommandsTest, UnstableDesktopOrderRefusesSaveApplyAndAutomaticApply) {
  harness_.save("Work");
  harness_.spaceOrder.status = SpaceOrderSafetyStatus::automaticRearrangementEnabled;
  const auto refusal = testing::warning(
      "Turn off “Automatically rearrange Spaces based on most recent use” in System Settings > "
      "Desktop & Dock, then "
      "try again.");
  const auto work = harness_.profile("Work");
  for (const auto& command : std::vector<std::function<void()>>{
           [&] { model().saveCurrentLayout(); }, [&] { model().updateProfile(work); },
           [&] { model().applyProfile(work); }, [&] { model().setAutomaticApply(work, true); }}) {
    // Clears the previous command's notice, so each expectation can only be met by the command
    // just run.
    model().dismissNotice();
    command();
    EXPECT_EQ(state().notice, refusal);
    EXPECT_FALSE(state().isBusy);
  }
  // The refused automatic apply left the flag off.
  EXPECT_FALSE(harness_.profile("Work").autoRestoreEnabled);
}

// Windows that reach their Desktop but keep another frame count as restored, each with its size
// warning. Under a window manager that tiles (a fake that names itself i3, as the X11 backend
// reads it) that is where the window manager keeps them: the notice says they weren't placed, and
// why, rather than calling the layout applied.
TEST(LayoutCommandsTilingTest, FramesAWindowManagerKeepsAreNotCalledPlacedWhenItTiles) {
  // In the tiling case this sentence follows the count line, so the notice says why no window was
  // placed.
  const std::string limitation =
      "i3 is a tiling window manager: it places tiled windows itself, so Stowmere can place only "
      "floating windows.";
  // One window manager per case: the name given to describeWindowManager, the expected notice kind
  // and the expected start of the message.
  struct Case {
    const char* manager;
    UserNotice::Kind kind;
    std::string message;
  };
  for (const auto& [manager, kind, message] : std::vector<Case>{
           {"i3", UserNotice::Kind::warning,
            "0 windows placed; 9 windows couldn’t be placed.\n" + limitation},
           {"Openbox", UserNotice::Kind::success, "“Work” was applied."},
       }) {
    SCOPED_TRACE(manager);
    // Each case builds its own harness, not the fixture's, so that the window manager can be set
    // before start().
    ModelHarness harness;
    // The lambda keeps its own string copy of the name.
    harness.windowManager = [manager = std::string(manager)] {
      return describeWindowManager(manager);
    };
    harness.start();
    harness.save("Work");
    harness.edit([](World& world) {
      // Shuffling first means the apply has windows to move back.
      userShuffle(world, 7);
      // Moves and sizes are ignored: every window stays where it is, on its Desktop.
      for (auto& window : world.windows) {
        // With moves and sizes ignored, each window reaches its Desktop but keeps its shuffled
        // frame.
        window.position = FrameResponse::ignores;
        window.size = FrameResponse::ignores;
      }
    });
    harness.model->applyProfile(harness.profile("Work"));
    harness.settle();
    const auto& report = harness.model->state().lastRestoreReport;
    ASSERT_TRUE(report);
    // Both cases produce the same report: every window restored with a warning. Only the notice
    // depends on the window manager.
    EXPECT_EQ(report->failed + report->skipped, 0) << "on their Desktops, with size warnings";
    EXPECT_EQ(report->restoredWithWarning, report->restored);
    ASSERT_TRUE(harness.notice());
    EXPECT_EQ(harness.notice()->kind, kind) << harness.message();
    // A prefix check, because the message may continue after the expected text.
    EXPECT_THAT(harness.message(), ::testing::StartsWith(message));
  }
}

// A second harness, separate from the fixture's, is started with a window manager that places
// windows itself. Its description carries the name and no limitation.
TEST_F(LayoutCommandsTest, AWindowManagerThatPlacesWindowsIsNamedWithoutALimitation) {
  ModelHarness harness;
  harness.windowManager = [] { return describeWindowManager("Openbox"); };
  harness.start();
  EXPECT_EQ(harness.model->state().windowManager,
            (WindowManagerDescription{"Openbox", std::nullopt}));
  // state() reads the fixture's own harness, which was given no window manager.
  EXPECT_FALSE(state().windowManager) << "the test desktop has no window manager of its own";
}

TEST_F(LayoutCommandsTest, ApplyPutsEveryWindowBackAndCanBeUndone) {
  harness_.save("Work");
  harness_.edit([](World& world) { userShuffle(world, 7); });
  // A copy of the shuffled desktop. The undo is expected to return every window to these
  // positions.
  World shuffled;
  harness_.edit([&](World& world) { shuffled = world; });

  model().applyProfile(harness_.profile("Work"));
  EXPECT_TRUE(state().isBusy);
  EXPECT_EQ(state().busyLabel, "Applying “Work”…");
  harness_.settle();

  EXPECT_EQ(state().notice, testing::success("“Work” was applied."));
  EXPECT_FALSE(state().isBusy);
  ASSERT_TRUE(state().lastRestoreReport);
  EXPECT_EQ(state().lastRestoreReport->restored, 9);
  EXPECT_EQ(state().lastRestoreReport->skipped + state().lastRestoreReport->failed, 0);
  EXPECT_EQ(state().appliedProfileName, "Work");
  // The overlay ran once, for "Work", and finished with true because every window was placed.
  EXPECT_THAT(harness_.transition.transitions, ElementsAre("Work"));
  EXPECT_THAT(harness_.transition.finished, ElementsAre(true));
  EXPECT_FALSE(harness_.transition.statuses.empty());
  EXPECT_EQ(harness_.transition.statuses.back(), "Moving windows into place…");
  // The apply leaves a snapshot, and undoLastLayout below needs it.
  ASSERT_TRUE(state().undoSnapshot);
  const auto* completed = harness_.telemetry.lastEvent("layout_apply_completed");
  ASSERT_NE(completed, nullptr);
  EXPECT_EQ(completed->properties.at("status"), ProductTelemetryValue(std::string("success")));
  EXPECT_EQ(completed->properties.at("mode"), ProductTelemetryValue(std::string("manual")));

  // The applied name is cleared as soon as the undo starts, before its background work runs.
  model().undoLastLayout();
  EXPECT_EQ(state().busyLabel, "Restoring previous positions…");
  EXPECT_EQ(state().appliedProfileName, std::nullopt);
  harness_.settle();
  EXPECT_EQ(state().notice, testing::success("Your windows are back in their previous positions."));
  EXPECT_EQ(state().undoSnapshot, std::nullopt);
  World after;
  harness_.edit([&](World& world) { after = world; });
  // Each window's Desktop and frame must match the shuffled copy, not the saved layout.
  for (const auto& window : shuffled.windows) {
    const auto* now = after.findWindow(window.id);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->space, window.space) << window.title;
    EXPECT_EQ(now->frame, window.frame) << window.title;
  }
}

TEST_F(LayoutCommandsTest, PartialApplyWarnsWithTheSummaryAndTheSupportCode) {
  harness_.save("Work");
  // Restarting clears the applied name that the save recorded, so the empty applied name checked
  // below comes from this apply.
  harness_.start();  // a new session: nothing is known to be applied
  // The support code is appended to the warning notice as its own line.
  harness_.telemetry.supportCode = "PK-4F2A9C";
  // Inbox was moved away and will not go back: its moves are accepted and never land.
  harness_.edit([](World& world) {
    for (auto& window : world.windows) {
      if (window.title != "Inbox") continue;
      userMoveWindow(world, window.id, UserMove{testing::kStudio, 1, std::nullopt});
      // The model accepts moves of this window, but they never take effect, so it can't be placed.
      window.moveNeverLands = true;
    }
  });
  model().applyProfile(harness_.profile("Work"));
  harness_.settle();

  ASSERT_TRUE(state().lastRestoreReport);
  const auto& report = *state().lastRestoreReport;
  // If the assertion fails, the number of report events is printed.
  ASSERT_EQ(report.skipped + report.failed, 1) << ::testing::PrintToString(report.events.size());
  // 9 windows: 8 placed and 1 not.
  EXPECT_EQ(state().notice, testing::warning("8 windows placed; 1 window couldn’t be placed.\n"
                                             "Support Code: PK-4F2A9C"));
  EXPECT_EQ(state().appliedProfileName, std::nullopt);
  EXPECT_EQ(harness_.telemetry.errors.back().code, "restore_partially_failed");
  // A partial apply finishes its overlay with false.
  EXPECT_THAT(harness_.transition.finished, ElementsAre(false));
}

// The window is closed while its application keeps running. The report counts it as skipped and
// gives the reason in its events.
TEST_F(LayoutCommandsTest, ARunningApplicationsClosedWindowMakesTheApplyPartial) {
  harness_.save("Work");
  harness_.start();  // a new session: nothing is known to be applied
  harness_.edit([](World& world) {
    for (const auto& window : world.windows) {
      if (window.title == "Inbox") {
        userCloseWindow(world, window.id);  // Mail keeps running, without its window
        break;
      }
    }
  });
  model().applyProfile(harness_.profile("Work"));
  harness_.settle();

  ASSERT_TRUE(state().lastRestoreReport);
  EXPECT_EQ(state().lastRestoreReport->skipped, 1);
  EXPECT_THAT(
      state().lastRestoreReport->events,
      ::testing::Contains(::testing::Field(
          &RestoreEvent::message, "Mail couldn’t be placed because its saved window isn’t open.")));
  EXPECT_EQ(state().notice, testing::warning("8 windows placed; 1 window couldn’t be placed."));
  EXPECT_EQ(state().appliedProfileName, std::nullopt);
}

// A dry run is an operation like the others, but it leaves the desktop and everything an apply
// records as they were: no undo, no applied layout, no apply telemetry, no overlay.
TEST_F(LayoutCommandsTest, ADryRunPlansTheApplyAndChangesNothing) {
  harness_.save("Work");
  harness_.start();  // a new session: nothing is known to be applied
  harness_.edit([](World& world) {
    userShuffle(world, 7);
    for (const auto& window : world.windows) {
      if (window.title == "Inbox") {
        userCloseWindow(world, window.id);  // Mail keeps running, without its window
        break;
      }
    }
  });
  World before;
  harness_.edit([&](World& world) { before = world; });
  // Counts taken before the dry run, to show afterwards that it added no telemetry and no overlay.
  const auto telemetryEvents = harness_.telemetry.events.size();
  const auto overlays = harness_.transition.transitions.size();

  model().planApply(harness_.profile("Work"));
  EXPECT_TRUE(state().isBusy);
  EXPECT_EQ(state().busyLabel, "Planning “Work”…");
  // Ignored because the dry run is still running: the pending count stays at 1.
  model().applyProfile(harness_.profile("Work"));  // busy: nothing else starts
  EXPECT_EQ(harness_.background.pendingCount(), 1);
  harness_.settle();

  EXPECT_FALSE(state().isBusy);
  EXPECT_EQ(state().notice,
            testing::warning("Applying “Work” would place 8 windows; 1 window couldn’t be placed. "
                             "Nothing was changed."));
  ASSERT_TRUE(state().lastRestorePlan);
  // The plan holds 9 placements, including the one the notice counts as not placeable.
  EXPECT_EQ(state().lastRestorePlan->placements.size(), 9u);
  EXPECT_EQ(state().lastRestoreReport, std::nullopt);
  EXPECT_EQ(state().undoSnapshot, std::nullopt);
  EXPECT_EQ(state().appliedProfileName, std::nullopt);
  // No cancellation handle is left, because there was no restore to stop.
  EXPECT_EQ(model().activeRestoreCancellation(), nullptr);
  EXPECT_EQ(harness_.transition.transitions.size(), overlays);
  EXPECT_EQ(harness_.telemetry.events.size(), telemetryEvents);
  World after;
  harness_.edit([&](World& world) { after = world; });
  // The whole desktop is compared, so the dry run must not have moved anything.
  EXPECT_EQ(after, before);
}

TEST_F(LayoutCommandsTest, CancelledApplyTellsTheUser) {
  harness_.save("Work");
  model().applyProfile(harness_.profile("Work"));
  // The overlay and its cancel action appear only once the scheduler runs what is due. Before
  // that, cancelAction is empty, which the assertion guards against.
  harness_.scheduler.runDue();  // the overlay begins, with its cancel action
  ASSERT_TRUE(harness_.transition.cancelAction);
  harness_.transition.cancelAction();
  // Cancelling changes the busy label at once. The stop itself completes during settle().
  EXPECT_EQ(state().busyLabel, "Stopping layout…");
  harness_.settle();

  EXPECT_FALSE(state().isBusy);
  EXPECT_EQ(state().notice, testing::info("The layout was stopped before it finished."));
  EXPECT_NE(harness_.telemetry.lastEvent("layout_apply_cancelled"), nullptr);
  // A cancelled apply leaves nothing to undo.
  EXPECT_EQ(state().undoSnapshot, std::nullopt);
}

TEST_F(LayoutCommandsTest, ApplyOfAFailingReadingIsAFailureWithItsSupportCode) {
  harness_.save("Work");
  harness_.telemetry.supportCode = "PK-000001";
  // Reading the connected displays fails, so the apply fails before any window is placed.
  harness_.edit([](World& world) { world.failNext(WorldOperation::readDisplays, 3); });
  model().applyProfile(harness_.profile("Work"));
  harness_.settle();
  EXPECT_EQ(state().notice,
            testing::failure("Connected displays couldn’t be read.\nSupport Code: PK-000001"));
  const auto& errors = harness_.telemetry.errors;
  // Searched with any_of rather than back(), so the check holds even if other errors are recorded
  // after this one.
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                          [](const auto& e) { return e.operation == "apply_layout"; }));
  EXPECT_EQ(state().lastRestoreReport, std::nullopt);
}

// What the user is told after an undo: everything back, some windows left alone, or nothing moved.
struct UndoOutcomeCase {
  // Names the test instance.
  std::string description;
  // Runs on the desktop between the apply and the undo.
  std::function<void(World&)> changeBeforeUndo;
  UserNotice notice;
  // The value expected as the second overlay finish flag, the one for the undo.
  bool complete;
};
// Makes gtest print a case by its description.
void PrintTo(const UndoOutcomeCase& c, std::ostream* os) { *os << c.description; }

class UndoOutcomeTest : public LayoutCommandsTest,
                        public ::testing::WithParamInterface<UndoOutcomeCase> {};

// The apply adds the first finish flag, true. The undo adds the second, which each case sets.
TEST_P(UndoOutcomeTest, TellsWhatBecameOfTheWindows) {
  harness_.save("Work");
  harness_.edit([](World& world) { userShuffle(world, 7); });
  model().applyProfile(harness_.profile("Work"));
  harness_.settle();
  ASSERT_TRUE(state().undoSnapshot);
  // The case's change is made only after the snapshot has been taken.
  harness_.edit(GetParam().changeBeforeUndo);

  model().undoLastLayout();
  harness_.settle();
  EXPECT_EQ(state().notice, GetParam().notice);
  EXPECT_FALSE(state().isBusy);
  EXPECT_EQ(state().undoSnapshot, std::nullopt);  // an undo is used up, whatever came of it
  EXPECT_THAT(harness_.transition.finished, ElementsAre(true, GetParam().complete));
}

// Moving the studio display down by 100 makes the display layout differ from the snapshot, so the
// undo leaves every window alone. A failed display read gives the reading error as a warning.
INSTANTIATE_TEST_SUITE_P(
    Commands, UndoOutcomeTest,
    ::testing::Values(
        UndoOutcomeCase{"Complete", [](World&) {},
                        testing::success("Your windows are back in their previous positions."),
                        true},
        UndoOutcomeCase{"PartialWhenAWindowWasClosed",
                        [](World& world) {
                          for (const auto& window : world.windows) {
                            if (window.title == "Inbox") {
                              userCloseWindow(world, window.id);
                              break;
                            }
                          }
                        },
                        // The count of windows put back and not, then why.
                        testing::warning("8 windows placed; 1 window couldn’t be placed.\nSome "
                                         "windows could not be returned. Closed or changed "
                                         "windows were left alone."),
                        false},
        UndoOutcomeCase{"FailedWhenTheDisplaysChanged",
                        [](World& world) { world.display(testing::kStudio).frame.y += 100; },
                        testing::warning("The displays or Desktops have changed. Your windows "
                                         "were left as they are. Apply a saved layout instead."),
                        false},
        UndoOutcomeCase{"FailedWhenTheDisplaysCantBeRead",
                        [](World& world) { world.failNext(WorldOperation::readDisplays); },
                        testing::warning("Connected displays couldn’t be read."), false}),
    [](const auto& row) { return row.param.description; });

// Without the accessibility permission, apply, its dry run and undo ask for it and run nothing.
enum class UntrustedCommand { apply, dryRun, undo };
// One instance for each command that needs the accessibility permission.
class UntrustedCommandTest : public LayoutCommandsTest,
                             public ::testing::WithParamInterface<UntrustedCommand> {};

TEST_P(UntrustedCommandTest, AsksForAccessAndRunsNothing) {
  // The undo case needs a snapshot, so it applies the layout first, while access is still granted.
  const bool undo = GetParam() == UntrustedCommand::undo;
  harness_.save("Work");
  if (undo) {
    model().applyProfile(harness_.profile("Work"));
    harness_.settle();
    ASSERT_TRUE(state().undoSnapshot);
  }
  harness_.edit([](World& world) { userShuffle(world, 7); });
  World before;
  harness_.edit([&](World& world) { before = world; });
  // Access is withdrawn only after setup. The overlay record is cleared so that the setup apply
  // doesn't count against the empty-overlay check.
  harness_.accessibility.trusted = false;
  harness_.transition.transitions.clear();

  switch (GetParam()) {
    case UntrustedCommand::apply: model().applyProfile(harness_.profile("Work")); break;
    case UntrustedCommand::dryRun: model().planApply(harness_.profile("Work")); break;
    case UntrustedCommand::undo: model().undoLastLayout(); break;
  }
  // Exactly one prompt, and no work queued: the command stops at the permission check.
  EXPECT_EQ(harness_.accessibility.prompts, 1);
  EXPECT_FALSE(state().isBusy);
  EXPECT_EQ(harness_.background.pendingCount(), 0);
  EXPECT_EQ(state().notice, testing::info("Allow Stowmere in System Settings > Privacy & "
                                          "Security > Accessibility."));
  // Settling afterwards shows that nothing ran later either.
  harness_.settle();
  World after;
  harness_.edit([&](World& world) { after = world; });
  // Only the windows are compared, not the whole desktop.
  EXPECT_EQ(after.windows, before.windows);
  EXPECT_THAT(harness_.transition.transitions, IsEmpty());
  EXPECT_EQ(state().undoSnapshot.has_value(), undo);  // still there for when access is given
}

// Each instance is named after its command. The final empty name is reached only by a value
// outside the three cases.
INSTANTIATE_TEST_SUITE_P(Commands, UntrustedCommandTest,
                         ::testing::Values(UntrustedCommand::apply, UntrustedCommand::dryRun,
                                           UntrustedCommand::undo),
                         [](const auto& row) {
                           switch (row.param) {
                             case UntrustedCommand::apply: return "Apply";
                             case UntrustedCommand::dryRun: return "DryRun";
                             case UntrustedCommand::undo: return "Undo";
                           }
                           return "";
                         });

// Rename runs without settle(), so its notice and applied name can be checked straight away. Work
// was saved last, so it is the applied layout whose name changes.
TEST_F(LayoutCommandsTest, RenameFollowsTheAppliedLayoutAndRefusesACollision) {
  harness_.save("Home");
  harness_.save("Work");
  model().renameProfile(harness_.profile("Work"), " Office ");
  EXPECT_EQ(state().notice, testing::success("The layout was renamed."));
  EXPECT_EQ(state().appliedProfileName, "Office");
  // Looking up "Office" must not throw, which shows the renamed layout exists.
  EXPECT_NO_THROW(harness_.profile("Office"));

  // Renaming onto "Home" is refused, and "Office" stays as it was.
  model().renameProfile(harness_.profile("Office"), "Home");
  EXPECT_EQ(state().notice, testing::failure("A layout named “Home” already exists."));
  EXPECT_EQ(harness_.telemetry.errors.back().operation, "rename_layout");
  EXPECT_NO_THROW(harness_.profile("Office"));
}

TEST_F(LayoutCommandsTest, DeleteForgetsTheAppliedLayout) {
  harness_.save("Work");
  const auto work = harness_.profile("Work");
  model().deleteProfile(work);
  EXPECT_EQ(state().notice, testing::success("“Work” was deleted."));
  EXPECT_EQ(state().appliedProfileName, std::nullopt);
  EXPECT_THAT(state().profiles, IsEmpty());

  // The same profile value, deleted a second time, can no longer be found.
  model().deleteProfile(work);
  EXPECT_EQ(
      state().notice,
      testing::failure("The “Work” layout couldn’t be found. Refresh the list, then try again."));
  EXPECT_EQ(harness_.telemetry.errors.back().operation, "delete_layout");
}

TEST_F(LayoutCommandsTest, UpdateKeepsThePreviousVersionAndRecoveringItChecksItsDisplays) {
  harness_.save("Work");
  model().updateProfile(harness_.profile("Work"));
  harness_.settle();
  EXPECT_EQ(state().notice, testing::success("“Work” was updated."));
  // After an update, "Work" is listed as having a previous version.
  EXPECT_EQ(state().profilesWithPreviousVersion, std::set<std::string>{"Work"});

  model().recoverPreviousVersion(harness_.profile("Work"));
  EXPECT_EQ(state().notice,
            testing::success("The previous version was recovered. Apply it when you’re ready."));

  // Update on one display: the previous version now covers another display set.
  harness_.edit([&](World& world) {
    // With the studio display disconnected, the next update covers only the built-in display.
    userDisconnectDisplay(world, testing::kStudio, harness_.clock.wallTime());
  });
  model().updateProfile(harness_.profile("Work"));
  harness_.settle();
  ASSERT_EQ(harness_.profile("Work").displayUUIDs(), std::set<std::string>{testing::kBuiltIn});
  model().recoverPreviousVersion(harness_.profile("Work"));
  EXPECT_EQ(state().notice, testing::success("The previous version was recovered. Review its "
                                             "displays before turning on automatic apply."));
  EXPECT_EQ(state().appliedProfileName, std::nullopt);
  // The recovered version covers 2 displays, which is not the current set. So the notice asks for
  // a review, and the applied name is cleared.
  EXPECT_EQ(harness_.profile("Work").displayUUIDs().size(), 2u);

  // A newly saved layout has no previous version, so recovering one fails.
  model().deleteProfile(harness_.profile("Work"));
  harness_.save("Fresh");
  model().recoverPreviousVersion(harness_.profile("Fresh"));
  EXPECT_EQ(state().notice->kind, UserNotice::Kind::failure);
}

TEST_F(LayoutCommandsTest, AutomaticApplyIsMarkedOnceAndAsksForACheck) {
  harness_.save("Home");
  harness_.save("Work");
  // Home and Work share one display set. Turning on Work turns Home off, as the check below shows.
  model().setAutomaticApply(harness_.profile("Home"), true);
  model().setAutomaticApply(harness_.profile("Work"), true);
  EXPECT_EQ(
      state().notice,
      testing::success("“Work” will be applied automatically when these displays are connected."));
  EXPECT_TRUE(harness_.profile("Work").autoRestoreEnabled);
  EXPECT_FALSE(
      harness_.profile("Home").autoRestoreEnabled);  // one automatic layout per display set

  model().setAutomaticApply(harness_.profile("Work"), false);
  EXPECT_EQ(state().notice, testing::success("“Work” will no longer be applied automatically."));
  // The event is dereferenced directly, so this line assumes the telemetry recorded it.
  EXPECT_EQ(harness_.telemetry.lastEvent("automatic_apply_changed")->properties.at("enabled"),
            ProductTelemetryValue(false));
}

}  // namespace
}  // namespace stowmere
