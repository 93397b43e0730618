/*
 * Tests how Finder window folders are obtained. An AppleScript-backed provider runs a single
 * script through a scripted runner. It keeps only well-formed items from the list reply and turns
 * script failures into error cases. finderFolderMap combines managed Finder windows with the
 * provider's answers. It asks the provider only when some window lacks a usable file URL, and it
 * throws when a window's folder stays unknown or can't be told apart from a lookalike's.
 */
#include "capture/finder_window_documents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/errors.h"

namespace stowmere {
namespace {

using Case = StowmereError::Case;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// documentURL is absent unless given; such a window has to get its folder through the provider.
ManagedWindow finderWindow(std::int64_t id, std::string title, WindowFrame frame,
                           std::optional<std::string> documentURL = std::nullopt) {
  return {.id = id,
          .app = "Finder",
          .title = std::move(title),
          .frame = frame,
          .documentURL = std::move(documentURL)};
}

// In the map test, a window at kHere titled A gets the folder of the listed document C at kNudged,
// two points off. kFar is nowhere near either.
constexpr WindowFrame kHere{100, 100, 800, 500};
constexpr WindowFrame kNudged{102, 100, 800, 500};  // 2 points to the right
constexpr WindowFrame kFar{900, 300, 600, 400};

// A script runner that answers with a prepared reply and remembers what it ran.
class ScriptedRunner final : public AppleScriptRunning {
 public:
  explicit ScriptedRunner(std::variant<AppleEventDescriptor, AppleScriptFailure> reply)
      : reply_(std::move(reply)) {}
  // Records every script source it is handed and gives back the same prepared reply each time.
  std::variant<AppleEventDescriptor, AppleScriptFailure> run(const std::string& source) override {
    sources.push_back(source);
    return reply_;
  }
  std::vector<std::string> sources;

