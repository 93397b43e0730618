/*
 * Tests the application phase of a restore: first titleSignature, which matches saved window
 * titles to live windows, then ApplicationPhase::prepareApplications against a simulated World
 * driven by a virtual clock. The fixture sets up one display. Its run() builds the phase from the
 * fake's window system, launcher and a BundleIdentifierLookup, and reads the standard windows as
 * candidates. It then clears the recorded calls, so assertions see only what the phase did, and
 * collects events and progress reports. The last two tests go through EngineHarness to check how a
 * missing window and an unavailable application end up in the report counts.
 */
#include "restore/application_phase.h"

#include "restore/restore_planning.h"
#include "restore_harness.h"

namespace stowmere::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Builds a WindowTemplate with only its title set, used as a window an application shows at launch
// or through a pending effect.
WindowTemplate titled(std::string title) {
  WindowTemplate shape;
  shape.title = std::move(title);
  return shape;
}

// Two placements with the same title need two distinct windows carrying it. With windows 5 and 6
// the signature is {5, 6} in placement order. With only window 5 the second placement has nothing
// left, so the result is nullopt. No placements give an empty vector, not nullopt.
TEST(TitleSignatureTest, NeedsEveryTitleOnItsOwnWindow) {
  ManagedWindow a, b;
  a.id = 5;
  a.title = "Doc";
  b.id = 6;
  b.title = "Doc";
  const auto p = placement("Pages", "com.apple.Pages", "Doc", "D", 1);
  EXPECT_EQ(titleSignature({p, p}, {a, b}), (std::vector<std::int64_t>{5, 6}));
  EXPECT_EQ(titleSignature({p, p}, {a}), std::nullopt);
  EXPECT_EQ(titleSignature({}, {a}), std::vector<std::int64_t>{});
}

// Placement and window carry the identical string, yet each of these titles yields nullopt because
// it holds nothing but white space.
TEST(TitleSignatureTest, ATitleOfOnlyWhiteSpaceOfAnyScriptIsBlank) {
  // ASCII, no-break space, line separator, ideographic space, next line, and a mix.
  for (const std::string title :
       {" \n", "\u00A0", "\u2028", "\u3000", "\u0085", "\t\u00A0\u3000 "}) {
    ManagedWindow window;
    window.id = 5;
    window.title = title;
    auto blank = placement("Pages", "com.apple.Pages", title, "D", 1);
    EXPECT_EQ(titleSignature({blank}, {window}), std::nullopt) << "title: " << title;
  }
  // Not blank: a letter between the spaces.
  ManagedWindow window;
  window.id = 5;
  window.title = "\u00A0x\u3000";
  EXPECT_EQ(titleSignature({placement("Pages", "com.apple.Pages", window.title, "D", 1)}, {window}),
            std::vector<std::int64_t>{5});
}

// One display; each test adds its applications.
class ApplicationPhaseTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  World world;
  // Every placement built by of() names this display, and addRunning puts each window on its
  // Desktop 1.
  std::string display = world.addDisplay({0, 0, 1000, 800}, 2, "AAAA");
  RestoreSettings settings;
  RestoreCancellationToken token;
  std::vector<RestoreEvent> events;
  std::vector<RestoreProgress> progress;

  // Adds a running application whose windows are titled "name 1" to "name n", all on Desktop 1 at
  // 0,0,300,300, and returns the pid so a test can aim pending effects at it.
  std::int64_t addRunning(const std::string& name, const std::string& bundle, int windows) {
    const auto pid = world.addApplication(name, bundle).pid;
    for (int i = 1; i <= windows; ++i) {
      world.addWindow(pid, name + " " + std::to_string(i), world.desktop(display, 1),
                      {0, 0, 300, 300});
    }
    return pid;
  }

  // Candidates are read before clearCalls, so callsOf and calls afterwards show only what
  // prepareApplications itself did; readWindows with nullopt reads every window.
  ApplicationPhaseResult run(FakeWindowSystem& fake,
                             const std::vector<WindowPlacement>& connected) {
    BundleIdentifierLookup bundles(fake.applicationIdentifier());
    ApplicationPhase phase(fake.windowSystem(), fake.launcher(), bundles, clock, settings);
    auto candidates = standardWindows(fake.windowSystem().readWindows(std::nullopt));
    fake.clearCalls();
    return phase.prepareApplications(connected, std::move(candidates), token, events,
                                     [&](const RestoreProgress& p) { progress.push_back(p); });
  }

  // An empty title falls back to "name 1", the title of the first window addRunning creates, so
  // of("Notes", ...) matches a window that already exists.
  WindowPlacement of(const std::string& name, const std::string& bundle, std::string title = "") {
    return placement(name, bundle, title.empty() ? name + " 1" : title, display, 1);
  }
};

