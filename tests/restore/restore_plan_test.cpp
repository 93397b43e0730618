// The dry run of an apply: the plan the engine returns, that working it out changes nothing, and
// that the apply which follows does what the plan said, window by window.

#include <algorithm>

#include "restore/restore_planning.h"
#include "restore/window_verification.h"
#include "restore_harness.h"

namespace stowmere::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Reason = WindowMatchReason;

// Main display "AAAA" with two Desktops, "BBBB" with one. Notes and Mail run, Finder shows two
// folders, Pages is installed but not running, Keynote is not installed.
struct PlanWorld {
  // Members initialise in declaration order, and main and side call into world, so world must stay
  // declared first.
  World world;
  // The main display is 1000×800 at the origin with two Desktops. The side display is 800×600 at x
  // = 1000 with one Desktop.
  std::string main = world.addDisplay({0, 0, 1000, 800}, 2, "AAAA");
  std::string side = world.addDisplay({1000, 0, 800, 600}, 1, "BBBB");
  std::int64_t ideas = 0, todo = 0, inbox = 0, music = 0, docs = 0;

  PlanWorld() {
    const auto notes = world.addApplication("Notes", "com.apple.Notes").pid;
    ideas = world.addWindow(notes, "Ideas", world.desktop(main, 1), {0, 0, 300, 300}).id;
    todo = world.addWindow(notes, "Todo", world.desktop(main, 1), {10, 10, 300, 300}).id;
    const auto mail = world.addApplication("Mail", "com.apple.mail").pid;
    inbox = world.addWindow(mail, "Inbox", world.desktop(main, 2), {0, 0, 400, 300}).id;
    const auto finder = world.addApplication("Finder", "com.apple.finder").pid;
    // Two Finder windows share the title "Docs", and the Music window comes first. A match by
    // title would take the wrong window, so only the folder can pick the window showing Docs.
    auto& musicWindow = world.addWindow(finder, "Docs", world.desktop(main, 1), {0, 0, 300, 300});
    musicWindow.finderFolder = "file:///a/Music/";
    music = musicWindow.id;
    auto& docsWindow = world.addWindow(finder, "Docs", world.desktop(main, 1), {5, 5, 300, 300});
    docsWindow.finderFolder = "file:///a/Docs/";
    docs = docsWindow.id;
    // Pages is not running, and its "Report" window appears 1 second after launch.
    auto& pages = world.addApplication("Pages", "com.apple.Pages", false);
    WindowTemplate report;
    report.title = "Report";
    pages.launchWindows = {report};
    pages.windowsDelaySeconds = 1;
    world.addApplication("Keynote", "com.apple.iWork.Keynote", false).installed = false;
  }
};

StowmereProfile planProfile() {
  auto finderDocs = placement("Finder", "com.apple.finder", "Docs", "AAAA", 2, {0, 0, 0.5, 0.5});
  finderDocs.documentURL = "file:///a/Docs/";
  return profileOf({
      placement("Notes", "com.apple.Notes", "Ideas", "AAAA", 3, {0.5, 0.5, 0.25, 0.25}),
      placement("Notes", "com.apple.Notes", "Renamed", "BBBB", 1, {0, 0, 0.5, 0.5}, 2),
      finderDocs,
      placement("Pages", "com.apple.Pages", "Report", "BBBB", 1, {0.5, 0, 0.5, 0.5}),
      placement("Keynote", "com.apple.iWork.Keynote", "Talk", "AAAA", 1),
      placement("Mail", "com.apple.mail", "Drafts", "GONE", 1),
      placement("Mail", "com.apple.mail", "Outbox", "AAAA", 1, {0, 0, 1, 1}, 3),
      placement("Mail", "com.apple.mail", "Sent", "AAAA", 1, {0, 0, 1, 1}, 4),
  });
}

// A new token that is never cancelled, so the plan runs to completion.
RestorePlan planOf(EngineHarness& harness, const StowmereProfile& profile) {
  RestoreCancellationToken token;
  return harness.engine.plan(profile, token);
}

