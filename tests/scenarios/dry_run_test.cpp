// `stowmere apply NAME --dry-run` as scripts use it, on the demo simulated desktop: the desktop is
// byte for byte the same after it, and the apply that follows does what the plan said, window by
// window.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/process.h"
#include "support/temporary_folder.h"
#include "windowsystem/sim/presets.h"

namespace stowmere::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// The demo preset's built-in and studio display UUIDs, used to name displays in sim commands and
// to check the plan.
const std::string kBuiltIn = demoBuiltInDisplayUUID;
const std::string kStudio = demoStudioDisplayUUID;

// Every test gets a fresh temporary folder with a demo world and a "Work" layout saved from the
// preset's untouched window positions.
class DryRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(runStowmere({"sim", "init", world, "--preset", "demo"}).exitCode, 0);
    const auto saved = stowmere({"save", "Work"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
  }

  // Prepends the simulated window system and the test folder's data and config folders, so that
  // every run uses this test's desktop and layouts.
  ProcessResult stowmere(std::vector<std::string> args) const {
    args.insert(args.begin(),
                {"--window-system", "sim:" + world, "--data-dir", (folder / "data").string(),
                 "--config-dir", (folder / "config").string()});
    return runStowmere(args);
  }
  ProcessResult sim(std::vector<std::string> args) const {
    // The world file goes after the sim subcommand: {"show", "--json"} becomes sim show WORLD
    // --json.
    args.insert(args.begin() + 1, world);
    args.insert(args.begin(), "sim");
    return runStowmere(args);
  }
  // Returns the raw text of `sim show --json`, so comparing two results checks the desktop's view
  // byte for byte.
  std::string shown() const {
    const auto result = sim({"show", "--json"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
  }
  // Takes both the desktop's view and the world file's raw bytes before and after the dry run; the
  // expected exit is a parameter because a plan with skipped placements exits 3.
  json dryRun(int expectedExit) const {
    const auto before = shown();
    const auto file = readFile(world);
    const auto result = stowmere({"--json", "apply", "Work", "--dry-run"});
    EXPECT_EQ(result.exitCode, expectedExit) << result.out << result.err;
    EXPECT_EQ(shown(), before) << "the dry run changed the desktop";
    EXPECT_EQ(readFile(world), file);
    return json::parse(result.out);
  }

  TemporaryFolder folder;
  std::string world = (folder / "world.json").string();
};

// The Desktop ordinal of a Space of the `sim show --json` records: its place among its display's
// ordinary Desktops.
std::int64_t desktopOrdinal(const json& desktop, std::int64_t spaceIndex) {
  // Finds the display of the space with this index, then counts that display's non-full-screen
  // spaces in listed order. With spaces 1, 2 (full screen) and 3 on one display, space 3 gives 2.
  // An unknown or full-screen space gives 0.
  std::int64_t display = 0;
  for (const auto& space : desktop.at("spaces")) {
    if (space.at("index") == spaceIndex) display = space.at("display").get<std::int64_t>();
  }
  std::int64_t ordinal = 0;
  for (const auto& space : desktop.at("spaces")) {
    if (space.at("display") != display || space.at("is-native-fullscreen").get<bool>()) continue;
    ++ordinal;
    if (space.at("index") == spaceIndex) return ordinal;
  }
  return 0;
}

// Returns a pointer into desktop, to the first matching window, or nullptr if none matches; the
// pointer is valid only while desktop lives.
const json* windowWhere(const json& desktop, const std::function<bool(const json&)>& matches) {
  for (const auto& window : desktop.at("windows")) {
    if (matches(window)) return &window;
  }
  return nullptr;
}

// Every placement the plan places ends on its display, Desktop and frame; the report gives the
// plan's line for every placement, in order, after the Desktops and applications it tells of.
void expectTheApplyFollowedThePlan(const json& plan, const json& report, const json& after) {
  // Every placement's message is collected, but only placements with the outcome "place" are
  // checked against the windows' final positions.
  std::vector<std::string> planned;
  for (const auto& placement : plan.at("placements")) {
    planned.push_back(placement.at("event").at("message"));
    if (placement.at("outcome") != "place") continue;
    const auto& window = placement.at("window");
    // A placement with no window was filled by a window the app opened, so it is found by title
    // and app; the others are found by window number.
    const json* now =
        window.is_null()
            // One the application opened: the only window with the saved title of that app.
            ? windowWhere(after,
                          [&](const json& w) {
                            return w.at("title") == placement.at("title") &&
                                   w.at("app") == placement.at("app");
                          })
            : windowWhere(after, [&](const json& w) { return w.at("id") == window.at("number"); });
    ASSERT_NE(now, nullptr) << placement.dump();
    EXPECT_EQ(now->at("display"), placement.at("display").at("index")) << placement.dump();
    EXPECT_EQ(desktopOrdinal(after, now->at("space").get<std::int64_t>()),
              placement.at("desktop").get<std::int64_t>())
        << placement.dump();
    EXPECT_EQ(now->at("frame"), placement.at("frame")) << placement.dump();
  }
  std::vector<std::string> reported;
  for (const auto& event : report.at("events")) reported.push_back(event.at("message"));
  // The report begins with its Desktop and application events, so only its tail is compared. With
  // 5 reported and 3 planned messages, reported[2..4] must equal the plan in order.
  ASSERT_GE(reported.size(), planned.size());
  EXPECT_EQ(std::vector<std::string>(reported.end() - static_cast<std::ptrdiff_t>(planned.size()),
                                     reported.end()),
            planned);
  // The apply's counts agree with the plan: restored equals placed, and skipped plus failed equals
  // notPlaced.
  EXPECT_EQ(report.at("restored"), plan.at("placed"));
  EXPECT_EQ(report.at("skipped").get<std::int64_t>() + report.at("failed").get<std::int64_t>(),
            plan.at("notPlaced").get<std::int64_t>());
}

TEST_F(DryRunTest, ChangesNothingAndTheApplyThatFollowsDoesWhatItSaid) {
  // Scattered windows, a Desktop gone and Safari quit: the apply has all three phases to do.
  ASSERT_EQ(sim({"shuffle", "--seed", "7"}).exitCode, 0);
  // Removing the built-in display's third Desktop makes the plan create one Desktop.
  ASSERT_EQ(sim({"remove-desktop", kBuiltIn, "3"}).exitCode, 0);
  ASSERT_EQ(sim({"quit", "com.apple.Safari"}).exitCode, 0);

  // Exit 0, because every placement is planned as "place".
  const auto document = dryRun(0);
  EXPECT_EQ(document.at("notice").at("kind"), "info");
  EXPECT_THAT(document.at("notice").at("message").get<std::string>(),
              HasSubstr("Nothing was changed."));
  const auto& plan = document.at("plan");
  EXPECT_EQ(plan.at("notPlaced"), 0);
  ASSERT_EQ(plan.at("desktops").size(), 1u);
  EXPECT_EQ(plan.at("desktops")[0].at("display").at("uuid"), kBuiltIn);
  EXPECT_EQ(plan.at("desktops")[0].at("create"), 1);
  ASSERT_EQ(plan.at("applications").size(), 1u);
  EXPECT_EQ(plan.at("applications")[0].at("bundleIdentifier"), "com.apple.Safari");
  // Both ways of matching must appear: a window found by its title, and a window the reopened
  // Safari provides.
  bool opened = false, found = false;
  for (const auto& placement : plan.at("placements")) {
    EXPECT_EQ(placement.at("outcome"), "place") << placement.dump();
    opened = opened || placement.at("match") == "openedWindow";
    found = found || placement.at("match") == "title";
  }
  EXPECT_TRUE(opened && found);

  const auto applied = stowmere({"--json", "apply", "Work"});
  ASSERT_EQ(applied.exitCode, 0) << applied.out << applied.err;
  expectTheApplyFollowedThePlan(plan, json::parse(applied.out).at("report"), json::parse(shown()));
}

TEST_F(DryRunTest, PlacementsThatWouldNotBePlacedMakeItAWarningLikeThePartialApply) {
  ASSERT_EQ(sim({"shuffle", "--seed", "3"}).exitCode, 0);
  // With the studio display gone, its placements are skipped; both the dry run and the real apply
  // then exit 3 with a warning.
  ASSERT_EQ(sim({"disconnect", kStudio}).exitCode, 0);

  const auto document = dryRun(3);
  const auto& plan = document.at("plan");
  EXPECT_EQ(document.at("notice").at("kind"), "warning");
  EXPECT_GT(plan.at("notPlaced").get<std::int64_t>(), 0);
  for (const auto& placement : plan.at("placements")) {
    if (placement.at("outcome") == "place") continue;
    EXPECT_EQ(placement.at("outcome"), "skip");
    EXPECT_THAT(placement.at("event").at("message").get<std::string>(),
                HasSubstr("because its saved display isn’t connected."));
  }

  const auto applied = stowmere({"--json", "apply", "Work"});
  ASSERT_EQ(applied.exitCode, 3) << applied.out << applied.err;
  expectTheApplyFollowedThePlan(plan, json::parse(applied.out).at("report"), json::parse(shown()));
}

TEST_F(DryRunTest, PrintsOneLinePerPlacementThenTheNotice) {
  ASSERT_EQ(sim({"quit", "com.apple.Safari"}).exitCode, 0);
  const auto before = shown();
  const auto result = stowmere({"apply", "Work", "--dry-run"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(shown(), before);
  // Fragments of the plan's human-readable lines: a window line, its target, both kinds of match,
  // and the list of apps to open.
  for (const char* expected :
       {"(window 10", "→ Display 1, Desktop 1 at ", ": found by its title\n",
        ": a window Safari opens\n", "Apps to open:\n  Safari (com.apple.Safari)\n"}) {
    EXPECT_THAT(result.out, HasSubstr(expected));
  }
  // The notice comes last, after every placement line.
  EXPECT_THAT(result.out, ::testing::EndsWith("Nothing was changed.\n"));
}

// One misuse case: a test name, the arguments, the exit code it expects, and a fragment of the
// expected stderr.
struct Misuse {
  std::string description;
  std::vector<std::string> args;
  int exitCode;
  std::string message;
};
// Lets GoogleTest print the case by its description instead of dumping its bytes.
void PrintTo(const Misuse& c, std::ostream* os) { *os << c.description; }

class DryRunMisuseTest : public DryRunTest, public ::testing::WithParamInterface<Misuse> {};

TEST_P(DryRunMisuseTest, FailsAndChangesNothing) {
  const auto before = shown();
  const auto result = stowmere(GetParam().args);
  EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.out << result.err;
  EXPECT_THAT(result.err, HasSubstr(GetParam().message));
  EXPECT_EQ(shown(), before);
}

// An unknown layout exits 1 with its message. --dry-run on any command other than apply, or placed
// before the command, exits 2 with an error that names the option. The lambda names each instance
// after its description.
INSTANTIATE_TEST_SUITE_P(
    Cases, DryRunMisuseTest,
    ::testing::Values(
        Misuse{"UnknownLayout",
               {"apply", "Missing", "--dry-run"},
               1,
               "The “Missing” layout couldn’t be found. Refresh the list, then try again."},
        Misuse{"OnSave", {"save", "Other", "--dry-run"}, 2, "--dry-run"},
        Misuse{"OnUpdate", {"update", "Work", "--dry-run"}, 2, "--dry-run"},
        Misuse{"BeforeTheCommand", {"--dry-run", "apply", "Work"}, 2, "--dry-run"}),
    [](const auto& c) { return c.param.description; });

}  // namespace
}  // namespace stowmere::testing
