/*
 * Tests the placement step of a restore. targetFrame turns a normalized frame into whole points.
 * WindowVerifier::placeWindows polls the pending windows until each is on its target Desktop, sets
 * its frame, verifies it, and returns one WindowVerificationResult per window id.
 * ObservedWindowSystem wraps the fake to time each move and frame request and to change readings
 * mid-run. Further sections check the report lines of an apply, and giveBackWindowStates, which
 * hands saved window states only to windows verified in place.
 */
#include "restore/window_verification.h"

#include <cmath>
#include <limits>

#include "restore_harness.h"

namespace stowmere {

// gtest printer for the result variant, so that a failed expectation shows which alternative was
// held and its warning, space index or message.
void PrintTo(const WindowVerificationResult& result, std::ostream* os) {
  if (const auto* verified = std::get_if<WindowVerificationResult::Verified>(&result.value)) {
    *os << "verified"
        << (verified->frameWarning ? " with warning: " + verified->frameWarning->message : "");
  } else if (const auto* space =
                 std::get_if<WindowVerificationResult::UnexpectedSpace>(&result.value)) {
    *os << "unexpectedSpace(" << space->spaceIndex << ")";
  } else {
    *os << "failed: " << std::get<WindowVerificationResult::Failed>(result.value).message;
  }
}

namespace testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using Result = WindowVerificationResult;

// ---- Target frames ----

struct FrameCase {
  std::string description;
  NormalizedFrame normalized;
  WindowFrame display;
  // nullopt means targetFrame must reject the case.
  std::optional<TargetFrame> expected;
};
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.description; }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::vector<FrameCase> frameCases() {
  return {
      {"HalfRoundsAwayFromZeroUpwards",
       {0.5, 0, 0.5, 0.5},
       {0, 0, 1001, 800},
       TargetFrame{501, 0, 501, 400}},
      {"HalfRoundsAwayFromZeroDownwards",
       {-0.0005, 0, 1, 1},
       {0, 0, 1000, 800},
       TargetFrame{-1, 0, 1000, 800}},
      {"OffsetByTheDisplayOrigin",
       {0.25, 0.5, 0.5, 0.25},
       {-1000, -400, 1000, 800},
       TargetFrame{-750, 0, 500, 200}},
      {"NotANumberIsRejected", {kNaN, 0, 1, 1}, {0, 0, 1000, 800}, std::nullopt},
      {"InfiniteDisplayIsRejected", {0.5, 0, 1, 1}, {0, 0, kInfinity, 800}, std::nullopt},
      {"BeyondSixtyFourBitsIsRejected", {1e300, 0, 1, 1}, {0, 0, 1000, 800}, std::nullopt},
      {"ExactlyTwoToTheSixtyThreeIsRejected",
       {0, 0, 9223372036854775808.0, 1},
       {0, 0, 1, 800},
       std::nullopt},
      {"MostNegativeIntegerFits",
       {-9223372036854775808.0, 0, 1, 1},
       {0, 0, 1, 800},
       TargetFrame{std::numeric_limits<std::int64_t>::min(), 0, 1, 800}},
  };
}

class TargetFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(TargetFrameTest, RoundsToWholePointsOrRejects) {
  // Only the normalized frame and the display frame are filled in; the cases need nothing else.
  PendingWindowRestore pending;
  pending.normalizedFrame = GetParam().normalized;
  pending.display.frame = GetParam().display;
  EXPECT_EQ(targetFrame(pending), GetParam().expected);
}

// The name generator makes each description a test name, so descriptions must stay unique and
// valid as identifiers.
INSTANTIATE_TEST_SUITE_P(Placement, TargetFrameTest, ::testing::ValuesIn(frameCases()),
                         [](const auto& row) { return row.param.description; });

// ---- The placement loop ----