// What a planned placement says, in one comparable line.
std::string described(const RestorePlan::Placement& placement) {
  const auto& outcome = placement.outcome.outcome;
  const auto where = [](const PendingWindowRestore& p) {
    const auto frame = targetFrame(p);
    return p.display.uuid + " D" + std::to_string(p.spaceOrdinal) + " " + std::to_string(frame->x) +
           "," + std::to_string(frame->y) + "," + std::to_string(frame->width) + "," +
           std::to_string(frame->height);
  };
  if (const auto* p = std::get_if<PendingWindowRestore>(&outcome)) {
    // Indexed by the enum's numeric value, so this relies on WindowMatchReason being ordered
    // folder, title, ordinal, first free.
    static constexpr const char* reasons[] = {"folder", "title", "ordinal", "first free"};
    return "window " + std::to_string(p->windowID) + " “" + p->windowTitle + "” by " +
           reasons[static_cast<int>(p->match)] + " → " + where(*p);
  }
  if (const auto* opened = std::get_if<PreparedRestore::OpenedWindow>(&outcome)) {
    return "a window it opens → " + where(opened->target);
  }
  if (const auto* skipped = std::get_if<PreparedRestore::Skipped>(&outcome))
    return "skipped: " + skipped->event.message;
  if (const auto* info = std::get_if<PreparedRestore::Informational>(&outcome))
    return "noted: " + info->event.message;
  // The only alternative left is Failed. std::get throws if the variant holds anything else.
  return "failed: " + std::get<PreparedRestore::Failed>(outcome).event.message;
}

TEST(RestorePlanTest, SaysForEachPlacementWhichWindowWhyAndWhere) {
  PlanWorld w;
  EngineHarness harness(w.world);
  const auto plan = planOf(harness, planProfile());

  std::vector<std::string> lines;
  for (const auto& placement : plan.placements) lines.push_back(described(placement));
  const auto n = [](std::int64_t id) { return std::to_string(id); };
  // The pixel frames follow from the normalised frames. Ideas {0.5,0.5,0.25,0.25} on 1000×800
  // gives 500,400,250,200. {0,0,0.5,0.5} on BBBB, whose origin is x = 1000, gives 1000,0,400,300.
  // Pages at x 0.5 gives 1000 + 400 = 1400.
  EXPECT_THAT(
      lines,
      ElementsAre("window " + n(w.ideas) + " “Ideas” by title → AAAA D3 500,400,250,200",
                  "window " + n(w.todo) + " “Todo” by ordinal → BBBB D1 1000,0,400,300",
                  "window " + n(w.docs) + " “Docs” by folder → AAAA D2 0,0,500,400",
                  "a window it opens → BBBB D1 1400,0,400,300",
                  "noted: Keynote was skipped because it isn’t available on this Mac.",
                  "skipped: Mail couldn’t be placed because its saved display isn’t connected.",
                  "window " + n(w.inbox) + " “Inbox” by first free → AAAA D1 0,0,1000,800",
                  "skipped: Mail couldn’t be placed because its saved window isn’t open."));
  EXPECT_EQ(plan.placements[1].saved.title, "Renamed");
  // Five are placed: four existing windows plus the window Pages opens. Two are not placed: the
  // two skips. Keynote's noted line falls in neither, so 5 + 2 falls one short of the 8
  // placements.
  EXPECT_EQ(plan.placedCount(), 5);
  EXPECT_EQ(plan.notPlacedCount(), 2);

  // Only AAAA lacks Desktops, with 2 existing and 3 needed. BBBB's Desktop 1 exists.
  ASSERT_EQ(plan.desktops.size(), 1u);
  EXPECT_EQ(plan.desktops[0].display.uuid, "AAAA");
  EXPECT_EQ(plan.desktops[0].existing, 2);
  EXPECT_EQ(plan.desktops[0].needed, 3);
  EXPECT_THAT(plan.applications,
              ElementsAre(RestorePlan::ApplicationOpening{"com.apple.Pages", "Pages", false}));
}

