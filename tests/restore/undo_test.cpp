/*
 * Tests the engine's undo: a snapshot captured before an apply records where each window was, and
 * undo with that snapshot puts the windows back on their Desktop and frame. Each test builds an
 * EngineHarness from the fixture's world and captures a snapshot, with or without a layout. It
 * usually applies or edits the fake world, then calls undo and checks the returned report and the
 * fake's recorded calls. The snapshot keeps the displays it saw, so undo refuses outright when
 * they have changed.
 */
#include "restore_harness.h"

namespace stowmere::testing {
namespace {

using ::testing::IsEmpty;

// One display with two Desktops; Notes and Mail on Desktop 1, and a window of Stowmere itself.
class UndoTest : public ::testing::Test {
 protected:
  // Tests that change a window before the harness exists edit this world directly; changes after
  // that go through harness.fake.edit.
  World world;
  std::string display = world.addDisplay({0, 0, 1000, 800}, 2, "AAAA");
  // Window ids filled in by the constructor; own is Stowmere's own window, which a snapshot must
  // leave out.
  std::int64_t notes = 0, mail = 0, own = 0;

  UndoTest() {
    const auto notesPid = world.addApplication("Notes", "com.apple.Notes").pid;
    const auto mailPid = world.addApplication("Mail", "com.apple.mail").pid;
    notes = world.addWindow(notesPid, "Ideas", world.desktop(display, 1), {10, 20, 300, 200}).id;
    mail = world.addWindow(mailPid, "Inbox", world.desktop(display, 1), {50, 60, 400, 300}).id;
    auto& stowmere = world.addApplication("Stowmere", "com.stowmere.app");
    // The application's process becomes kOwnProcess so that its Settings window counts as
    // Stowmere's own and is excluded from every snapshot.
    stowmere.pid = kOwnProcess;
    own = world.addWindow(kOwnProcess, "Settings", world.desktop(display, 1), {0, 0, 200, 200}).id;
  }