// The fake's window system, with the time of every call noted and a hook that may change what a
// frame reading returns (an application that keeps moving its window).
class ObservedWindowSystem final : public ForwardingWindowSystem {
 public:
  // Times are measured from construction, so every recorded value is an offset from when this
  // observer was made.
  ObservedWindowSystem(WindowSystemControlling& inner, Clock& clock)
      : ForwardingWindowSystem(inner), clock_(clock) {}
  // Receives the real reading and the elapsed time and returns what the verifier sees instead;
  // spaceHook does the same for the on-Desktop check.
  std::function<WindowFrame(WindowFrame, Duration)> frameHook;
  std::function<bool(bool, Duration)> spaceHook;
  // Elapsed time of each move and frame request, used to check the spacing between repeats.
  std::vector<Duration> moveTimes, frameTimes;

  WindowFrame readWindowFrame(std::int64_t n) override {
    const auto frame = ForwardingWindowSystem::readWindowFrame(n);
    return frameHook ? frameHook(frame, elapsed()) : frame;
  }
  bool isWindowOnSpace(std::int64_t n, std::int64_t s) override {
    const bool on = ForwardingWindowSystem::isWindowOnSpace(n, s);
    return spaceHook ? spaceHook(on, elapsed()) : on;
  }
  void moveWindowToSpace(std::int64_t n, std::int64_t s) override {
    moveTimes.push_back(elapsed());
    ForwardingWindowSystem::moveWindowToSpace(n, s);
  }
  void setWindowFrame(std::int64_t n, std::int64_t x, std::int64_t y, std::int64_t w,
                      std::int64_t h) override {
    frameTimes.push_back(elapsed());
    ForwardingWindowSystem::setWindowFrame(n, x, y, w, h);
  }
  // The windows of every reading ahead, and whether one was in force at each `readWindow`.
  std::vector<std::vector<std::int64_t>> readsAhead;
  // Holds one entry for each readWindow call. An entry is true when the latest readAhead named at
  // least one window, so an empty last list counts as no reading in force.
  std::vector<bool> readWindowAhead;
  void readAhead(const std::vector<std::int64_t>& windows) override {
    readsAhead.push_back(windows);
    ForwardingWindowSystem::readAhead(windows);
  }
  ManagedWindow readWindow(std::int64_t n) override {
    readWindowAhead.push_back(!readsAhead.empty() && !readsAhead.back().empty());
    return ForwardingWindowSystem::readWindow(n);
  }

 private:
  Duration elapsed() const { return clock_.now() - start_; }
  Clock& clock_;
  // Initialized after clock_ only because it is declared after it; swapping the two declarations
  // would read an unbound reference.
  MonotonicTime start_ = clock_.now();
};

// One display with two Desktops and one Notes window on Desktop 1, to be placed on Desktop 2.
class PlaceWindowsTest : public ::testing::Test {
 protected:
  // Shared by every fake and verifier in a test; slept() totals the time the code under test
  // slept.
  VirtualClock clock;
  World world;
  std::string display = world.addDisplay({0, 0, 1000, 800}, 2, "AAAA");
  std::int64_t window = 0;
  RestoreSettings settings;
  // Shared with the verifier; some tests cancel it to stop placement.
  RestoreCancellationToken token;

  PlaceWindowsTest() {
    auto& notes = world.addApplication("Notes", "com.apple.Notes");
    window = world.addWindow(notes.pid, "Ideas", world.desktop(display, 1), {5, 5, 300, 300}).id;
  }

  // Builds the request that planning would make: the Notes window onto Desktop 2 (spaces.at(1)) of
  // the first display. The default frame on the 1000×800 display is x 100, y 80, size 500×400.
  // launched marks an application started by the restore, which must hold its frame longer before
  // it counts.
  PendingWindowRestore pending(bool launched = false,
                               NormalizedFrame frame = {0.1, 0.1, 0.5, 0.5}) {
    // A separate reader takes the snapshot, so its calls never appear in the fake that a test
    // inspects.
    FakeWindowSystem reader(world, clock);
    const auto snapshot = takeSnapshot(reader.windowSystem());
    PendingWindowRestore p;
    p.windowID = window;
    p.appName = "Notes";
    p.displayIndex = 1;
    p.spaceOrdinal = 2;
    p.targetSpace = snapshot.spaces.at(1);
    p.normalizedFrame = frame;
    p.display = snapshot.displays.at(0);
    p.applicationWasLaunched = launched;
    return p;
  }

