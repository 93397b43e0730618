/*
 * Tests RestoreEngine end to end through EngineHarness: its Desktops, applications and windows
 * phases, with the report counts, the order of events and the progress reports. engineWorld and
 * engineProfile give a shared layout that needs one new Desktop, one launched application and two
 * placements. Other tests inject failures into the fake world, or use HookedWindowSystem to cancel
 * at a chosen call, and check that the apply ends with a failure instead of a report.
 */
#include "restore_harness.h"

namespace stowmere::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Phase = RestoreProgress::Phase;

// Two displays; the layout needs a third Desktop on the main one, opens Pages, and places Notes.
World engineWorld() {
  // AAAA, Display 1, has only 2 Desktops while the profile asks for Desktop 3. Pages is not
  // running and shows Report 1 s after it is opened.
  World world;
  const auto main = world.addDisplay({0, 0, 1000, 800}, 2, "AAAA");
  world.addDisplay({1000, 0, 800, 600}, 1, "BBBB");
  const auto notes = world.addApplication("Notes", "com.apple.Notes").pid;
  world.addWindow(notes, "Ideas", world.desktop(main, 1), {0, 0, 300, 300});
  auto& pages = world.addApplication("Pages", "com.apple.Pages", false);
  WindowTemplate report;
  report.title = "Report";
  pages.launchWindows = {report};
  pages.windowsDelaySeconds = 1;
  return world;
}

// Frames are fractions of the display. Notes at {0.5, 0.5, 0.25, 0.25} on 1000×800 becomes
// 500,400,250,200, and Pages at {0, 0, 0.5, 0.5} on BBBB (x 1000, 800×600) becomes 1000,0,400,300.
StowmereProfile engineProfile() {
  return profileOf(
      {placement("Notes", "com.apple.Notes", "Ideas", "AAAA", 3, {0.5, 0.5, 0.25, 0.25}),
       placement("Pages", "com.apple.Pages", "Report", "BBBB", 1, {0, 0, 0.5, 0.5})});
}

TEST(RestoreEngineTest, AppliesALayoutThroughAllThreePhases) {
  EngineHarness harness(engineWorld());
  const auto report = harness.apply(engineProfile());
  EXPECT_EQ(report.restored, 2);
  EXPECT_EQ(report.createdSpaces, 1);
  EXPECT_THAT(messages(report.events),
              ElementsAre("Desktop 3 was created on Display 1.", "Opening Pages…",
                          "Notes → Display 1, Desktop 3", "Pages → Display 2, Desktop 1"));
  const auto world = harness.fake.world();
  EXPECT_EQ(world.windows.at(0).space, world.desktop("AAAA", 3));
  EXPECT_EQ(world.windows.at(0).frame, (WindowFrame{500, 400, 250, 200}));
  EXPECT_EQ(world.windows.at(1).frame, (WindowFrame{1000, 0, 400, 300}));

  // Phases in order; the first and last reports of each.
  ASSERT_GE(harness.progress.size(), 6u);
  EXPECT_EQ(harness.progress[0], (RestoreProgress{Phase::spaces, "Checking Desktops…", 0, 2}));
  EXPECT_EQ(harness.progress[1], (RestoreProgress{Phase::spaces, "Desktops are ready.", 2, 2}));
  EXPECT_EQ(harness.progress[2], (RestoreProgress{Phase::applications, "Preparing apps…", 0, 2}));
  EXPECT_EQ(harness.progress.back(),
            (RestoreProgress{Phase::windows, "Window placement is complete.", 2, 2}));
  // Sorting by phase alone checks that no progress report goes back to an earlier phase.
  EXPECT_TRUE(std::is_sorted(harness.progress.begin(), harness.progress.end(),
                             [](const auto& a, const auto& b) { return a.phase < b.phase; }));
}

// An empty profile yields a default report, yet the final placement progress is still sent,
// counting 0 of 0.
TEST(RestoreEngineTest, AnEmptyLayoutStillReportsTheEndOfPlacement) {
  EngineHarness harness(engineWorld());
  const auto report = harness.apply(profileOf({}));
  EXPECT_EQ(report, RestoreReport{});
  EXPECT_EQ(harness.progress.back(),
            (RestoreProgress{Phase::windows, "Window placement is complete.", 0, 0}));
}

// A failed display reading ends the apply with a failure message instead of a report.
TEST(RestoreEngineTest, AReadingFailureEndsTheApply) {
  EngineHarness harness(engineWorld());
  harness.fake.edit([](World& w) { w.failNext(WorldOperation::readDisplays); });
  EXPECT_EQ(failureOf([&] { harness.apply(engineProfile()); }),
            "Connected displays couldn’t be read.");
}

// The bundle identifier lookup fails once, yet Notes is still found and moved to Desktop 2 with
// under 1 s slept, so it was not treated as missing and waited for.
TEST(RestoreEngineTest, AnApplicationIsIdentifiedAgainAfterAFailedAnswer) {
  World world;
  const auto main = world.addDisplay({0, 0, 1000, 800}, 2, "AAAA");
  const auto notes = world.addApplication("Notes", "com.apple.Notes").pid;
  const auto ideas = world.addWindow(notes, "Ideas", world.desktop(main, 1), {0, 0, 300, 300}).id;
  world.failNext(WorldOperation::bundleIdentifierForProcess);  // the system doesn't answer once
  EngineHarness harness(world);
  const auto report =
      harness.apply(profileOf({placement("Notes", "com.apple.Notes", "Ideas", main, 2)}));
  EXPECT_EQ(report.restored, 1);
  EXPECT_EQ(report.skipped + report.failed, 0);
  EXPECT_THAT(messages(report.events), ElementsAre("Notes → Display 1, Desktop 2"));
  EXPECT_EQ(harness.fake.world().window(ideas).space, world.desktop(main, 2));
  EXPECT_LT(harness.clock.slept(), 1s) << "waited for an application that was there";
}

