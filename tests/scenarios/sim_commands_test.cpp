// The `sim` commands as scripts use them: the real stowmere binary on a world file, checked
// through `sim show --json`.

#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/process.h"
#include "support/temporary_folder.h"

namespace stowmere::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// The identifier of the demo's Display 1; the picture test expects it after "Display 1 · ". The
// tests use it wherever a command takes a display.
constexpr const char* builtIn = "37D8832A-2D66-02CA-B9F7-8F30A301B230";
// The demo's second display: a window moved here reports display 2, and disconnecting it leaves
// one display.
constexpr const char* studio = "9A1B7F3C-5E2D-4F6A-8B1C-3D4E5F6A7B8C";

// Each test gets a new temporary folder holding a demo world at world.json, so no test sees
// another's changes.
class SimCommandsTest : public ::testing::Test {
 protected:
  TemporaryFolder folder;
  // This works only because `folder` is declared above it, since members are initialized in
  // declaration order.
  std::string path = (folder / "world.json").string();

  // An ASSERT here stops the test at once, so no test runs on a world that failed to initialize.
  void SetUp() override { ASSERT_EQ(sim({"init", path, "--preset", "demo"}).exitCode, 0); }

  // Takes the arguments by value, so inserting "sim" never changes the caller's vector.
  static ProcessResult sim(std::vector<std::string> args) {
    args.insert(args.begin(), "sim");
    return runStowmere(args);
  }
  // Uses EXPECT, because ASSERT can't return from a function that returns a value; if the command
  // fails, `json::parse` of its output throws instead.
  json show() const {
    const auto result = sim({"show", path, "--json"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return json::parse(result.out);
  }
  // The pointer points into `world` and stays valid only while that json lives. It is null when no
  // window has the id.
  static const json* window(const json& world, std::int64_t id) {
    for (const auto& w : world.at("windows")) {
      if (w.at("id") == id) return &w;
    }
    return nullptr;
  }
  // The ids are sorted, so the result doesn't depend on the order of the windows array.
  static std::vector<std::int64_t> windowsOnDisplay(const json& world, std::int64_t display) {
    std::vector<std::int64_t> ids;
    for (const auto& w : world.at("windows")) {
      if (w.at("display") == display) ids.push_back(w.at("id").get<std::int64_t>());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }
};

TEST_F(SimCommandsTest, InitAndShowPictureTheDemoDesktop) {
  const auto picture = sim({"show", path});
  ASSERT_EQ(picture.exitCode, 0) << picture.err;
  for (const char* expected : {"Display 1 · 37D8832A-2D66-02CA-B9F7-8F30A301B230", "Display 2 · ",
                               "  Desktop 3", "  Full-screen Space", "Finder — “Documents”",
                               "Keynote — “Roadmap”", "Not running: Xcode (com.apple.dt.Xcode)"}) {
    EXPECT_THAT(picture.out, HasSubstr(expected));
  }

  const auto world = show();
  // Exactly three top-level keys: displays, spaces and windows, with nothing else such as the
  // recorded events.
  EXPECT_EQ(world.size(), 3u);
  EXPECT_EQ(world.at("displays").size(), 2u);
  EXPECT_EQ(world.at("spaces").size(), 6u);
  EXPECT_EQ(world.at("windows").size(), 10u);
  // The key counts pin down the JSON shape, so adding or dropping a key fails here.
  EXPECT_EQ(world.at("displays")[0].size(), 6u) << "every key of a display";
  EXPECT_EQ(world.at("spaces")[0].size(), 8u) << "every key of a Space";
  EXPECT_EQ(world.at("windows")[0].size(), 18u) << "every key of a window (no document URL here)";

  // Running init on a world that already exists is refused with exit code 1, and the message names
  // the path.
  const auto again = sim({"init", path});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_THAT(again.err, HasSubstr(path));
}

TEST_F(SimCommandsTest, ShuffleMovesWindowsAndTheSameSeedGivesTheSameShuffle) {
  const auto before = show();
  const std::string other = (folder / "other.json").string();
  ASSERT_EQ(sim({"init", other}).exitCode, 0);
  ASSERT_EQ(sim({"shuffle", path, "--seed", "11"}).exitCode, 0);
  ASSERT_EQ(sim({"shuffle", other, "--seed", "11"}).exitCode, 0);

  const auto after = show();
  // The windows must differ from before, so seed 11 has to move at least one window.
  EXPECT_NE(after.at("windows"), before.at("windows"));
  // The same seed on two files must leave both worlds identical as JSON.
  EXPECT_EQ(json::parse(sim({"show", other, "--json"}).out), after);
  EXPECT_THAT(sim({"show", path}).out, HasSubstr("Display 1"));
}

TEST_F(SimCommandsTest, MissingAndMalformedWorldsAreNamed) {
  const std::string missing = (folder / "missing.json").string();
  auto result = sim({"show", missing});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.err, HasSubstr("“" + missing + "”"));

  const std::string broken = (folder / "broken.json").string();
  // The JSON stops after a key, so the file can't be parsed as a world.
  writeFile(broken, "{\"format\": ");
  result = sim({"move", broken, "101", "--desktop", "2"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.err, HasSubstr("“" + broken + "” is not a simulated desktop"));
}

// Exit code 2 marks arguments rejected for their form. Exit code 1 marks well-formed arguments
// that name something the world lacks.
struct BadCommand {
  std::string description;
  std::vector<std::string> args;  // PATH is inserted after the first one
  int exitCode;
  std::string message;
};
// gtest prints a failing parameter with this, using its description instead of a dump of its
// bytes.
void PrintTo(const BadCommand& c, std::ostream* os) { *os << c.description; }

class SimBadCommandTest : public SimCommandsTest,
                          public ::testing::WithParamInterface<BadCommand> {};

TEST_P(SimBadCommandTest, FailsClearlyAndChangesNothing) {
  const auto before = readFile(path);
  auto args = GetParam().args;
  // The path goes right after the subcommand: {"move", "abc"} becomes move PATH abc.
  args.insert(args.begin() + 1, path);
  const auto result = sim(args);
  EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
  EXPECT_THAT(result.err, HasSubstr(GetParam().message));
  // The world file must be unchanged byte for byte after the failed command.
  EXPECT_EQ(readFile(path), before);
}

// The last argument names each instance after its description, so descriptions must be unique and
// valid test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimBadCommandTest,
    ::testing::Values(
        BadCommand{"WindowNotANumber", {"move", "abc"}, 2, "WINDOW"},
        BadCommand{"FrameWithThreeNumbers", {"move", "101", "--frame", "1,2,3"}, 2, "--frame"},
        BadCommand{"FrameWithZeroWidth", {"move", "101", "--frame", "1,2,0,4"}, 2, "--frame"},
        BadCommand{"DesktopZero", {"move", "101", "--desktop", "0"}, 2, "--desktop"},
        BadCommand{"UnknownPreset", {"init", "--preset", "party"}, 2, "--preset"},
        BadCommand{"SeedNotANumber", {"shuffle", "--seed", "x"}, 2, "--seed"},
        BadCommand{"RemoveDesktopZero", {"remove-desktop", builtIn, "0"}, 2, "N"},
        BadCommand{"UnknownWindow", {"close", "999"}, 1, "No window has the number 999."},
        BadCommand{"UnknownDisplay", {"disconnect", "NOPE"}, 1, "“NOPE”"},
        BadCommand{"MissingDesktop", {"move", "101", "--desktop", "7"}, 1, "has no Desktop 7"},
        BadCommand{"UnknownApplication", {"launch", "com.example.None"}, 1, "“com.example.None”"},
        BadCommand{
            "QuitWhatIsNotRunning", {"quit", "com.apple.dt.Xcode"}, 1, "“Xcode” isn’t running."}),
    [](const auto& c) { return c.param.description; });

TEST_F(SimCommandsTest, MovePutsAWindowOnTheDisplayDesktopAndFrameAsked) {
  ASSERT_EQ(sim({"move", path, "103", "--display", studio, "--desktop", "2", "--frame",
                 "1800,-100,640,480"})
                .exitCode,
            0);
  // Copies the window out of the temporary from `show()`; dereferencing assumes window 103 exists.
  const auto moved = *window(show(), 103);
  EXPECT_EQ(moved.at("display"), 2);
  EXPECT_EQ(moved.at("space"), 6) << "Desktop 2 of the second display";
  EXPECT_EQ(moved.at("frame"), (json{{"x", 1800}, {"y", -100}, {"w", 640}, {"h", 480}}));
  // After the move to Desktop 2 of the second display, the window is expected not to be visible.
  EXPECT_EQ(moved.at("is-visible"), false);
}

TEST_F(SimCommandsTest, CloseRemovesTheWindow) {
  ASSERT_EQ(sim({"close", path, "105"}).exitCode, 0);
  const auto world = show();
  EXPECT_EQ(window(world, 105), nullptr);
  EXPECT_EQ(world.at("windows").size(), 9u);
}

TEST_F(SimCommandsTest, QuitThenLaunchReopensTheSameWindowsAMomentLater) {
  ASSERT_EQ(sim({"quit", path, "com.apple.Safari"}).exitCode, 0);
  // Windows 103 and 104 belong to Safari, so quitting it removes both.
  EXPECT_EQ(window(show(), 103), nullptr);
  EXPECT_EQ(window(show(), 104), nullptr);
  ASSERT_EQ(sim({"launch", path, "com.apple.Safari"}).exitCode, 0);

  // The windows come back after half a second of wall-clock time; poll for them.
  std::vector<json> safari;
  // The 10-second deadline bounds the wait. The loop ends as soon as two Safari windows appear.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (safari.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Cleared on each pass, so windows found in an earlier poll are not counted twice.
    safari.clear();
    const auto world = show();
    for (const auto& w : world.at("windows")) {
      if (w.at("app") == "Safari") safari.push_back(w);
    }
  }
  ASSERT_EQ(safari.size(), 2u);
  EXPECT_EQ(safari[0].at("title"), "Stowmere — Home");
  EXPECT_EQ(safari[1].at("title"), "Release Notes");
  EXPECT_GT(safari[0].at("id").get<std::int64_t>(), 110) << "new window numbers";
  EXPECT_EQ(safari[1].at("display"), 2) << "reopened where it was";
}

TEST_F(SimCommandsTest, DisconnectMovesWindowsToTheMainDisplayAndConnectBringsDesktopsBackEmpty) {
  ASSERT_EQ(sim({"disconnect", path, studio}).exitCode, 0);
  auto world = show();
  EXPECT_EQ(world.at("displays").size(), 1u);
  // All ten windows land on the remaining display, and each listed window from the second display
  // goes to Space 1.
  EXPECT_EQ(windowsOnDisplay(world, 1).size(), 10u);
  for (const auto id : {102, 104, 107, 109}) EXPECT_EQ(window(world, id)->at("space"), 1) << id;

  ASSERT_EQ(sim({"connect", path, studio}).exitCode, 0);
  world = show();
  ASSERT_EQ(world.at("displays").size(), 2u);
  // The reconnected display gets two Spaces back, but no window returns to it.
  EXPECT_EQ(world.at("displays")[1].at("spaces").size(), 2u);
  EXPECT_TRUE(windowsOnDisplay(world, 2).empty());
}

TEST_F(SimCommandsTest, RemovedDesktopHandsItsWindowsToTheDesktopBefore) {
  ASSERT_EQ(sim({"remove-desktop", path, builtIn, "3"}).exitCode, 0);
  const auto world = show();
  // Display 1 keeps three Spaces after Desktop 3 goes, and window 106 moves to Space 2.
  EXPECT_EQ(world.at("displays")[0].at("spaces").size(), 3u);
  EXPECT_EQ(window(world, 106)->at("space"), 2);
}

TEST_F(SimCommandsTest, WakeAndUnlockAreRecordedForMonitors) {
  ASSERT_EQ(sim({"wake", path}).exitCode, 0);
  // Here --json comes before "sim", and the output is a JSON object that carries a notice.
  const auto unlock = runStowmere({"--json", "sim", "unlock", path});
  ASSERT_EQ(unlock.exitCode, 0);
  EXPECT_EQ(json::parse(unlock.out).at("notice").at("message"), "The session was unlocked.");
  // Events are read from the file itself, since `show --json` has only its three keys.
  const auto events = json::parse(readFile(path)).at("events");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].at("kind"), "wake");
  EXPECT_EQ(events[1].at("kind"), "unlock");
  // Sequence numbers rise in the order the events were recorded.
  EXPECT_LT(events[0].at("sequence").get<int>(), events[1].at("sequence").get<int>());
}

}  // namespace
}  // namespace stowmere::testing