  // Runs one window through the verifier. Without a fake it creates its own in `own`, and without
  // an observer it wraps one locally. Tests pass their own fake or observer to inspect calls or
  // times afterwards.
  Result placeOne(const PendingWindowRestore& p, ObservedWindowSystem* observed = nullptr,
                  FakeWindowSystem* fake = nullptr) {
    std::optional<FakeWindowSystem> own;
    if (fake == nullptr) fake = &own.emplace(world, clock);
    ObservedWindowSystem local(fake->windowSystem(), clock);
    auto& ws = observed ? *observed : local;
    // This request is the 1 in the move counts below; placeWindows' own repeats follow it.
    ws.moveWindowToSpace(p.windowID, p.targetSpace.id);  // planning's first request
    WindowVerifier verifier(ws, clock, settings);
    const auto results = verifier.placeWindows({p}, token, settings.windowPlacementTimeout);
    EXPECT_EQ(results.size(), 1u);
    // One window in gives one result out, so begin() is that window's entry.
    return results.begin()->second;
  }

  // Only a verified result can carry a warning; every other alternative reads as no warning.
  bool hasWarning(const Result& r) {
    const auto* verified = std::get_if<Result::Verified>(&r.value);
    return verified != nullptr && verified->frameWarning.has_value();
  }
};

TEST_F(PlaceWindowsTest, AnEmptyListReturnsAtOnceWithoutSleeping) {
  FakeWindowSystem fake(world, clock);
  WindowVerifier verifier(fake.windowSystem(), clock, settings);
  // 3 is the deadline argument. With nothing pending, no poll sleep happens and no call is made.
  EXPECT_TRUE(verifier.placeWindows({}, token, 3).empty());
  EXPECT_EQ(clock.slept(), Duration::zero());
  EXPECT_TRUE(fake.calls().empty());
}

TEST_F(PlaceWindowsTest, AWindowOnItsDesktopGetsItsFrameAndIsVerifiedAtTheNextPass) {
  FakeWindowSystem fake(world, clock);
  const auto result = placeOne(pending(), nullptr, &fake);
  EXPECT_EQ(result, (Result{Result::Verified{}}));
  // The frame in the call is 100, 80, 500, 400, the values worked out in pending().
  EXPECT_THAT(fake.callsOf(WorldOperation::setWindowFrame), ElementsAre("101, 100, 80, 500, 400"));
  EXPECT_EQ(fake.world().window(window).frame, (WindowFrame{100, 80, 500, 400}));
  EXPECT_EQ(clock.slept(), 100ms);  // one poll interval between the two passes
}

TEST_F(PlaceWindowsTest, ASlowMoveIsWaitedForAndRepeatedNoFasterThanTheRetryInterval) {
  // The fake needs a second to show the window on Desktop 2, so the verifier repeats the move
  // while it waits.
  world.window(window).moveDelaySeconds = 1;
  FakeWindowSystem fake(world, clock);
  ObservedWindowSystem observed(fake.windowSystem(), clock);
  EXPECT_EQ(placeOne(pending(), &observed, &fake), (Result{Result::Verified{}}));
  ASSERT_GE(observed.moveTimes.size(), 2u);
  for (std::size_t i = 1; i < observed.moveTimes.size(); ++i) {
    // Passes run every 100 ms, yet no two move requests come closer than 350 ms.
    EXPECT_GE(observed.moveTimes[i] - observed.moveTimes[i - 1], 350ms);
  }
}

