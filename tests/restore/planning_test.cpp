/*
 * Tests window matching for restore planning, first directly through matchWindow and then through
 * whole applies on a simulated World. The direct cases fix the order of evidence: for Finder a
 * matching folder first, then a free window with the saved title, then the saved ordinal among the
 * application's windows, then the first free one. Windows used by earlier placements and windows
 * of other applications never qualify. Finder windows fall back to titles when Finder can't be
 * asked or when only one candidate remains. The apply tests cover skip messages, Desktop numbering
 * around full-screen Spaces, and folders read from the World.
 */
#include <map>

#include "restore/restore_planning.h"
#include "restore_harness.h"

namespace stowmere::testing {
namespace {

using ::testing::ElementsAre;

// Maps process IDs to bundle identifiers. A pid missing from the map, such as kNoBundle, has none.
class PidIdentifier final : public ApplicationIdentifying {
 public:
  std::map<std::int32_t, std::string> bundles;
  std::optional<std::string> bundleIdentifierForProcess(std::int32_t pid) override {
    const auto found = bundles.find(pid);
    if (found == bundles.end()) return std::nullopt;
    return found->second;
  }
};

// Builds a candidate window. documentURL, when set, is the folder the window itself reports.
ManagedWindow window(std::int64_t id, std::int64_t pid, std::string app, std::string title,
                     std::optional<std::string> documentURL = std::nullopt) {
  ManagedWindow w;
  w.id = id;
  w.pid = pid;
  w.app = std::move(app);
  w.title = std::move(title);
  w.documentURL = std::move(documentURL);
  return w;
}

// Process IDs given bundles in MatchWindowTest's PidIdentifier; kNoBundle is deliberately left out
// of that map.
constexpr std::int64_t kMail = 10, kFinder = 20, kTool = 30, kNoBundle = 40;

using Reason = WindowMatchReason;
// The expectation reduced to the matched window's ID and reason, so a failed comparison prints
// both through PrintTo.
struct Found {
  std::int64_t window = 0;
  Reason reason = Reason::title;
  friend bool operator==(const Found&, const Found&) = default;
};
void PrintTo(const Found& f, std::ostream* os) {
  *os << "window " << f.window << " by reason " << static_cast<int>(f.reason);
}

// used holds window IDs taken by earlier placements. folders maps window IDs to the folder Finder
// reports for each.
struct MatchCase {
  std::string description;
  WindowPlacement placement;
  std::vector<ManagedWindow> candidates;
  std::set<std::int64_t> used;
  std::map<std::int64_t, std::string> folders;
  std::optional<Found> expected;
  bool foldersReadable = true;  // false: Finder couldn't be asked
};
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.description; }

// A Mail placement on display "D", Desktop 1, with the given ordinal. Ordinals count from 1 among
// the application's candidates, so 2 refers to Inbox.
WindowPlacement mail(std::string title, std::int64_t ordinal = 1) {
  return placement("Mail", "com.apple.mail", std::move(title), "D", 1, {}, ordinal);
}
// A Finder placement whose documentURL is the saved folder. The title defaults to Docs, which
// several cases give to two windows at once.
WindowPlacement finderAt(std::string folder, std::string title = "Docs") {
  auto p = placement("Finder", "com.apple.finder", std::move(title), "D", 1);
  p.documentURL = std::move(folder);
  return p;
}

// Among the Mail cases, Sent already used falls back to ordinal 2, window 2. When the ordinal's
// window is used, as with 1 in {1}, or out of range, as with 7 of 3, the first unused window is
// taken: 2 and 3 respectively. Once all three are used, nothing matches.
std::vector<MatchCase> matchCases() {
  const std::vector<ManagedWindow> mailWindows = {window(1, kMail, "Mail", "Drafts"),
                                                  window(2, kMail, "Mail", "Inbox"),
                                                  window(3, kMail, "Mail", "Sent")};
  // Windows 5 and 6 are named Mail but belong to another bundle or to none, so neither qualifies.
  // Without a saved bundle the name must match exactly, so "tool" is refused and "Tool" wins by
  // ordinal. Finder URLs are compared after resolving "." and "..". With two Docs windows and no
  // folders known, the result is empty rather than a title guess.
  return {
      {"TitleWinsOverOrdinal", mail("Sent", 1), mailWindows, {}, {}, Found{3, Reason::title}},
      {"TitleAlreadyUsedFallsBackToOrdinal",
       mail("Sent", 2),
       mailWindows,
       {3},
       {},
       Found{2, Reason::ordinal}},
      {"OrdinalWhenNoTitleMatches",
       mail("Archive", 2),
       mailWindows,
       {},
       {},
       Found{2, Reason::ordinal}},
      {"FirstFreeWhenOrdinalIsUsed",
       mail("Archive", 1),
       mailWindows,
       {1},
       {},
       Found{2, Reason::firstFree}},
      {"FirstFreeWhenOrdinalIsOutOfRange",
       mail("Archive", 7),
       mailWindows,
       {1, 2},
       {},
       Found{3, Reason::firstFree}},
      {"NoneWhenAllAreUsed", mail("Inbox"), mailWindows, {1, 2, 3}, {}, std::nullopt},
      {"OtherApplicationsNeverQualify",
       mail("Inbox"),
       {window(5, kTool, "Mail", "Inbox"), window(6, kNoBundle, "Mail", "Inbox")},
       {},
       {},
       std::nullopt},
      {"WithoutBundleIdentifierTheNameMustBeEqual",
       placement("Tool", std::nullopt, "x", "D", 1),
       {window(5, kTool, "tool", "x"), window(6, kTool, "Tool", "y")},
       {},
       {},
       Found{6, Reason::ordinal}},
      {"FinderFolderOwnURLAfterStandardizing",
       finderAt("file:///Users/a/./Docs/"),
       {window(7, kFinder, "Finder", "Docs", "file:///Users/a/Other/"),
        window(8, kFinder, "Finder", "Else", "file:///Users/a/x/../Docs/")},
       {},
       {},
       Found{8, Reason::folder}},
      {"FinderFolderFromFinder",
       finderAt("file:///Users/a/Docs/"),
       {window(7, kFinder, "Finder", "Docs"), window(8, kFinder, "Finder", "Docs")},
       {},
       {{7, "file:///Users/a/Music/"}, {8, "file:///Users/a/Docs/"}},
       Found{8, Reason::folder}},
      {"FinderNeverGuessesBetweenTwoWindows",
       finderAt("file:///Users/a/Docs/"),
       {window(7, kFinder, "Finder", "Docs"), window(8, kFinder, "Finder", "Docs")},
       {},
       {},
       std::nullopt},
      {"FinderThatCantBeAskedFallsBackToTitle",
       finderAt("file:///Users/a/Docs/"),
       {window(7, kFinder, "Finder", "Music"), window(8, kFinder, "Finder", "Docs")},
       {},
       {},
       Found{8, Reason::title},
       false},
      {"FinderThatCantBeAskedStillMatchesAFolderAWindowTells",
       finderAt("file:///Users/a/Docs/"),
       {window(7, kFinder, "Finder", "Docs"),
        window(8, kFinder, "Finder", "Music", "file:///Users/a/Docs/")},
       {},
       {},
       Found{8, Reason::folder},
       false},
      {"FinderWithOneFreeWindowFallsBackToTitle",
       finderAt("file:///Users/a/Docs/"),
       {window(7, kFinder, "Finder", "Docs"), window(8, kFinder, "Finder", "Docs")},
       {7},
       {},
       Found{8, Reason::title}},
      {"FinderPlacementWithoutFileURLUsesTitle",
       finderAt("https://example.com/", "Docs"),
       {window(7, kFinder, "Finder", "Music"), window(8, kFinder, "Finder", "Docs")},
       {},
       {},
       Found{8, Reason::title}},
  };
}

class MatchWindowTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchWindowTest, FindsTheExpectedWindow) {
  const auto& c = GetParam();
  PidIdentifier identifier;
  // Only the three named pids receive a bundle; kNoBundle stays unknown.
  identifier.bundles = {
      {kMail, "com.apple.mail"}, {kFinder, "com.apple.finder"}, {kTool, "com.example.tool"}};
  BundleIdentifierLookup bundles(identifier);
  const auto match =
      matchWindow(c.placement, c.candidates, c.used, c.folders, bundles, c.foldersReadable);
  std::optional<Found> found;
  // matchWindow returns a position into candidates, not a window ID, so it is mapped back through
  // the candidate list.
  if (match) found = Found{c.candidates[match->position].id, match->reason};
  EXPECT_EQ(found, c.expected);
}