TEST(RestorePlanTest, ChangesNothingAndAsksOnlyReadingQuestions) {
  PlanWorld w;
  // If planning moved Inbox, the delayed move would stay pending in the world, and the equality
  // check below would catch it.
  w.world.window(w.inbox).moveDelaySeconds = 2;  // a move would leave an effect behind
  EngineHarness harness(w.world);
  const auto before = harness.fake.world();
  planOf(harness, planProfile());

  EXPECT_EQ(harness.fake.world(), before);
  // Every recorded call must be one of these read-only operations.
  const std::set<WorldOperation> reading = {
      WorldOperation::readDisplays,         WorldOperation::readSpaces,
      WorldOperation::makeManagedDisplays,  WorldOperation::readWindows,
      WorldOperation::isApplicationRunning, WorldOperation::bundleIdentifierForProcess,
      WorldOperation::finderWindowDocuments};
  for (const auto& call : harness.fake.calls()) {
    EXPECT_TRUE(reading.contains(call.operation))
        << operationName(call.operation) << "(" << call.arguments << ")";
  }
  EXPECT_FALSE(harness.fake.callsOf(WorldOperation::finderWindowDocuments).empty())
      << "the fixture must make planning ask Finder, as the apply does";
  // Planning must not wait, for example for the 1-second delay of Pages' window.
  EXPECT_EQ(harness.clock.slept(), Duration::zero());
}

// The apply that follows the dry run takes the windows the plan named, puts them where it said,
// and reports the same line for every placement.
TEST(RestorePlanTest, TheFollowingApplyDoesWhatThePlanSaid) {
  PlanWorld w;
  EngineHarness harness(w.world);
  const auto profile = planProfile();
  const auto plan = planOf(harness, profile);
  // The apply runs on the same fake right after the plan, so it depends on planning having left
  // the world unchanged.
  const auto report = harness.apply(profile);

  EXPECT_EQ(report.restored, plan.placedCount());
  EXPECT_EQ(report.skipped + report.failed, plan.notPlacedCount());
  // 3 needed − 2 existing = 1 Desktop created.
  EXPECT_EQ(report.createdSpaces, plan.desktops[0].needed - plan.desktops[0].existing);
  const auto after = harness.fake.world();
  std::vector<std::string> planned;
  for (const auto& placement : plan.placements) {
    const auto& outcome = placement.outcome.outcome;
    if (const auto* p = std::get_if<PendingWindowRestore>(&outcome)) {
      // placedEvent is the success line the apply reports. Each named window must also end on the
      // planned Desktop and at the planned pixel frame.
      planned.push_back(placedEvent(*p).message);
      const auto& window = after.window(p->windowID);
      EXPECT_EQ(window.space, after.desktop(p->display.uuid, p->spaceOrdinal)) << p->windowTitle;
      const auto frame = targetFrame(*p);
      EXPECT_EQ(
          window.frame,
          (WindowFrame{static_cast<double>(frame->x), static_cast<double>(frame->y),
                       static_cast<double>(frame->width), static_cast<double>(frame->height)}))
          << p->windowTitle;
    } else if (const auto* opened = std::get_if<PreparedRestore::OpenedWindow>(&outcome)) {
      planned.push_back(placedEvent(opened->target).message);
    } else if (const auto* skipped = std::get_if<PreparedRestore::Skipped>(&outcome)) {
      planned.push_back(skipped->event.message);
    } else {
      // This plan holds no Failed outcome. std::get would throw if it did.
      planned.push_back(std::get<PreparedRestore::Informational>(outcome).event.message);
    }
  }
  // The report tells of the Desktops and applications first; a line per placement follows.
  const auto reported = messages(report.events);
  ASSERT_GE(reported.size(), planned.size());
  EXPECT_THAT(reported, ::testing::Contains("Opening Pages…"));
  // Only the tail is compared, since the Desktop and application lines come before the
  // per-placement lines.
  EXPECT_EQ(std::vector<std::string>(reported.end() - static_cast<std::ptrdiff_t>(planned.size()),
                                     reported.end()),
            planned);
}