TEST_F(PlaceWindowsTest, AWindowThatNeverMovesEndsOnItsOwnSpace) {
  // Moves are accepted, but the window stays on Desktop 1 past the deadline.
  world.window(window).moveNeverLands = true;
  FakeWindowSystem fake(world, clock);
  ObservedWindowSystem observed(fake.windowSystem(), clock);
  EXPECT_EQ(placeOne(pending(), &observed, &fake), (Result{Result::UnexpectedSpace{1}}));
  // Requested again every 0.35 s until the deadline: at 0.4, 0.8 … 2.8 s (the passes are 0.1 s
  // apart).
  EXPECT_EQ(observed.moveTimes.size(), 1u + 7u);
  EXPECT_TRUE(observed.frameTimes.empty());
}

TEST_F(PlaceWindowsTest, EachPassReadsItsUnresolvedWindowsAheadAndTheFinalLookReadsFresh) {
  auto& notes = world.application("com.apple.Notes");
  const auto stuck =
      world.addWindow(notes.pid, "Draft", world.desktop(display, 1), {5, 5, 300, 300}).id;
  // A second Notes window that never reaches Desktop 2, so it stays unresolved in every pass while
  // the first settles.
  world.window(stuck).moveNeverLands = true;
  FakeWindowSystem fake(world, clock);
  ObservedWindowSystem observed(fake.windowSystem(), clock);
  auto other = pending();
  other.windowID = stuck;
  // Both first moves are requested here, as placeOne does for a single window.
  for (const auto& p : {pending(), other}) observed.moveWindowToSpace(p.windowID, p.targetSpace.id);
  WindowVerifier verifier(observed, clock, settings);
  const auto results = verifier.placeWindows({pending(), other}, token, 3);
  EXPECT_EQ(results.at(window), (Result{Result::Verified{}}));
  EXPECT_EQ(results.at(stuck), (Result{Result::UnexpectedSpace{1}}));
  ASSERT_GE(observed.readsAhead.size(), 4u);
  // Both at first; the settled window is not read again; the reading ends before the final look.
  EXPECT_THAT(observed.readsAhead[0], ::testing::UnorderedElementsAre(window, stuck));
  EXPECT_THAT(observed.readsAhead[2], ElementsAre(stuck));
  EXPECT_TRUE(observed.readsAhead.back().empty());
  // Exactly one readWindow call is made, and no reading ahead is in force when it happens.
  EXPECT_THAT(observed.readWindowAhead, ElementsAre(false));
}

TEST_F(PlaceWindowsTest, ACancelledPlacementEndsItsReadingAhead) {
  FakeWindowSystem fake(world, clock);
  ObservedWindowSystem observed(fake.windowSystem(), clock);
  // Cancels during the first on-Desktop check, so placement throws in the middle of a pass.
  observed.spaceHook = [&](bool on, Duration) {
    token.cancel();
    return on;
  };
  WindowVerifier verifier(observed, clock, settings);
  EXPECT_THROW(verifier.placeWindows({pending()}, token, 3), StowmereError);
  ASSERT_FALSE(observed.readsAhead.empty());
  // Even when the run ends by exception, the last readAhead is empty, which ends the reading
  // ahead.
  EXPECT_TRUE(observed.readsAhead.back().empty());
}

struct RefusalCase {
  std::string description;
  FrameResponse size;
  // A size the fake window settles on instead of the one it is given.
  std::optional<WindowSize> snap;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.description; }

class RefusedFrameTest : public PlaceWindowsTest,
                         public ::testing::WithParamInterface<RefusalCase> {};

// Each case leaves the window at a size other than 500×400: refused, ignored, or snapped to
// 640×480. The frame is sent three times, at least 150 ms apart, and the window is then accepted
// on its Desktop with the size warning.
TEST_P(RefusedFrameTest, IsAppliedThreeTimesThenVerifiedWithTheSizeWarning) {
  world.window(window).size = GetParam().size;
  world.window(window).snapSize = GetParam().snap;
  FakeWindowSystem fake(world, clock);
  ObservedWindowSystem observed(fake.windowSystem(), clock);
  const auto result = placeOne(pending(), &observed, &fake);
  ASSERT_TRUE(hasWarning(result));
  EXPECT_EQ(std::get<Result::Verified>(result.value).frameWarning->message,
            "Notes was moved to its Desktop, but its window size couldn’t be fully restored.");
  ASSERT_EQ(observed.frameTimes.size(), 3u);
  EXPECT_GE(observed.frameTimes[1] - observed.frameTimes[0], 150ms);
  EXPECT_GE(observed.frameTimes[2] - observed.frameTimes[1], 150ms);
}