// Each row's description becomes the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Planning, MatchWindowTest, ::testing::ValuesIn(matchCases()),
                         [](const auto& row) { return row.param.description; });

// ---- Planning inside a whole apply ----

class PlanningTest : public ::testing::Test {
 protected:
  World world;
  // main holds the ID string addDisplay returns for this 1000 by 800 display. Placements naming
  // any other display, such as "GONE", find none.
  std::string main = world.addDisplay({0, 0, 1000, 800}, 2, "AAAA");
};

TEST_F(PlanningTest, EveryPlacementOnADisconnectedDisplayIsSkipped) {
  auto& notes = world.addApplication("Notes", "com.apple.Notes");
  world.addWindow(notes.pid, "Ideas", world.desktop(main, 1), {0, 0, 300, 300});
  EngineHarness harness(world);
  const auto report =
      harness.apply(profileOf({placement("Notes", "com.apple.Notes", "Ideas", "GONE", 1),
                               placement("Mail", "com.apple.mail", "Inbox", "GONE", 2)}));
  EXPECT_EQ(report.restored, 0);
  EXPECT_EQ(report.skipped, 2);
  EXPECT_THAT(messages(report.events),
              ElementsAre("Notes couldn’t be placed because its saved display isn’t connected.",
                          "Mail couldn’t be placed because its saved display isn’t connected."));
  EXPECT_THAT(kinds(report.events),
              ElementsAre(RestoreEvent::Kind::warning, RestoreEvent::Kind::warning));
  ASSERT_FALSE(harness.progress.empty());
  // Both placements are skipped with a warning each, yet progress still ends in the windows phase
  // with 2 of 2 handled.
  EXPECT_EQ(harness.progress.back(), (RestoreProgress{RestoreProgress::Phase::windows,
                                                      "Window placement is complete.", 2, 2}));
  // No window is moved for a skipped placement.
  EXPECT_TRUE(harness.fake.callsOf(WorldOperation::moveWindowToSpace).empty());
}