// Two placements and two running Notes windows: nothing is opened and no event is raised. The only
// progress report counts 1 of 1, since both placements belong to one application.
TEST_F(ApplicationPhaseTest, ApplicationsWithEnoughWindowsNeedNothing) {
  addRunning("Notes", "com.apple.Notes", 2);
  FakeWindowSystem fake(world, clock);
  const auto result = run(fake, {of("Notes", "com.apple.Notes"), of("Notes", "com.apple.Notes")});
  EXPECT_THAT(result.opened, IsEmpty());
  EXPECT_THAT(events, IsEmpty());
  EXPECT_TRUE(fake.callsOf(WorldOperation::openApplication).empty());
  EXPECT_THAT(progress, ElementsAre(RestoreProgress{RestoreProgress::Phase::applications,
                                                    "Apps are ready.", 1, 1}));
}

// A placement without a bundle identifier makes the phase do no window-system call at all, and its
// progress counts are 0 of 0.
TEST_F(ApplicationPhaseTest, PlacementsWithoutBundleIdentifiersNeedNothing) {
  FakeWindowSystem fake(world, clock);
  run(fake, {placement("Tool", std::nullopt, "x", display, 1)});
  EXPECT_TRUE(fake.calls().empty());
  EXPECT_THAT(progress, ElementsAre(RestoreProgress{RestoreProgress::Phase::applications,
                                                    "Apps are ready.", 0, 0}));
}

// Pages is installed but not running, so it gets an openApplication call. Ghost has installed =
// false, so it gets no call and is only reported unavailable. Both count in the final progress as
// 2 of 2. Pages shows Report after 2 s, and that window ends up as the only candidate.
TEST_F(ApplicationPhaseTest, MissingApplicationsAreOpenedAndUninstalledOnesReported) {
  auto& pages = world.addApplication("Pages", "com.apple.Pages", false);
  pages.launchWindows = {titled("Report")};
  pages.windowsDelaySeconds = 2;
  world.addApplication("Ghost", "com.example.ghost", false).installed = false;
  FakeWindowSystem fake(world, clock);
  const auto result =
      run(fake, {of("Pages", "com.apple.Pages", "Report"), of("Ghost", "com.example.ghost")});
  EXPECT_THAT(fake.callsOf(WorldOperation::openApplication),
              ElementsAre("com.apple.Pages"));  // Ghost: not installed
  EXPECT_THAT(messages(events),
              ElementsAre("Opening Pages…", "Ghost isn’t available on this Mac."));
  EXPECT_THAT(result.opened, ElementsAre("com.apple.Pages"));
  EXPECT_THAT(result.unavailable, ElementsAre("com.example.ghost"));
  // Settled once the same titled window was read twice in a row: at 2.1 s and 2.25 s.
  EXPECT_LT(clock.slept(), 2500ms);
  ASSERT_EQ(result.candidates.size(), 1u);
  EXPECT_EQ(result.candidates[0].title, "Report");
  EXPECT_EQ(progress.back(),
            (RestoreProgress{RestoreProgress::Phase::applications, "Apps are ready.", 2, 2}));
}