INSTANTIATE_TEST_SUITE_P(
    Placement, RefusedFrameTest,
    ::testing::Values(RefusalCase{"Refused", FrameResponse::refuses, std::nullopt},
                      RefusalCase{"SilentlyIgnored", FrameResponse::ignores, std::nullopt},
                      RefusalCase{"SnapsToItsOwnSize", FrameResponse::accepts,
                                  WindowSize{640, 480}}),
    [](const auto& row) { return row.param.description; });

TEST_F(PlaceWindowsTest, ASnapWithinToleranceIsNoWarning) {
  // 503×397 is 3 points off each way from the target 500×400, which the tolerance still accepts.
  world.window(window).snapSize = WindowSize{503, 397};
  EXPECT_EQ(placeOne(pending()), (Result{Result::Verified{}}));
}

TEST_F(PlaceWindowsTest, ALaunchedWindowMustHoldItsFrameBeforeItCounts) {
  FakeWindowSystem fake(world, clock);
  const auto result = placeOne(pending(true), nullptr, &fake);
  EXPECT_EQ(result, (Result{Result::Verified{}}));
  // A launched window waits longer: at least 750 ms slept, against 100 ms for a window that was
  // already open.
  EXPECT_GE(clock.slept(), 750ms);
}

TEST_F(PlaceWindowsTest, ALaunchedWindowThatKeepsMovingIsNotVerified) {
  FakeWindowSystem fake(world, clock);
  ObservedWindowSystem observed(fake.windowSystem(), clock);
  // On its Desktop for half a second, then elsewhere for half a second, and so on.
  observed.spaceHook = [](bool on, Duration at) { return on && (at / 500ms) % 2 == 0; };
  EXPECT_EQ(placeOne(pending(true), &observed, &fake),
            (Result{Result::Failed{"The window didn’t remain on the target Desktop."}}));
}

TEST_F(PlaceWindowsTest, AWindowThatArrivesOnlyAtTheEndGetsOneFrameInTheFinalPass) {
  // The window arrives at 2.95 s, in the last pass before the deadline; an already-open window
  // still gets its one frame and is verified.
  world.window(window).moveDelaySeconds = 2.95;
  FakeWindowSystem fake(world, clock);
  EXPECT_EQ(placeOne(pending(), nullptr, &fake), (Result{Result::Verified{}}));
  EXPECT_EQ(fake.world().window(window).frame, (WindowFrame{100, 80, 500, 400}));

  world.window(window).moveDelaySeconds = 2.95;
  FakeWindowSystem again(world, clock);
  // A launched window that arrives this late fails instead.
  EXPECT_EQ(
      placeOne(pending(true), nullptr, &again),
      (Result{Result::Failed{"The window left the target Desktop after its size was restored."}}));
}

TEST_F(PlaceWindowsTest, AFrameThatCantBeExpressedIsAFailedApplicationNotACrash) {
  FakeWindowSystem fake(world, clock);
  // A NaN x makes targetFrame reject the frame; the window is still verified, with a warning, and
  // no frame request is sent.
  const auto result = placeOne(pending(false, {kNaN, 0.1, 0.5, 0.5}), nullptr, &fake);
  EXPECT_TRUE(hasWarning(result));
  EXPECT_TRUE(fake.callsOf(WorldOperation::setWindowFrame).empty());
}

TEST_F(PlaceWindowsTest, AWindowClosedMidwayFailsWithTheNotFoundMessage) {
  world.window(window).moveDelaySeconds = 1;
  FakeWindowSystem fake(world, clock);
  // Closed at 0.5 s, before the one-second move lands.
  fake.closeWindowAfter(window, 500ms);
  EXPECT_EQ(placeOne(pending(), nullptr, &fake),
            (Result{Result::Failed{"The window is no longer open, so it couldn’t be placed."}}));
}