TEST_F(PlanningTest, DesktopZeroIsReportedAsNotFound) {
  auto& notes = world.addApplication("Notes", "com.apple.Notes");
  world.addWindow(notes.pid, "Ideas", world.desktop(main, 1), {0, 0, 300, 300});
  EngineHarness harness(world);
  // Desktop numbers start at 1, so 0 names no Desktop and the placement is skipped with that
  // message.
  auto p = placement("Notes", "com.apple.Notes", "Ideas", main, 0);
  const auto report = harness.apply(profileOf({p}));
  EXPECT_EQ(report.skipped, 1);
  EXPECT_THAT(messages(report.events),
              ElementsAre("Notes couldn’t be placed because Desktop 0 wasn’t found."));
}

TEST_F(PlanningTest, ASecondPlacementFindsNoWindowLeftAfterTheFirstTookItByOrdinal) {
  auto& mailApp = world.addApplication("Mail", "com.apple.mail");
  const auto docs =
      world.addWindow(mailApp.pid, "Docs", world.desktop(main, 1), {0, 0, 300, 300}).id;
  EngineHarness harness(world);
  // Without bundle identifiers the application phase has nothing to wait for: matching alone
  // decides.
  const NormalizedFrame frame{0.1, 0.1, 0.5, 0.5};
  // The first placement asks for "Inbox" at ordinal 1 on Desktop 2. No title matches, so ordinal 1
  // takes the only window, Docs. The second asks for "Docs" at ordinal 2 and finds that window
  // used and no other, so it is skipped.
  const auto report =
      harness.apply(profileOf({placement("Mail", std::nullopt, "Inbox", main, 2, frame, 1),
                               placement("Mail", std::nullopt, "Docs", main, 1, frame, 2)}));
  EXPECT_EQ(report.restored, 1);
  EXPECT_EQ(report.skipped, 1);
  EXPECT_THAT(messages(report.events),
              ElementsAre("Mail → Display 1, Desktop 2",
                          "Mail couldn’t be placed because its saved window isn’t open."));
  EXPECT_EQ(harness.fake.world().window(docs).space, world.desktop(main, 2));
}

