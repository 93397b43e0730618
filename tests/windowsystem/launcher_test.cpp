#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>

#include "model/url.h"
#include "platform/posix/posix_folder_inspector.h"
#include "platform/testing/virtual_clock.h"
#include "support/temporary_folder.h"
#include "windowsystem/safe_folder_url.h"
#include "windowsystem/workspace_application_launcher.h"

namespace stowmere::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

WindowPlacement placement(std::string app, std::string bundle, std::string title) {
  WindowPlacement p;
  p.app = std::move(app);
  p.bundleIdentifier = std::move(bundle);
  p.title = std::move(title);
  return p;
}

// A workspace whose answers each test scripts. Completions are held until a test releases them,
// unless the application is set to answer at once.
class ScriptedWorkspace final : public WorkspaceAccessing {
 public:
  struct Request {
    std::vector<std::string> urls;  // empty for an application opening
    std::string application;
    WorkspaceOpenConfiguration configuration;
    OpenCompletion completion;
  };
  std::map<std::string, std::string> installed;  // bundle identifier → application URL
  std::map<std::string, bool> answersAtOnce;     // application URL → success reported at once
  std::set<std::string> running;
  std::filesystem::path home = "/home/demo";
  std::vector<Request> requests;

  bool isApplicationRunning(const std::string& bundle) override { return running.contains(bundle); }
  std::optional<std::string> applicationURL(const std::string& bundle) override {
    const auto found = installed.find(bundle);
    if (found == installed.end()) return std::nullopt;
    return found->second;
  }
  void openApplication(const std::string& url, const WorkspaceOpenConfiguration& configuration,
                       OpenCompletion completion) override {
    issue({{}, url, configuration, std::move(completion)});
  }
  void openURLs(const std::vector<std::string>& urls, const std::string& url,
                const WorkspaceOpenConfiguration& configuration,
                OpenCompletion completion) override {
    issue({urls, url, configuration, std::move(completion)});
  }
  std::filesystem::path homeDirectory() override { return home; }

 private:
  void issue(Request request) {
    const auto answer = answersAtOnce.find(request.application);
    if (answer != answersAtOnce.end()) request.completion(answer->second);
    requests.push_back(std::move(request));
  }
};

class LauncherTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  ScriptedWorkspace workspace;
  PosixFolderInspector folders;
  WorkspaceApplicationLauncher launcher{workspace, folders, clock};
  RestoreCancellationToken token;

  LauncherTest() {
    workspace.installed = {{"com.a", "file:///Applications/A.app/"},
                           {"com.b", "file:///Applications/B.app/"},
                           {"com.slow", "file:///Applications/Slow.app/"},
                           {"com.apple.finder", "file:///System/Finder.app/"}};
    workspace.answersAtOnce = {{"file:///Applications/A.app/", true},
                               {"file:///Applications/B.app/", false},
                               {"file:///System/Finder.app/", true}};
  }
};

TEST_F(LauncherTest, AnEmptyListReturnsAtOnce) {
  EXPECT_THAT(launcher.launchApplications({}, token, 4), IsEmpty());
  EXPECT_EQ(clock.slept(), Duration::zero());
  EXPECT_THAT(workspace.requests, IsEmpty());
}

TEST_F(LauncherTest, OpensEachInstalledApplicationOnceWithoutActivatingIt) {
  const auto opened =
      launcher.launchApplications({"com.b", "com.missing", "com.a", "com.a"}, token, 4);
  EXPECT_THAT(opened,
              ElementsAre("com.a"));  // B reported an error, the missing one isn't installed
  ASSERT_EQ(workspace.requests.size(), 2u);
  EXPECT_EQ(workspace.requests[0].application, "file:///Applications/A.app/");
  EXPECT_EQ(workspace.requests[1].application, "file:///Applications/B.app/");
  EXPECT_EQ(workspace.requests[0].configuration, (WorkspaceOpenConfiguration{false, false, false}));
  EXPECT_EQ(clock.slept(), Duration::zero());  // every answer was in: no waiting
}

TEST_F(LauncherTest, WaitsUntilTheDeadlineAndIgnoresLateAnswers) {
  const auto opened = launcher.launchApplications({"com.slow", "com.a"}, token, 4);
  EXPECT_THAT(opened, ElementsAre("com.a"));
  EXPECT_EQ(clock.slept(), 4s);
  // The slow application answers after the call returned: only its own batch hears of it.
  ASSERT_EQ(workspace.requests.size(), 2u);
  workspace.requests[1].completion(true);
  EXPECT_THAT(opened, ElementsAre("com.a"));
}

TEST_F(LauncherTest, CancellationEndsTheWaitWithinOneSlice) {
  workspace.answersAtOnce.erase("file:///Applications/A.app/");
  token.cancel();
  EXPECT_THAT(launcher.launchApplications({"com.a"}, token, 4), IsEmpty());
  EXPECT_LE(clock.slept(), 100ms);
}