TEST_F(PlaceWindowsTest, CancellationEndsTheLoopAtTheNextPass) {
  world.window(window).moveNeverLands = true;
  FakeWindowSystem fake(world, clock);
  ObservedWindowSystem observed(fake.windowSystem(), clock);
  WindowVerifier verifier(observed, clock, settings);
  // Cancelled before placeWindows runs, and placeOne isn't used, so not even a first move is sent.
  token.cancel();
  EXPECT_EQ(failureOf([&] { verifier.placeWindows({pending()}, token, 3); }), cancelledMessage());
  EXPECT_TRUE(fake.calls().empty());
}

// ---- Report lines of an apply ----

TEST(PlacementReportTest, EachOutcomeHasItsLineAndCount) {
  World world;
  const auto display = world.addDisplay({0, 0, 1000, 800}, 2, "AAAA");
  const auto notes = world.addApplication("Notes", "com.apple.Notes").pid;
  const auto mail = world.addApplication("Mail", "com.apple.mail").pid;
  const auto editor = world.addApplication("Editor", "com.example.editor").pid;
  world.addWindow(notes, "Ideas", world.desktop(display, 1), {0, 0, 300, 300});
  // Mail refuses frames, so it is placed with the size warning.
  world.addWindow(mail, "Inbox", world.desktop(display, 1), {0, 0, 300, 300}).size =
      FrameResponse::refuses;
  // Editor never reaches Desktop 2, so it fails.
  world.addWindow(editor, "a.txt", world.desktop(display, 1), {0, 0, 300, 300}).moveNeverLands =
      true;
  EngineHarness harness(world);
  const auto report =
      harness.apply(profileOf({placement("Notes", "com.apple.Notes", "Ideas", display, 2),
                               placement("Mail", "com.apple.mail", "Inbox", display, 2),
                               placement("Editor", "com.example.editor", "a.txt", display, 2)}));
  // Notes and Mail make the 2; Mail also counts in restoredWithWarning.
  EXPECT_EQ(report.restored, 2);
  EXPECT_EQ(report.restoredWithWarning, 1) << "Mail kept another size";
  EXPECT_EQ(report.failed, 1);
  // Mail's warning line comes before its success line.
  EXPECT_THAT(
      messages(report.events),
      ElementsAre("Notes → Display 1, Desktop 2",
                  "Mail was moved to its Desktop, but its window size couldn’t be fully restored.",
                  "Mail → Display 1, Desktop 2",
                  "Editor couldn’t be placed on the correct Desktop."));
  EXPECT_THAT(kinds(report.events),
              ElementsAre(RestoreEvent::Kind::success, RestoreEvent::Kind::warning,
                          RestoreEvent::Kind::success, RestoreEvent::Kind::failure));
}

TEST(PlacementReportTest, AWindowClosedDuringTheApplyIsReportedAsUnverified) {
  World world;
  const auto display = world.addDisplay({0, 0, 1000, 800}, 2, "AAAA");
  auto& notes = world.addApplication("Notes", "com.apple.Notes");
  auto& w = world.addWindow(notes.pid, "Ideas", world.desktop(display, 1), {0, 0, 300, 300});
  w.moveDelaySeconds = 1;
  const auto id = w.id;
  EngineHarness harness(world);
  // Closed before the one-second move lands; the report wraps the verifier's message in a line
  // saying the placement couldn't be verified.
  harness.fake.closeWindowAfter(id, 500ms);
  const auto report =
      harness.apply(profileOf({placement("Notes", "com.apple.Notes", "Ideas", display, 2)}));
  EXPECT_EQ(report.failed, 1);
  EXPECT_THAT(
      messages(report.events),
      ElementsAre(
          "The placement of Notes couldn’t be verified: The window is no longer open, so it "
          "couldn’t be placed."));
}