TEST_F(PlanningTest, AFullScreenSpaceDoesNotShiftDesktopNumbers) {
  World w;
  const auto display = w.addDisplay({0, 0, 1000, 800}, 1, "AAAA");
  w.addFullscreenSpace(display);
  const auto second = w.addDesktop(display);  // Spaces: Desktop, full screen, Desktop
  auto& notes = w.addApplication("Notes", "com.apple.Notes");
  const auto id = w.addWindow(notes.pid, "Ideas", w.desktop(display, 1), {0, 0, 300, 300}).id;
  EngineHarness harness(w);
  const auto report =
      harness.apply(profileOf({placement("Notes", "com.apple.Notes", "Ideas", display, 2)}));
  // Desktop 2 counts only ordinary Desktops, passing over the full-screen Space, so the window
  // lands on second.
  EXPECT_EQ(report.restored, 1);
  EXPECT_EQ(harness.fake.world().window(id).space, second);
}

TEST_F(PlanningTest, FinderFolderOpenInTwoUnmatchedWindowsIsNotGuessed) {
  auto& finder = world.addApplication("Finder", "com.apple.finder");
  world.addWindow(finder.pid, "Docs", world.desktop(main, 1), {0, 0, 300, 300}).finderFolder =
      "file:///a/Docs/";
  world.addWindow(finder.pid, "Docs", world.desktop(main, 1), {10, 10, 300, 300}).finderFolder =
      "file:///b/Docs/";
  EngineHarness harness(world);
  auto p = placement("Finder", "com.apple.finder", "Docs", main, 2);
  p.documentURL = "file:///c/Docs/";
  // The saved folder c/Docs matches neither window's folder, and both windows share its title, so
  // nothing decides between them.
  const auto report = harness.apply(profileOf({p}));
  EXPECT_EQ(report.skipped, 1);
  EXPECT_THAT(messages(report.events),
              ElementsAre("Finder couldn’t be placed because its saved window isn’t open."));
}

TEST_F(PlanningTest, FinderWindowsAreMatchedByTheFoldersFinderReports) {
  auto& finder = world.addApplication("Finder", "com.apple.finder");
  world.addWindow(finder.pid, "Docs", world.desktop(main, 1), {0, 0, 300, 300}).finderFolder =
      "file:///a/Docs/";
  const auto wanted =
      world.addWindow(finder.pid, "Docs", world.desktop(main, 1), {10, 10, 300, 300});
  // wanted is a copy, so the folder is set on the World's own window.
  world.window(wanted.id).finderFolder = "file:///b/Docs/";
  EngineHarness harness(world);
  auto p = placement("Finder", "com.apple.finder", "Docs", main, 2);
  // The "./" is resolved away, so b/./Docs matches wanted's folder b/Docs.
  p.documentURL = "file:///b/./Docs/";
  const auto report = harness.apply(profileOf({p}));
  EXPECT_EQ(report.restored, 1);
  EXPECT_EQ(harness.fake.world().window(wanted.id).space, world.desktop(main, 2));
}

TEST_F(PlanningTest, FinderThatCantBeAskedFallsBackToTitles) {
  // With Finder automation denied, folders can't be read, so windows are matched as if they had
  // none.
  world.finderAutomation = FinderAutomation::denied;
  auto& finder = world.addApplication("Finder", "com.apple.finder");
  world.addWindow(finder.pid, "Music", world.desktop(main, 1), {0, 0, 300, 300}).finderFolder =
      "file:///a/Music/";
  const auto docs =
      world.addWindow(finder.pid, "Docs", world.desktop(main, 1), {10, 10, 300, 300}).id;
  EngineHarness harness(world);
  auto music = placement("Finder", "com.apple.finder", "Music", main, 2);
  music.documentURL = "file:///a/Music/";
  auto p = placement("Finder", "com.apple.finder", "Docs", main, 2);
  p.documentURL = "file:///a/Docs/";
  // Two Finder windows whose folders couldn't be read: each is found by its title, as the
  // windows of any other application are.
  const auto report = harness.apply(profileOf({p, music}));
  // Placed in profile order, Docs first: each title finds its own window, so the Docs placement
  // doesn't take the Music window.
  EXPECT_EQ(report.restored, 2);
  EXPECT_THAT(messages(report.events),
              ElementsAre("Finder → Display 1, Desktop 2", "Finder → Display 1, Desktop 2"));
  const auto after = harness.fake.world();
  EXPECT_EQ(after.window(docs).space, world.desktop(main, 2));
  // {100, 80, 500, 400} is a tenth and a half of the 1000 by 800 display's width and height.
  EXPECT_EQ(after.window(docs).frame, (WindowFrame{100, 80, 500, 400}));
}

}  // namespace
}  // namespace stowmere::testing