 private:
  std::variant<AppleEventDescriptor, AppleScriptFailure> reply_;
};

// One reply item as the script returns it: title, URL, then left, top, right and bottom edges.
AppleEventDescriptor item(std::string title, std::string url, int left, int top, int right,
                          int bottom) {
  using D = AppleEventDescriptor;
  return D::list({D::string(std::move(title)), D::string(std::move(url)), D::integer(left),
                  D::integer(top), D::integer(right), D::integer(bottom)});
}

// Of the eight items, only Documents and Desktop survive. The dropped items have zero width, a
// non-file URL, bottom above top, a missing title, five elements or an unparsable URL. Right and
// bottom become width and height: 10,20 to 810,520 gives 800 by 500, and -50 to 50 gives width
// 100.
TEST(AppleScriptFinderProviderTest, RunsTheTenLineScriptAndKeepsWellFormedItems) {
  using D = AppleEventDescriptor;
  AppleEventDescriptor missingTitle = item("x", "file:///x/", 0, 0, 10, 10);
  // Removing the string value makes the title element unreadable while keeping all six elements.
  missingTitle.items[0].stringValue.reset();
  AppleEventDescriptor fiveElements = item("Five", "file:///five/", 0, 0, 10, 10);
  fiveElements.items.pop_back();
  ScriptedRunner runner(D::list({
      item("Documents", "file:///Users/a/Documents/", 10, 20, 810, 520),
      item("Flat", "file:///flat/", 100, 100, 100, 400),    // zero width
      item("Web", "https://example.com/", 0, 0, 100, 100),  // not a file URL
      item("Upside down", "file:///u/", 0, 400, 100, 100),  // bottom above top
      missingTitle,
      fiveElements,
      item("Not a URL", "not a url at all", 0, 0, 100, 100),
      item("Desktop", "file:///Users/a/Desktop/", -50, 0, 50, 60),
  }));
  AppleScriptFinderWindowDocumentProvider provider(runner);

  EXPECT_THAT(
      provider.finderWindowDocuments(),
      ElementsAre(
          FinderWindowDocument{"Documents", {10, 20, 800, 500}, "file:///Users/a/Documents/"},
          FinderWindowDocument{"Desktop", {-50, 0, 100, 60}, "file:///Users/a/Desktop/"}));
  ASSERT_EQ(runner.sources.size(), 1u);
  const std::string& script = runner.sources.front();
  // Nine newlines means ten lines of script. Its opening, closing and target-URL lines are
  // compared literally.
  EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 9);
  EXPECT_TRUE(script.starts_with("tell application \"Finder\"\n    set windowDocuments to {}\n"));
  EXPECT_TRUE(script.ends_with("\n    return windowDocuments\nend tell"));
  EXPECT_NE(script.find("\n        set targetURL to URL of (target of finderWindow)\n"),
            std::string::npos);
}

TEST(AppleScriptFinderProviderTest, EmptyReplyGivesNoDocuments) {
  ScriptedRunner runner(AppleEventDescriptor::list({}));
  EXPECT_THAT(AppleScriptFinderWindowDocumentProvider(runner).finderWindowDocuments(), IsEmpty());
}

// Only executionFailed with number -1743 maps to the missing Automation permission. Another
// number, no number, or a script that couldn't be created all map to a folder read failure,
// whatever the number.
TEST(AppleScriptFinderProviderTest, ScriptFailuresBecomeFinderErrors) {
  using Kind = AppleScriptFailure::Kind;
  const struct {
    std::string description;
    AppleScriptFailure failure;
    Case expected;
  } cases[] = {
      {"not permitted", {Kind::executionFailed, -1743}, Case::finderAutomationPermissionMissing},
      {"other error", {Kind::executionFailed, -1728}, Case::finderFolderReadFailed},
      {"no number", {Kind::executionFailed, std::nullopt}, Case::finderFolderReadFailed},
      {"script not created", {Kind::scriptNotCreated, -1743}, Case::finderFolderReadFailed},
  };
  for (const auto& c : cases) {
    ScriptedRunner runner(c.failure);
    try {
      AppleScriptFinderWindowDocumentProvider(runner).finderWindowDocuments();
      // Reached only when the call returned instead of throwing.
      ADD_FAILURE() << c.description;
    } catch (const StowmereError& error) {
      EXPECT_EQ(error.errorCase(), c.expected) << c.description;
    }
  }
}

// A provider that answers from a list and counts how often it was asked.
class ListedDocuments final : public FinderWindowDocumentProviding {
 public:
  std::vector<FinderWindowDocument> documents;
  int asked = 0;
  std::vector<FinderWindowDocument> finderWindowDocuments() override {
    ++asked;
    return documents;
  }
};

// With no windows, or only windows carrying file URLs, the map is empty and the provider is never
// called. Once one window's URL isn't a file URL, the provider is asked once and both windows get
// folders.
TEST(FinderFolderMapTest, FinderIsAskedOnlyWhenAWindowLacksItsOwnFolder) {
  ListedDocuments finder;
  EXPECT_THAT(finderFolderMap({}, finder), IsEmpty());
  EXPECT_THAT(finderFolderMap({finderWindow(1, "A", kHere, "file:///a/"),
                               finderWindow(2, "B", kFar, "file:///b/")},
                              finder),
              IsEmpty());
  EXPECT_EQ(finder.asked, 0);

  finder.documents = {{"B", kFar, "file:///b/"}, {"C", kNudged, "file:///c/"}};
  const auto folders = finderFolderMap({finderWindow(1, "A", kHere, "https://not-a-folder/"),
                                        finderWindow(2, "B", kFar, "file:///b/")},
                                       finder);
  EXPECT_EQ(finder.asked, 1);
  EXPECT_EQ(folders, (std::map<std::int64_t, std::string>{{1, "file:///c/"}, {2, "file:///b/"}}));
}

// Two windows alike in title and frame, with two listed folders that differ, throw
// finderWindowMatchAmbiguous. A window the provider doesn't list throws finderFolderReadFailed.
TEST(FinderFolderMapTest, AWindowLeftWithoutAFolderFailsTheCapture) {
  ListedDocuments finder;
  finder.documents = {{"Downloads", kHere, "file:///one/"}, {"Downloads", kHere, "file:///two/"}};
  const std::vector<ManagedWindow> twins{finderWindow(1, "Downloads", kHere),
                                         finderWindow(2, "Downloads", kHere)};
  try {
    finderFolderMap(twins, finder);
    ADD_FAILURE() << "expected ambiguity";
  } catch (const StowmereError& error) {
    EXPECT_EQ(error.errorCase(), Case::finderWindowMatchAmbiguous);
  }

  finder.documents = {};
  try {
    finderFolderMap({finderWindow(1, "A", kHere)}, finder);
    ADD_FAILURE() << "expected a read failure";
  } catch (const StowmereError& error) {
    EXPECT_EQ(error.errorCase(), Case::finderFolderReadFailed);
  }
}

}  // namespace
}  // namespace stowmere