TEST_F(LauncherTest, OpensSavedFinderFoldersSafely) {
  TemporaryFolder root;
  std::filesystem::create_directories(root / "Docs");
  workspace.home = root.path();
  auto docs = placement("Finder", "com.apple.finder", "Docs");
  docs.documentURL = fileURLString((root / "Docs").string()) + "/";
  auto remote = docs;
  remote.documentURL = "file://server.example/Docs/";
  auto notes = placement("Notes", "com.apple.Notes", "Ideas");

  EXPECT_THAT(launcher.openFinderFolders({docs, notes, remote}, token),
              ElementsAre("com.apple.finder"));
  ASSERT_EQ(workspace.requests.size(), 2u);
  const auto canonical = std::filesystem::canonical(root.path());
  EXPECT_THAT(workspace.requests[0].urls,
              ElementsAre(fileURLString((canonical / "Docs").string()) + "/"));
  EXPECT_THAT(workspace.requests[1].urls, ElementsAre(fileURLString(root.path().string()) + "/"));
  EXPECT_EQ(workspace.requests[0].application, "file:///System/Finder.app/");

  workspace.requests.clear();
  EXPECT_THAT(launcher.openFinderFolders({notes}, token), IsEmpty());
  workspace.installed.erase("com.apple.finder");
  EXPECT_THAT(launcher.openFinderFolders({docs}, token), IsEmpty());
  EXPECT_THAT(workspace.requests, IsEmpty());
}

// ---- Which folder is safe to open, on the real file system ----

struct FolderCase {
  std::string description;
  std::function<std::optional<std::string>(const std::filesystem::path& root)> savedURL;
  std::optional<std::string> expectedBelowRoot;  // nothing: the home folder
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.description; }

std::string urlOf(const std::filesystem::path& path) { return fileURLString(path.string()) + "/"; }

std::vector<FolderCase> folderCases() {
  return {
      {"AnOrdinaryFolder", [](const auto& root) { return urlOf(root / "Plain"); }, "Plain"},
      {"LocalhostIsLocal",
       [](const auto& root) { return "file://localhost" + (root / "Plain").string() + "/"; },
       "Plain"},
      {"DotSegmentsAreResolved",
       [](const auto& root) { return urlOf(root / "Plain" / ".." / "Plain"); }, "Plain"},
      {"ASymlinkIsFollowed", [](const auto& root) { return urlOf(root / "Link"); }, "Plain"},
      {"InsideAnApplicationInAnyCase",
       [](const auto& root) { return urlOf(root / "Tool.APP" / "Contents"); }, std::nullopt},
      {"AnApplicationItself", [](const auto& root) { return urlOf(root / "Tool.APP"); },
       std::nullopt},
      {"InsideAPackage",
       [](const auto& root) { return urlOf(root / "Archive.data" / "Contents" / "Resources"); },
       std::nullopt},
      {"ASymlinkIntoAnApplication", [](const auto& root) { return urlOf(root / "Sneaky"); },
       std::nullopt},
      {"ADeletedFolder", [](const auto& root) { return urlOf(root / "Gone"); }, std::nullopt},
      {"AFileIsNoFolder", [](const auto& root) { return urlOf(root / "Plain" / "note.txt"); },
       std::nullopt},
      {"AnotherHost", [](const auto&) { return "file://server.example/Users/"; }, std::nullopt},
      {"AUserName", [](const auto& root) { return "file://ana@" + (root / "Plain").string(); },
       std::nullopt},
      {"AUserAndPassword",
       [](const auto& root) { return "file://ana:secret@localhost" + (root / "Plain").string(); },
       std::nullopt},
      {"NotAFileURL", [](const auto&) { return "https://example.com/Plain/"; }, std::nullopt},
      {"NoURLAtAll", [](const auto&) { return std::nullopt; }, std::nullopt},
  };
}

class SafeFolderURLTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(SafeFolderURLTest, OpensOnlyPlainLocalFolders) {
  TemporaryFolder temporary;
  const auto root = std::filesystem::canonical(temporary.path());
  std::filesystem::create_directories(root / "Home");
  std::filesystem::create_directories(root / "Plain");
  writeFile(root / "Plain" / "note.txt", "x");
  std::filesystem::create_directories(root / "Tool.APP" / "Contents");
  std::filesystem::create_directories(root / "Archive.data" / "Contents" / "Resources");
  writeFile(root / "Archive.data" / "Contents" / "Info.plist", "<plist/>");
  std::filesystem::create_directory_symlink(root / "Plain", root / "Link");
  std::filesystem::create_directory_symlink(root / "Tool.APP" / "Contents", root / "Sneaky");

  WindowPlacement saved;
  saved.documentURL = GetParam().savedURL(root);
  PosixFolderInspector folders;
  const auto expected = urlOf(root / GetParam().expectedBelowRoot.value_or("Home"));
  EXPECT_EQ(safeFolderURL(saved, root / "Home", folders), expected);
}

INSTANTIATE_TEST_SUITE_P(Launcher, SafeFolderURLTest, ::testing::ValuesIn(folderCases()),
                         [](const auto& row) { return row.param.description; });

}  // namespace
}  // namespace stowmere::testing
