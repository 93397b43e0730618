/*
 * Tests DesktopPreparation::prepareDesktops. Given the Desktop count wanted per display UUID and a
 * snapshot of the displays, it creates the missing Desktops, reports each one, returns how many it
 * created, and hands the menu bar back to its display in every case tested. HookedCreator wraps
 * the fake's creator so a test can inject failures or cancel right after a request. prepare()
 * takes the snapshot, clears the recorded calls, and only then applies afterSnapshot, so injected
 * failures hit the phase itself rather than the snapshot.
 */
#include "restore/desktop_preparation.h"

#include "restore_harness.h"

namespace stowmere::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The fake's Desktop creator with something that happens right after each request.
class HookedCreator final : public SpaceCreating {
 public:
  HookedCreator(SpaceCreating& inner, std::function<void()> after)
      : inner_(inner), after_(std::move(after)) {}
  // Forwards first, then runs the hook, so the hook acts on a world in which the request has
  // already been made.
  void createDesktop(const ManagedDisplay& display,
                     const RestoreCancellationToken& cancellation) override {
    inner_.createDesktop(display, cancellation);
    after_();
  }

 private:
  SpaceCreating& inner_;
  std::function<void()> after_;
};

// Two displays: "BBBB" (main, 1 Desktop) and "AAAA" (2 Desktops), the menu bar on "AAAA".
class DesktopPreparationTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  World world;
  std::string main = world.addDisplay({0, 0, 1000, 800}, 1, "BBBB");
  std::string side = world.addDisplay({1000, 0, 800, 600}, 2, "AAAA");
  TrustSwitch accessibility;
  RestoreSettings settings;
  RestoreCancellationToken token;
  std::vector<RestoreEvent> events;
  std::function<void(World&)> afterSnapshot;  // failures that begin once the phase has its displays

  DesktopPreparationTest() { world.menuBarDisplayUUID = side; }

  // Uses the fake's own creator unless the test passes a HookedCreator.
  std::int64_t prepare(FakeWindowSystem& fake, const std::map<std::string, std::int64_t>& counts,
                       SpaceCreating* creator = nullptr) {
    DesktopPreparation preparation(fake.windowSystem(), creator ? *creator : fake.spaceCreator(),
                                   accessibility, clock, settings);
    const auto displays = takeSnapshot(fake.windowSystem()).displays;
    fake.clearCalls();
    if (afterSnapshot) fake.edit(afterSnapshot);
    return preparation.prepareDesktops(counts, displays, token, events);
  }
};

// Counts that are already met, and one for the unknown "GONE", create nothing, so an untrusted
// accessibility switch does no harm. Focus is still returned to Display 2, the menu bar display.
TEST_F(DesktopPreparationTest, EnoughDesktopsCreateNothingButTheFocusIsStillReturned) {
  accessibility.trusted = false;  // only needed when a Desktop must be created
  FakeWindowSystem fake(world, clock);
  EXPECT_EQ(prepare(fake, {{main, 1}, {side, 2}, {"GONE", 5}}), 0);
  EXPECT_THAT(events, IsEmpty());
  EXPECT_TRUE(fake.callsOf(WorldOperation::createDesktop).empty());
  EXPECT_THAT(fake.callsOf(WorldOperation::focusDisplay), ElementsAre("2"));
}

// The side display has 2 Desktops and is asked for 4, so exactly two creation requests are made,
// each one reported.
TEST_F(DesktopPreparationTest, EachMissingDesktopIsRequestedConfirmedAndReported) {
  FakeWindowSystem fake(world, clock);
  EXPECT_EQ(prepare(fake, {{side, 4}}), 2);
  EXPECT_THAT(messages(events), ElementsAre("Desktop 3 was created on Display 2.",
                                            "Desktop 4 was created on Display 2."));
  EXPECT_THAT(fake.callsOf(WorldOperation::createDesktop), ElementsAre(side, side));
  EXPECT_EQ(fake.world().display(side).spaces.size(), 4u);
}

// AAAA is handled before BBBB even though BBBB is Display 1. Focus goes to 2, then 1, and finally
// back to 2.
TEST_F(DesktopPreparationTest, DisplaysAreHandledInUUIDOrderAndFocusedFirst) {
  FakeWindowSystem fake(world, clock);
  EXPECT_EQ(prepare(fake, {{main, 2}, {side, 3}}), 2);
  EXPECT_THAT(fake.callsOf(WorldOperation::createDesktop), ElementsAre("AAAA", "BBBB"));
  // Each display holds the menu bar before its Desktop is asked for; the first one gets it back.
  EXPECT_THAT(fake.callsOf(WorldOperation::focusDisplay), ElementsAre("2", "1", "2"));
}