// One window of two that can't be placed ends as one failed placement, and the other is placed:
// one whose accessibility element is gone can't have its frame read, checked or set; one that
// reaches its Desktop but not its frame (a tiling window manager sizes it itself, or it refuses
// the size) did not land either, and is never counted as placed (as undo counts it).
TEST(RestoreEngineTest, AWindowThatCantBePlacedFailsAloneInTheReport) {
  // fault labels the SCOPED_TRACE, apply damages the Mail window, and message is the failure event
  // that is expected first.
  struct Case {
    const char* fault;
    std::function<void(WorldWindow&)> apply;
    std::string message;
  };
  for (const auto& [fault, apply, message] : std::vector<Case>{
           {"accessibility element lost", [](WorldWindow& w) { w.accessibilityElementLost = true; },
            "The placement of Mail couldn’t be verified: The window is no longer open, so it "
            "couldn’t be placed."},
           {"size ignored", [](WorldWindow& w) { w.size = FrameResponse::ignores; },
            "Mail was moved to its Desktop, but its window size couldn’t be fully restored."},
       }) {
    SCOPED_TRACE(fault);
    World world;
    const auto main = world.addDisplay({0, 0, 1000, 800}, 2, "AAAA");
    const auto notes = world.addApplication("Notes", "com.apple.Notes").pid;
    const auto mail = world.addApplication("Mail", "com.apple.mail").pid;
    const auto ideas = world.addWindow(notes, "Ideas", world.desktop(main, 1), {0, 0, 300, 300}).id;
    apply(world.addWindow(mail, "Inbox", world.desktop(main, 1), {0, 0, 300, 300}));
    EngineHarness harness(world);
    const auto report = harness.apply(
        profileOf({placement("Mail", "com.apple.mail", "Inbox", main, 2, {0, 0, 0.5, 0.5}),
                   placement("Notes", "com.apple.Notes", "Ideas", main, 2, {0.5, 0, 0.5, 0.5})}));
    EXPECT_EQ(report.restored, 1);
    EXPECT_EQ(report.failed, 1);
    EXPECT_EQ(report.skipped, 0);
    EXPECT_THAT(messages(report.events), ElementsAre(message, "Notes → Display 1, Desktop 2"));
    EXPECT_THAT(kinds(report.events),
                ElementsAre(RestoreEvent::Kind::failure, RestoreEvent::Kind::success));
    // Notes at {0.5, 0, 0.5, 0.5} on 1000×800 gives 500,0,500,400, which shows the failed Mail
    // placement did not stop this one.
    EXPECT_EQ(harness.fake.world().window(ideas).frame, (WindowFrame{500, 0, 500, 400}));
  }
}

struct CancelCase {
  std::string description;
  WorldOperation trigger;  // the user cancels just before the n-th call of this operation
  int call = 1;
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.description; }

class CancellationTest : public ::testing::TestWithParam<CancelCase> {};

TEST_P(CancellationTest, EndsWithRestoreCancelledAndNoReport) {
  VirtualClock clock;
  FakeWindowSystem fake(engineWorld(), clock);
  TrustSwitch accessibility;
  RestoreCancellationToken token;
  int seen = 0;
  // Counts calls of the trigger operation and cancels the token on the call-th one.
  HookedWindowSystem windowSystem(fake.windowSystem(), [&](WorldOperation operation) {
    if (operation == GetParam().trigger && ++seen == GetParam().call) token.cancel();
  });
  RestoreEngine engine({windowSystem, fake.spaceCreator(), fake.applicationIdentifier(),
                        fake.launcher(), fake.finderDocuments(), accessibility, clock},
                       kOwnProcess);
  std::vector<RestoreProgress> progress;
  EXPECT_EQ(failureOf([&] {
              engine.apply(engineProfile(), token, [&](const auto& p) { progress.push_back(p); });
            }),
            cancelledMessage());
  EXPECT_TRUE(token.isCancelled());
  // The last progress report must not be the completion message, so the apply stopped before the
  // end of placement.
  EXPECT_NE(progress.back().message, "Window placement is complete.");
  // Whatever phase it was in, the menu bar went back where it was whenever Desktops were touched.
  if (GetParam().trigger == WorldOperation::focusDisplay) {
    EXPECT_EQ(fake.callsOf(WorldOperation::focusDisplay).back(), "1");
  }
}

// The triggers span every phase: the first display reading, the first focus change, the third
// space reading, the fourth display reading, the second window reading, the first move to a space,
// the first frame set and the first frame reading.
INSTANTIATE_TEST_SUITE_P(
    Engine, CancellationTest,
    ::testing::Values(CancelCase{"AtTheStart", WorldOperation::readDisplays, 1},
                      CancelCase{"WhileCreatingADesktop", WorldOperation::focusDisplay, 1},
                      CancelCase{"WhileWaitingForADesktop", WorldOperation::readSpaces, 3},
                      CancelCase{"AfterTheDesktops", WorldOperation::readDisplays, 4},
                      CancelCase{"WhileWaitingForApplications", WorldOperation::readWindows, 2},
                      CancelCase{"WhilePlanning", WorldOperation::moveWindowToSpace, 1},
                      CancelCase{"WhilePlacing", WorldOperation::setWindowFrame, 1},
                      CancelCase{"WhileVerifying", WorldOperation::readWindowFrame, 1}),
    [](const auto& row) { return row.param.description; });

}  // namespace
}  // namespace stowmere::testing