// Mail runs with one window, and an effect adds "Drafts" 500 ms in, so two placements are met
// inside the one-second allowance. The second run wants three windows but only two exist: the
// phase waits between 1 s and 1.2 s, then raises an info event.
TEST_F(ApplicationPhaseTest, ARunningApplicationGetsOneSecondForItsMissingWindows) {
  const auto mail = addRunning("Mail", "com.apple.mail", 1);
  // A second window appears after half a second: ready.
  world.effects.push_back({PendingEffect::Kind::openWindows,
                           clock.wallTime() + 500ms,
                           0,
                           0,
                           mail,
                           {titled("Drafts")},
                           {}});
  FakeWindowSystem fake(world, clock);
  const auto two = std::vector{of("Mail", "com.apple.mail"), of("Mail", "com.apple.mail")};
  auto result = run(fake, two);
  EXPECT_THAT(events, IsEmpty());
  EXPECT_THAT(result.unavailable, IsEmpty());
  EXPECT_EQ(result.candidates.size(), 2u);

  // Three placements, and no third window within the second: not ready.
  events.clear();
  FakeWindowSystem again(world, clock);
  const auto start = clock.now();
  result = run(again, {of("Mail", "com.apple.mail"), of("Mail", "com.apple.mail"),
                       of("Mail", "com.apple.mail")});
  EXPECT_THAT(messages(events), ElementsAre("Mail isn’t ready yet."));
  EXPECT_THAT(result.unavailable, IsEmpty());  // it is running: a window is missing, not the app
  EXPECT_GE(clock.now() - start, 1s);
  EXPECT_LT(clock.now() - start, 1200ms);
}

// The launched window's title is empty and the placement's is " ", so every reading is blank. The
// test expects at least 8 s on the virtual clock before the phase gives up waiting, yet no
// unavailable entry.
TEST_F(ApplicationPhaseTest, ALaunchedApplicationWithBlankTitlesWaitsTheFullTimeout) {
  auto& app = world.addApplication("Term", "com.example.term", false);
  app.launchWindows = {titled("")};
  FakeWindowSystem fake(world, clock);
  const auto start = clock.now();
  const auto result = run(fake, {of("Term", "com.example.term", " ")});
  EXPECT_GE(clock.now() - start, 8s);
  EXPECT_THAT(result.unavailable, IsEmpty());  // the last reading had its window
  EXPECT_THAT(messages(events), ElementsAre("Opening Term…"));
}

// Quiet is installed but has no launch windows, so it is opened and then reported as not ready. It
// lands in opened, not in unavailable.
TEST_F(ApplicationPhaseTest, ALaunchedApplicationThatNeverOpensAWindowIsNotReady) {
  world.addApplication("Quiet", "com.example.quiet", false);
  FakeWindowSystem fake(world, clock);
  const auto result = run(fake, {of("Quiet", "com.example.quiet")});
  EXPECT_THAT(messages(events), ElementsAre("Opening Quiet…", "Quiet isn’t ready yet."));
  EXPECT_THAT(result.unavailable, IsEmpty());
  EXPECT_THAT(result.opened, ElementsAre("com.example.quiet"));
}

// Finder has no window, so the placement's documentURL is passed to openURLs, and Finder counts as
// opened. The folder window that appears, titled "Docs", is the sole candidate.
TEST_F(ApplicationPhaseTest, SavedFinderFoldersAreReopened) {
  world.addApplication("Finder", "com.apple.finder");
  FakeWindowSystem fake(world, clock);
  auto finder = of("Finder", "com.apple.finder", "Docs");
  finder.documentURL = "file:///Users/demo/Docs/";
  const auto result = run(fake, {finder});
  EXPECT_THAT(fake.callsOf(WorldOperation::openURLs), ElementsAre("file:///Users/demo/Docs/"));
  EXPECT_THAT(messages(events), ElementsAre("Opening Finder…"));
  EXPECT_THAT(result.opened, ElementsAre("com.apple.finder"));
  ASSERT_EQ(result.candidates.size(), 1u);
  EXPECT_EQ(result.candidates[0].title, "Docs");
}

