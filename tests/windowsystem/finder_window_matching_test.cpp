#include "windowsystem/finder_window_matching.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace stowmere {
namespace {

ManagedWindow finderWindow(std::int64_t id, std::string title, WindowFrame frame) {
  return {.id = id, .app = "Finder", .title = std::move(title), .frame = frame, .documentURL = {}};
}

constexpr WindowFrame kHere{100, 100, 800, 500};
constexpr WindowFrame kNudged{102, 100, 800, 500};  // 2 points to the right
constexpr WindowFrame kFar{900, 300, 600, 400};

struct MatchCase {
  std::string description;
  std::vector<ManagedWindow> windows;
  std::vector<FinderWindowDocument> documents;
  std::map<std::int64_t, std::string> known;
  FinderWindowDocumentMatcher::Result expected;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.description; }

class FinderMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FinderMatchTest, AssignsFoldersOrFlagsAmbiguity) {
  const auto& c = GetParam();
  EXPECT_EQ(FinderWindowDocumentMatcher::match(c.windows, c.documents, c.known), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Matcher, FinderMatchTest,
    ::testing::ValuesIn(std::vector<MatchCase>{
        {"IdenticalWindowsShowingTwoFoldersAreAmbiguous",
         {finderWindow(1, "Downloads", kHere), finderWindow(2, "Downloads", kHere)},
         {{"Downloads", kHere, "file:///Users/a/Downloads/"},
          {"Downloads", kHere, "file:///Volumes/B/Downloads/"}},
         {},
         {{}, {1, 2}}},
        {"IdenticalWindowsShowingOneFolderAreNotAmbiguous",
         {finderWindow(1, "Downloads", kHere), finderWindow(2, "Downloads", kHere)},
         {{"Downloads", kHere, "file:///Users/a/Downloads/"},
          {"Downloads", kHere, "file:///Users/a/Downloads/"}},
         {},
         {{{1, "file:///Users/a/Downloads/"}, {2, "file:///Users/a/Downloads/"}}, {}}},
        {"TwoPointsApartEachTakesTheNearest",
         {finderWindow(1, "Downloads", kNudged), finderWindow(2, "Downloads", kHere)},
         {{"Downloads", kHere, "file:///Users/a/Downloads/"},
          {"Downloads", kNudged, "file:///Volumes/B/Downloads/"}},
         {},
         {{{1, "file:///Volumes/B/Downloads/"}, {2, "file:///Users/a/Downloads/"}}, {}}},
        {"TitlesFoldCaseAndAccentsAndBeatDistance",
         {finderWindow(1, "  projécts ", kFar)},
         {{"Music", kFar, "file:///Users/a/Music/"},
          {"Projects", kHere, "file:///Users/a/Projects/"}},
         {},
         {{{1, "file:///Users/a/Projects/"}}, {}}},
        {"KnownFolderTakesTheCloserOfTwoDocumentsAndLeavesTheOther",
         {finderWindow(1, "Work", kHere), finderWindow(2, "Work", kFar)},
         {{"Work", kFar, "file:///Users/a/Work/"}, {"Work", kHere, "file:///Users/a/Work/"}},
         {{1, "file:///Users/a/Work/"}},
         {{{1, "file:///Users/a/Work/"}, {2, "file:///Users/a/Work/"}}, {}}},
        {"KnownFolderWithoutDocumentStillMatchesByTitle",
         {finderWindow(1, "Work", kHere)},
         {{"Work", kFar, "file:///Users/a/Other/"}},
         {{1, "file:///Users/a/Work/"}},
         {{{1, "file:///Users/a/Other/"}}, {}}},
        {"ExtraDocumentIsIgnored",
         {finderWindow(1, "A", kHere), finderWindow(2, "B", kFar)},
         {{"C", kNudged, "file:///c/"}, {"B", kFar, "file:///b/"}, {"A", kHere, "file:///a/"}},
         {},
         {{{1, "file:///a/"}, {2, "file:///b/"}}, {}}},
        {"FewerDocumentsThanWindowsLeavesOneWithout",
         {finderWindow(1, "A", kHere), finderWindow(2, "B", kFar)},
         {{"B", kFar, "file:///b/"}},
         {},
         {{{2, "file:///b/"}}, {}}},
        {"NoDocumentsNoFolders", {finderWindow(1, "A", kHere)}, {}, {}, {{}, {}}},
    }),
    [](const auto& row) { return row.param.description; });

}  // namespace
}  // namespace stowmere