// Finder is running but shows only Music. The Docs folder can only appear by opening Finder again,
// so the plan lists Finder as an application to open even though it runs.
TEST(RestorePlanTest, ARunningFinderWithTooFewWindowsWouldReopenItsFolders) {
  World world;
  const auto main = world.addDisplay({0, 0, 1000, 800}, 1, "AAAA");
  const auto finder = world.addApplication("Finder", "com.apple.finder").pid;
  auto& music = world.addWindow(finder, "Music", world.desktop(main, 1), {0, 0, 300, 300});
  music.finderFolder = "file:///Users/demo/Music/";
  const auto musicId = music.id;
  auto docs = placement("Finder", "com.apple.finder", "Docs", main, 1);
  docs.documentURL = "file:///Users/demo/Docs/";
  auto musicPlacement = placement("Finder", "com.apple.finder", "Music", main, 1);
  musicPlacement.documentURL = "file:///Users/demo/Music/";
  EngineHarness harness(world);
  const auto plan = planOf(harness, profileOf({musicPlacement, docs}));

  EXPECT_THAT(plan.applications,
              ElementsAre(RestorePlan::ApplicationOpening{"com.apple.finder", "Finder", true}));
  ASSERT_EQ(plan.placements.size(), 2u);
  const auto* found = std::get_if<PendingWindowRestore>(&plan.placements[0].outcome.outcome);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->windowID, musicId);
  EXPECT_EQ(found->match, Reason::folder);
  EXPECT_TRUE(found->applicationWasLaunched) << "the apply counts reopened Finder as opened";
  EXPECT_TRUE(
      std::holds_alternative<PreparedRestore::OpenedWindow>(plan.placements[1].outcome.outcome));
  // Working out the plan must open no folders.
  EXPECT_TRUE(harness.fake.callsOf(WorldOperation::openURLs).empty());
}

struct AccessCase {
  std::string description;
  std::int64_t desktops;  // what the layout needs on the main display, which has two
  // The expected message from failureOf, or "(no failure)" when nothing is thrown.
  std::string failure;
};
// Lets gtest print a row by its description instead of its bytes.
void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.description; }

class RestorePlanAccessTest : public ::testing::TestWithParam<AccessCase> {};

// Without the accessibility permission the apply stops when it has to create a Desktop; so does
// its plan, and only then.
TEST_P(RestorePlanAccessTest, FailsWithoutAccessOnlyWhenDesktopsAreMissing) {
  PlanWorld w;
  EngineHarness harness(w.world);
  // With trust revoked, the only thing that differs between the rows is whether a Desktop must be
  // created.
  harness.accessibility.trusted = false;
  const auto profile =
      profileOf({placement("Notes", "com.apple.Notes", "Ideas", "AAAA", GetParam().desktops)});
  // The plan and the apply must give the same result for each row.
  EXPECT_EQ(failureOf([&] { planOf(harness, profile); }), GetParam().failure);
  EXPECT_EQ(failureOf([&] { harness.apply(profile); }), GetParam().failure);
}

INSTANTIATE_TEST_SUITE_P(
    Plan, RestorePlanAccessTest,
    ::testing::Values(AccessCase{"EnoughDesktops", 2, "(no failure)"},
                      AccessCase{
                          "ADesktopMissing", 3,
                          StowmereError::of(StowmereError::Case::accessibilityPermissionMissing)
                              .errorDescription()}),
    [](const auto& row) { return row.param.description; });

TEST(RestorePlanTest, ACancelledPlanEndsAsCancelled) {
  PlanWorld w;
  EngineHarness harness(w.world);
  RestoreCancellationToken token;
  // Cancelled before planning starts, so the plan must throw the cancellation rather than return a
  // plan.
  token.cancel();
  EXPECT_EQ(failureOf([&] { harness.engine.plan(planProfile(), token); }), cancelledMessage());
}

}  // namespace
}  // namespace stowmere::testing