// With the token already cancelled, the opening still happens and its event is raised. No window
// is read afterwards and no progress is reported.
TEST_F(ApplicationPhaseTest, CancellationWhileWaitingReturnsAtOnce) {
  world.addApplication("Quiet", "com.example.quiet", false);
  FakeWindowSystem fake(world, clock);
  token.cancel();
  const auto result = run(fake, {of("Quiet", "com.example.quiet")});
  EXPECT_THAT(messages(events), ElementsAre("Opening Quiet…"));
  EXPECT_TRUE(fake.callsOf(WorldOperation::readWindows).empty());
  EXPECT_TRUE(progress.empty());
}

// A placement whose window never turned up while its application is installed or running is a
// missing window, which counts as skipped (so the apply is partial); only an application that
// can't be found or opened is "not available" and left out of the counts (the test below).
struct MissingWindowCase {
  // Used as the printed parameter and, through the name generator below, as the test instance's
  // name.
  std::string description;
  std::function<void(World&)> script;  // adds "App"
  // Expected event messages of the whole apply, in order; kinds lists their kinds in the same
  // order.
  std::vector<std::string> messages;
  std::vector<RestoreEvent::Kind> kinds;
};
// Makes gtest print a case by its description instead of dumping its bytes.
void PrintTo(const MissingWindowCase& c, std::ostream* os) { *os << c.description; }

class MissingWindowTest : public ApplicationPhaseTest,
                          public ::testing::WithParamInterface<MissingWindowCase> {};

// Each script adds "App" but never a window titled "Inbox", so the single placement must end as
// one skip with nothing restored or failed.
TEST_P(MissingWindowTest, IsReportedByWhyTheWindowIsMissing) {
  GetParam().script(world);
  EngineHarness harness(world);
  const auto report = harness.apply(profileOf({of("App", "com.example.app", "Inbox")}));
  EXPECT_THAT(messages(report.events), ::testing::ElementsAreArray(GetParam().messages));
  EXPECT_THAT(kinds(report.events), ::testing::ElementsAreArray(GetParam().kinds));
  EXPECT_EQ(report.skipped, 1);
  EXPECT_EQ(report.restored + report.failed, 0);
}

using Kind = RestoreEvent::Kind;
// A running App with no window gives an info event and then a warning; an App that is opened but
// never shows a window raises "Opening App…" before the same two.
INSTANTIATE_TEST_SUITE_P(
    Engine, MissingWindowTest,
    ::testing::Values(
        MissingWindowCase{
            "RunningWithItsWindowClosed",
            [](World& w) { w.addApplication("App", "com.example.app"); },
            {"App isn’t ready yet.", "App couldn’t be placed because its saved window isn’t open."},
            {Kind::info, Kind::warning}},
        MissingWindowCase{"OpenedButNeverShowsAWindow",
                          [](World& w) { w.addApplication("App", "com.example.app", false); },
                          {"Opening App…", "App isn’t ready yet.",
                           "App couldn’t be placed because its saved window isn’t open."},
                          {Kind::info, Kind::info, Kind::warning}}),
    [](const auto& row) { return row.param.description; });

// The uninstalled Ghost adds nothing to any count. The application phase notes it once and the
// placement notes it again, both as info events.
TEST_F(ApplicationPhaseTest, AnUnavailableApplicationsPlacementIsOnlyNotedInTheReport) {
  world.addApplication("Ghost", "com.example.ghost", false).installed = false;
  EngineHarness harness(world);
  const auto report = harness.apply(profileOf({of("Ghost", "com.example.ghost")}));
  EXPECT_EQ(report.skipped + report.failed + report.restored, 0);
  EXPECT_THAT(messages(report.events),
              ElementsAre("Ghost isn’t available on this Mac.",
                          "Ghost was skipped because it isn’t available on this Mac."));
  EXPECT_THAT(kinds(report.events),
              ElementsAre(RestoreEvent::Kind::info, RestoreEvent::Kind::info));
}

}  // namespace
}  // namespace stowmere::testing