  StowmereProfile layout() {
    return profileOf(
        {placement("Notes", "com.apple.Notes", "Ideas", display, 2, {0.5, 0.5, 0.4, 0.4}),
         placement("Mail", "com.apple.mail", "Inbox", display, 2, {0.1, 0.5, 0.4, 0.4})});
  }
  // Uses a fresh, uncancelled token, so only the snapshot decides what moves.
  RestoreReport undo(EngineHarness& harness, const RestoreUndoSnapshot& snapshot) {
    RestoreCancellationToken token;
    return harness.engine.undo(snapshot.displays, snapshot.entries, token);
  }
};

TEST_F(UndoTest, PutsTheWindowsBackWhereTheyWereBeforeTheApply) {
  EngineHarness harness(world);
  // Captured before the apply, so it holds the Desktop 1 places and frames.
  const auto snapshot = harness.engine.captureUndoSnapshot(layout());
  ASSERT_EQ(snapshot.entries.size(), 2u);  // Stowmere's own window never enters
  harness.apply(layout());
  // Confirms that the apply really moved Notes; otherwise the undo checks below would pass without
  // undo doing anything.
  EXPECT_EQ(harness.fake.world().window(notes).space, world.desktop(display, 2));

  const auto report = undo(harness, snapshot);
  // Both snapshot entries fall in the first count, and every other count stays zero.
  EXPECT_EQ(report, (RestoreReport{2, 0, 0, 0, {}}));
  const auto after = harness.fake.world();
  EXPECT_EQ(after.window(notes).space, world.desktop(display, 1));
  EXPECT_EQ(after.window(notes).frame, (WindowFrame{10, 20, 300, 200}));
  EXPECT_EQ(after.window(mail).frame, (WindowFrame{50, 60, 400, 300}));
}

// A window system gives a window that names no process a negative stand-in unique to its
// program (X11's Xt programs): such a window is put back like any other. A window with no process
// at all (0) can't be told from a stranger that took its number, and stays out.
TEST_F(UndoTest, AWindowWithAStandInProcessIsPutBackAndOneWithNoneIsLeftOut) {
  auto& calculator = world.addApplication("XCalc", "XCalc");
  // A negative process number: the window must still be recorded and put back.
  calculator.pid = -4242;
  const auto calc =
      world.addWindow(-4242, "Calculator", world.desktop(display, 1), {600, 100, 200, 300}).id;
  auto& nameless = world.addApplication("Nameless", "Nameless");
  // Process 0: the snapshot must leave this window out.
  nameless.pid = 0;
  const auto unknown =
      world.addWindow(0, "Nobody", world.desktop(display, 1), {700, 500, 200, 200}).id;
  // The profile also moves the calculator, so undo has three windows to put back.
  auto profile = layout();
  profile.placements.push_back(
      placement("XCalc", "XCalc", "Calculator", display, 2, {0.1, 0.1, 0.2, 0.3}));
  EngineHarness harness(world);
  // Captured without a layout, so every qualifying window is recorded, not only the ones a profile
  // names.
  const auto snapshot = harness.engine.captureUndoSnapshot(std::nullopt);
  std::vector<std::int64_t> kept;
  for (const auto& entry : snapshot.entries) kept.push_back(entry.window.id);
  EXPECT_THAT(kept, ::testing::UnorderedElementsAre(notes, mail, calc));
  EXPECT_THAT(kept, ::testing::Not(::testing::Contains(unknown)));

  harness.apply(profile);
  EXPECT_EQ(harness.fake.world().window(calc).space, world.desktop(display, 2));
  // Three restored: Notes, Mail and the calculator. The process-0 window was never in the
  // snapshot.
  EXPECT_EQ(undo(harness, snapshot), (RestoreReport{3, 0, 0, 0, {}}));
  EXPECT_EQ(harness.fake.world().window(calc).space, world.desktop(display, 1));
  EXPECT_EQ(harness.fake.world().window(calc).frame, (WindowFrame{600, 100, 200, 300}));
}

TEST_F(UndoTest, WithoutALayoutEveryOtherWindowIsKept) {
  EngineHarness harness(world);
  // With no layout, both application windows are kept and Stowmere's own is still left out.
  const auto snapshot = harness.engine.captureUndoSnapshot(std::nullopt);
  ASSERT_EQ(snapshot.entries.size(), 2u);
  // Each entry keeps the display uuid and space id it was on, which undo compares later.
  EXPECT_EQ(snapshot.entries[0].displayUUID, display);
  EXPECT_EQ(snapshot.entries[0].spaceID, world.desktop(display, 1));
}

TEST_F(UndoTest, ALayoutOnDisconnectedDisplaysHasNothingToUndo) {
  EngineHarness harness(world);
  const auto snapshot = harness.engine.captureUndoSnapshot(
      profileOf({placement("Notes", "com.apple.Notes", "Ideas", "GONE", 1)}));
  EXPECT_THAT(snapshot.entries, IsEmpty());
  // Cleared so that the check below counts only what undo does.
  harness.fake.clearCalls();
  // An empty snapshot gives an all-zero report rather than a failure.
  EXPECT_EQ(undo(harness, snapshot), RestoreReport{});
  EXPECT_TRUE(harness.fake.callsOf(WorldOperation::moveWindowToSpace).empty());
}

TEST_F(UndoTest, ChangedDisplaysOrDesktopsRefuseTheUndoAndMoveNothing) {
  // Each change alters the arrangement differently: a display moved, a display added, a Desktop
  // removed.
  const std::vector<std::function<void(World&)>> changes = {
      [&](World& w) { w.display(display).frame.x = -1000; },  // display moved in the arrangement
      [&](World& w) {
        w.addDisplay({1000, 0, 800, 600}, 1, "BBBB");
      },
      [&](World& w) { userRemoveDesktop(w, display, 1); },
  };
  for (const auto& change : changes) {
    // A fresh harness for each change, so each case starts from the unchanged world.
    EngineHarness harness(world);
    const auto snapshot = harness.engine.captureUndoSnapshot(layout());
    harness.apply(layout());
    // The change comes after the apply, between capture and undo.
    harness.fake.edit(change);
    harness.fake.clearCalls();
    // The whole undo is refused with this message before any window moves, although the windows
    // themselves still exist.
    EXPECT_EQ(failureOf([&] { undo(harness, snapshot); }),
              "The displays or Desktops have changed. Your windows were left as they are. Apply a "
              "saved layout "
              "instead.");
    EXPECT_TRUE(harness.fake.callsOf(WorldOperation::moveWindowToSpace).empty());
    EXPECT_TRUE(harness.fake.callsOf(WorldOperation::setWindowFrame).empty());
  }
}

TEST_F(UndoTest, ClosedOrRelaunchedWindowsAreSkipped) {
  EngineHarness harness(world);
  const auto snapshot = harness.engine.captureUndoSnapshot(layout());
  // Mail disappears. Notes keeps its window id but now belongs to process 999, so its entry no
  // longer matches.
  harness.fake.edit([&](World& w) {
    userCloseWindow(w, mail);
    w.application("com.apple.Notes").pid = 999;  // relaunched: the same number, another process
    w.window(notes).pid = 999;
  });
  // Both entries land in the second count, the skipped windows; nothing counts as failed.
  EXPECT_EQ(undo(harness, snapshot), (RestoreReport{0, 2, 0, 0, {}}));
}

TEST_F(UndoTest, ARefusedSizeCountsAsFailed) {
  // Set before the harness is built, so the fake Notes window refuses frame changes.
  world.window(notes).size = FrameResponse::refuses;
  EngineHarness harness(world);
  const auto snapshot = harness.engine.captureUndoSnapshot(layout());
  // Moves Notes away, so undo has to set a frame that the window then refuses.
  harness.fake.edit([&](World& w) { w.window(notes).frame.x = 500; });
  // Mail was never moved and counts as restored; Notes lands in the third count, the failed
  // windows.
  EXPECT_EQ(undo(harness, snapshot), (RestoreReport{1, 0, 1, 0, {}}));
}

TEST_F(UndoTest, AWindowWhoseAccessibilityElementIsLostCountsAsFailedAndTheOthersGoBack) {
  EngineHarness harness(world);
  const auto snapshot = harness.engine.captureUndoSnapshot(layout());
  harness.apply(layout());
  // Mail is unreachable after the apply, yet Notes is still put back in full.
  harness.fake.edit([&](World& w) { w.window(mail).accessibilityElementLost = true; });
  const auto report = undo(harness, snapshot);
  EXPECT_EQ(report, (RestoreReport{1, 0, 1, 0, {}}));
  const auto after = harness.fake.world();
  EXPECT_EQ(after.window(notes).space, world.desktop(display, 1));
  EXPECT_EQ(after.window(notes).frame, (WindowFrame{10, 20, 300, 200}));
}

TEST_F(UndoTest, ACancelledUndoMovesNothing) {
  EngineHarness harness(world);
  const auto snapshot = harness.engine.captureUndoSnapshot(layout());
  RestoreCancellationToken token;
  token.cancel();
  harness.fake.clearCalls();
  EXPECT_EQ(failureOf([&] { harness.engine.undo(snapshot.displays, snapshot.entries, token); }),
            cancelledMessage());
  // Not even a read is made: the cancelled token stops undo before the window system is touched.
  EXPECT_TRUE(harness.fake.calls().empty());
}

}  // namespace
}  // namespace stowmere::testing