// The full-screen space is not counted, so main still has one Desktop and Desktop 2 is created.
TEST_F(DesktopPreparationTest, AFullScreenSpaceIsNotADesktop) {
  world.addFullscreenSpace(main);
  FakeWindowSystem fake(world, clock);
  EXPECT_EQ(prepare(fake, {{main, 2}}), 1);
  EXPECT_THAT(messages(events), ElementsAre("Desktop 2 was created on Display 1."));
}

// The Desktop takes 6 s, but the wait ends between 5 s and 5.2 s, so the phase fails after
// focusing Display 1 and still returns focus to Display 2.
TEST_F(DesktopPreparationTest, ADesktopThatAppearsAfterTheTimeoutFailsThePhase) {
  world.desktopCreationDelaySeconds = 6;
  FakeWindowSystem fake(world, clock);
  EXPECT_EQ(failureOf([&] {
              prepare(fake, {{main, 2}});
            }),
            "A new Desktop couldn’t be created on Display 1. Try again.");
  EXPECT_GE(clock.slept(), 5s);
  EXPECT_LT(clock.slept(), 5200ms);
  EXPECT_THAT(fake.callsOf(WorldOperation::focusDisplay), ElementsAre("1", "2"));
}

// The hook makes the next three space readings fail right after the request. The Desktop still
// counts as created once it appears at 4 s.
TEST_F(DesktopPreparationTest, ReadingsThatFailWhileWaitingAreReadAgain) {
  world.desktopCreationDelaySeconds = 4;
  FakeWindowSystem fake(world, clock);
  HookedCreator creator(fake.spaceCreator(), [&] {
    fake.edit([](World& w) { w.failNext(WorldOperation::readSpaces, 3); });
  });
  EXPECT_EQ(prepare(fake, {{main, 2}}, &creator), 1);
}

// Trust is checked before any display is focused, so only the return to "2" appears. A failed
// creation request happens after Display 1 was focused, and a failed space reading ends the phase
// with only the return to "2" recorded.
TEST_F(DesktopPreparationTest, FailuresEndThePhaseAndReturnTheFocus) {
  {
    accessibility.trusted = false;
    FakeWindowSystem fake(world, clock);
    EXPECT_EQ(failureOf([&] {
                prepare(fake, {{main, 2}});
              }),
              "Accessibility permission is required for Stowmere to move windows.");
    EXPECT_THAT(fake.callsOf(WorldOperation::focusDisplay), ElementsAre("2"));
    accessibility.trusted = true;
  }
  {
    FakeWindowSystem fake(world, clock);
    afterSnapshot = [](World& w) { w.failNext(WorldOperation::createDesktop); };
    EXPECT_EQ(failureOf([&] {
                prepare(fake, {{main, 2}});
              }),
              "A new Desktop couldn’t be created. Wait a moment, then try again.");
    EXPECT_THAT(fake.callsOf(WorldOperation::focusDisplay), ElementsAre("1", "2"));
  }
  {
    FakeWindowSystem fake(world, clock);
    afterSnapshot = [](World& w) { w.failNext(WorldOperation::readSpaces); };
    EXPECT_EQ(failureOf([&] {
                prepare(fake, {{main, 2}});
              }),
              "Desktop information couldn’t be read.");
    EXPECT_THAT(fake.callsOf(WorldOperation::focusDisplay), ElementsAre("2"));
  }
}

// Main has 1 Desktop and needs 3, but the hook cancels right after the first request. So there is
// one createDesktop call and no sleep at all.
TEST_F(DesktopPreparationTest, CancellationDuringTheWaitStopsThePhase) {
  world.desktopCreationNeverCompletes = true;
  FakeWindowSystem fake(world, clock);
  HookedCreator creator(fake.spaceCreator(), [&] { token.cancel(); });  // Escape in Mission Control
  EXPECT_EQ(failureOf([&] { prepare(fake, {{main, 3}}, &creator); }), cancelledMessage());
  EXPECT_EQ(clock.slept(), Duration::zero());
  EXPECT_THAT(fake.callsOf(WorldOperation::createDesktop), ElementsAre(main));
}

}  // namespace
}  // namespace stowmere::testing