// ---- Window states after the frame ----

// A window system that keeps window states (or doesn't), notes each it was asked to give, and
// refuses them when told to.
class StatesWindowSystem final : public ForwardingWindowSystem {
 public:
  using ForwardingWindowSystem::ForwardingWindowSystem;
  bool keeps = true;
  bool refuses = false;
  // Each request is recorded before any throw, so a refused request still shows as asked.
  std::vector<std::pair<std::int64_t, WindowStates>> given;
  bool keepsWindowStates() const override { return keeps; }
  void setWindowStates(std::int64_t n, const WindowStates& states) override {
    given.emplace_back(n, states);
    if (refuses)
      throw StowmereError::windowSystemOperationFailed(windowSystemMessages::sizeFailed());
  }
};

struct StatesCase {
  std::string description;
  bool keeps = true;
  bool refuses = false;
  // States saved with the layout; nullopt means none were saved.
  std::optional<WindowStates> saved;
  // The window's result after placement, passed to giveBackWindowStates.
  Result placed;
  bool asked = false;                  // setWindowStates was called
  std::optional<std::string> warning;  // the placed window's warning afterwards
};
void PrintTo(const StatesCase& c, std::ostream* os) { *os << c.description; }

class WindowStatesTest : public PlaceWindowsTest,
                         public ::testing::WithParamInterface<StatesCase> {};

TEST_P(WindowStatesTest, OnlyPlacedWindowsGetTheirSavedStatesAndARefusalIsAWarning) {
  const auto& row = GetParam();
  FakeWindowSystem fake(world, clock);
  StatesWindowSystem states(fake.windowSystem());
  states.keeps = row.keeps;
  states.refuses = row.refuses;
  auto p = pending();
  p.states = row.saved;
  // giveBackWindowStates may rewrite this map: a refusal adds the size warning to a verified
  // result.
  std::map<std::int64_t, Result> results{{p.windowID, row.placed}};
  giveBackWindowStates(states, {p}, results);
  if (row.asked) {
    EXPECT_THAT(states.given, ElementsAre(std::pair{p.windowID, *row.saved}));
  } else {
    EXPECT_TRUE(states.given.empty());
  }
  const auto* verified = std::get_if<Result::Verified>(&results.at(p.windowID).value);
  // The alternative of the result never changes; only a verified result's warning can.
  ASSERT_EQ(verified != nullptr, std::holds_alternative<Result::Verified>(row.placed.value));
  if (verified != nullptr) {
    EXPECT_EQ(
        verified->frameWarning ? std::optional(verified->frameWarning->message) : std::nullopt,
        row.warning);
  }
}

const WindowStates kMaximizedMinimized{true, true, true};
const Result kPlaced{Result::Verified{}};
// Any result other than Verified works here; no states may be given.
const Result kElsewhere{Result::UnexpectedSpace{3}};

// States are given only when the window was verified in place, states were saved, and the window
// system keeps them. A refusal turns into the size warning.
INSTANTIATE_TEST_SUITE_P(
    Placement, WindowStatesTest,
    ::testing::Values(
        StatesCase{"GivenToAPlacedWindow", true, false, kMaximizedMinimized, kPlaced, true,
                   std::nullopt},
        StatesCase{"NotGivenToAWindowOnAnotherDesktop", true, false, kMaximizedMinimized,
                   kElsewhere, false, std::nullopt},
        StatesCase{"NotAskedWithoutSavedStates", true, false, std::nullopt, kPlaced, false,
                   std::nullopt},
        StatesCase{"NotAskedOfAWindowSystemThatKeepsNone", false, false, kMaximizedMinimized,
                   kPlaced, false, std::nullopt},
        StatesCase{"ARefusalIsTheSizeWarning", true, true, kMaximizedMinimized, kPlaced, true,
                   "Notes was moved to its Desktop, but its window size couldn’t be fully "
                   "restored."}),
    [](const auto& row) { return row.param.description; });

}  // namespace
}  // namespace testing
}  // namespace stowmere
