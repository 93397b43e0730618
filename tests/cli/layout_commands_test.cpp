// The layout commands run as real `stowmere` processes on simulated desktops: the notices they
// print, their exit statuses, their JSON, and that a failing command leaves the layout folder
// exactly as it was.

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>

#include "support/process.h"
#include "support/temporary_folder.h"

namespace stowmere {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A display UUID of the demo world; disconnecting it leaves saved layouts with a display missing.
const std::string kStudio = "9A1B7F3C-5E2D-4F6A-8B1C-3D4E5F6A7B8C";

class LayoutCommandsScenario : public ::testing::Test {
 protected:
  // Each test gets a fresh demo world file in its own temporary folder. A failed creation is
  // reported but doesn't stop the test.
  LayoutCommandsScenario() {
    const auto created = testing::runStowmere({"sim", "init", world(), "--preset", "demo"});
    EXPECT_EQ(created.exitCode, 0) << created.err;
  }

  std::string world() const { return (temp_ / "world.json").string(); }
  fs::path data() const { return temp_ / "Profiles"; }

  // stowmere --window-system sim:WORLD --data-dir DATA --config-dir CONFIG ARGS…
  testing::ProcessResult run(std::vector<std::string> args, bool withWorld = true) {
    // The data and config folders always come first. The window system is put in front of them
    // only when withWorld is set, so the same helper runs commands with no desktop at all.
    std::vector<std::string> all{"--data-dir", data().string(), "--config-dir",
                                 (temp_ / "config").string()};
    if (withWorld) all.insert(all.begin(), {"--window-system", "sim:" + world()});
    all.insert(all.end(), args.begin(), args.end());
    // The process sees an empty DISPLAY and an XDG config folder inside the temporary folder.
    return testing::runStowmere(all,
                                {{"DISPLAY", ""}, {"XDG_CONFIG_HOME", (temp_ / "xdg").string()}});
  }
  // The order of the two inserts matters. For shuffle --seed 7, the world goes in after the
  // subcommand, then sim in front: sim shuffle WORLD --seed 7.
  testing::ProcessResult sim(std::vector<std::string> args) {
    args.insert(args.begin() + 1, world());
    args.insert(args.begin(), "sim");
    return testing::runStowmere(args);
  }

  // Every file of the layout folder (hidden ones too) with its content.
  std::map<std::string, std::string> dataFolder() const {
    std::map<std::string, std::string> files;
    // Paths are relative to the layout folder and folders map to a placeholder. Comparing two
    // snapshots therefore catches any added, removed or changed file.
    for (const auto& entry : fs::recursive_directory_iterator(data())) {
      files[fs::relative(entry.path(), data()).string()] =
          entry.is_regular_file() ? testing::readFile(entry.path()) : "(not a file)";
    }
    return files;
  }

  testing::TemporaryFolder temp_;
};

TEST_F(LayoutCommandsScenario, SaveThenRefuseADuplicateAndAnInvalidName) {
  const auto saved = run({"save", "Work"});
  EXPECT_EQ(saved.exitCode, 0) << saved.err;
  // The one window left out in the demo world is a full-screen Keynote window.
  EXPECT_EQ(saved.out, "“Work” was saved.\n1 window was left out: Keynote “Roadmap” is full "
                       "screen.\n");
  EXPECT_THAT(saved.err, HasSubstr("Saving “Work”…"));

  // The leading space doesn't make a new name: the save is refused as a duplicate of Work, with
  // nothing on standard output.
  const auto duplicate = run({"save", " Work"});
  EXPECT_EQ(duplicate.exitCode, 1);
  EXPECT_THAT(duplicate.err, HasSubstr("A layout named “Work” already exists.\n"));
  EXPECT_EQ(duplicate.out, "");

  // With --json, the refusal appears on standard output as a JSON document of outcome and notice.
  const auto invalid = run({"--json", "save", "Work/Home"});
  EXPECT_EQ(invalid.exitCode, 1);
  EXPECT_EQ(
      nlohmann::json::parse(invalid.out),
      (nlohmann::json{
          {"outcome", "failed"},
          {"notice",
           {{"kind", "failure"},
            {"message",
             "Use letters, numbers, spaces, hyphens, or underscores in the layout name."}}}}));
}

TEST_F(LayoutCommandsScenario, ApplyIsCompleteAfterAShuffleAndPartialWithoutADisplay) {
  ASSERT_EQ(run({"save", "Work"}).exitCode, 0);
  // Rearranges the simulated windows with seed 7 before applying.
  ASSERT_EQ(sim({"shuffle", "--seed", "7"}).exitCode, 0);

  const auto applied = run({"apply", "Work"});
  EXPECT_EQ(applied.exitCode, 0) << applied.err;
  EXPECT_EQ(applied.out, "“Work” was applied.\n");
  // Progress labels go to standard error; standard output holds only the final notice.
  for (const char* label :
       {"Applying “Work”…", "Preparing Desktops…", "Moving windows into place…"}) {
    EXPECT_THAT(applied.err, HasSubstr(label));
  }

  ASSERT_EQ(sim({"disconnect", kStudio}).exitCode, 0);
  const auto partial = run({"--json", "apply", "Work"});
  // With the Studio display disconnected, the apply is partial and exits with 3.
  EXPECT_EQ(partial.exitCode, 3) << partial.err;
  const auto document = nlohmann::json::parse(partial.out);
  const auto& report = document.at("report");
  const auto restored = report.at("restored").get<std::int64_t>();
  // Skipped and failed windows together count as not placed in the warning. Each restored or
  // not-placed window has one event in the report.
  const auto notPlaced =
      report.at("skipped").get<std::int64_t>() + report.at("failed").get<std::int64_t>();
  EXPECT_GT(restored, 0);
  EXPECT_GT(notPlaced, 1);
  EXPECT_EQ(document.at("notice"),
            (nlohmann::json{
                {"kind", "warning"},
                {"message", std::to_string(restored) + " windows placed; " +
                                std::to_string(notPlaced) + " windows couldn’t be placed."}}));
  EXPECT_EQ(report.at("events").size(), static_cast<std::size_t>(restored + notPlaced));
  EXPECT_TRUE(report.at("events")[0].contains("kind"));
}

TEST_F(LayoutCommandsScenario, RenameDeleteRecoverAndAutomaticApplyTellWhatTheyDid) {
  ASSERT_EQ(run({"save", "Work"}).exitCode, 0);
  ASSERT_EQ(sim({"disconnect", kStudio}).exitCode, 0);
  // Update re-saves Work with one display gone, which gives recover a previous version to bring
  // back.
  ASSERT_EQ(run({"update", "Work"}).out, "“Work” was updated.\n");

  // The steps run in order on one layout: rename to Office, recover, automatic apply on then off,
  // then delete. Afterwards the list is empty.
  const std::vector<std::pair<std::vector<std::string>, std::string>> steps = {
      {{"rename", "Work", "Office"}, "The layout was renamed.\n"},
      {{"recover", "Office"},
       "The previous version was recovered. Review its displays before turning on automatic "
       "apply.\n"},
      {{"auto", "Office", "on"},
       "“Office” will be applied automatically when these displays are connected.\n"},
      {{"auto", "Office", "off"}, "“Office” will no longer be applied automatically.\n"},
      {{"delete", "Office"}, "“Office” was deleted.\n"},
  };
  for (const auto& [args, expected] : steps) {
    const auto result = run(args);
    EXPECT_EQ(result.exitCode, 0) << args[0] << ": " << result.err;
    EXPECT_EQ(result.out, expected) << args[0];
  }
  EXPECT_EQ(run({"list"}).out, "No layouts saved yet.\n");
}

TEST_F(LayoutCommandsScenario, StoredLayoutsAreManagedWithoutAWindowSystem) {
  ASSERT_EQ(run({"save", "Work"}).exitCode, 0);
  // Passing withWorld false runs the command with no window system; managing stored layouts still
  // works.
  const auto renamed = run({"rename", "Work", "Office"}, false);
  EXPECT_EQ(renamed.exitCode, 0) << renamed.err;
  EXPECT_EQ(renamed.out, "The layout was renamed.\n");
  const auto automatic = run({"auto", "Office", "on"}, false);
  EXPECT_EQ(automatic.exitCode, 0) << automatic.err;

  // Acting on windows needs a desktop, and the message says how to name one.
  const auto save = run({"save", "Home"}, false);
  EXPECT_EQ(save.exitCode, 1);
  EXPECT_THAT(save.err, HasSubstr("--window-system sim:PATH"));
}

// After update and auto on, the list and show headers mark the layout as automatic with a previous
// version kept. The demo world gives 2 displays, 5 Desktops and 9 windows.
TEST_F(LayoutCommandsScenario, ListAndShowDescribeTheLayout) {
  ASSERT_EQ(run({"save", "Work"}).exitCode, 0);
  ASSERT_EQ(run({"update", "Work"}).exitCode, 0);
  ASSERT_EQ(run({"auto", "Work", "on"}).exitCode, 0);

  EXPECT_EQ(run({"list"}).out,
            "Work · automatic · previous version kept\n"
            "  Built-in Retina Display + Studio Display\n"
            "  2 displays · 5 Desktops · 9 windows\n");
  // The name is trimmed before lookup, so " Work " shows Work.
  const auto shown = run({"show", " Work "});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(shown.out,
            "Work\n"
            "Built-in Retina Display + Studio Display\n"
            "2 displays · 5 Desktops · 9 windows\n"
            "Applied automatically when these displays are connected\n"
            "Previous version kept\n"
            "\n"
            "Built-in Retina Display · 3 Desktops\n"
            "  Desktop 1: Finder, Safari\n"
            "  Desktop 2: Mail, Notes\n"
            "  Desktop 3: Terminal\n"
            "\n"
            "Studio Display · 2 Desktops\n"
            "  Desktop 1: Finder, Terminal\n"
            "  Desktop 2: Notes, Safari\n");
  // The JSON form gives each Desktop its application text, here Studio's second Desktop.
  const auto json = nlohmann::json::parse(run({"--json", "show", "Work"}).out);
  EXPECT_EQ(json.at("displays")[1].at("desktops")[1].at("applicationsText"), "Notes, Safari");
  EXPECT_EQ(json.at("profile").at("name"), "Work");
}

// The global options may come after the command as well, as the manual writes them: the same
// command either way prints the same.
TEST_F(LayoutCommandsScenario, GlobalOptionsWorkAfterTheCommandToo) {
  ASSERT_EQ(run({"save", "Work"}).exitCode, 0);
  struct Case {
    std::vector<std::string> before, after;
  };
  // Each pair runs the same command with --json before it and after it. Exit status and output
  // must match, and the output must be valid JSON.
  for (const auto& [before, after] : std::vector<Case>{
           {{"--json", "list"}, {"list", "--json"}},
           {{"--json", "show", "Work"}, {"show", "Work", "--json"}},
           {{"--json", "apply", "Work", "--dry-run"}, {"apply", "Work", "--dry-run", "--json"}},
           {{"--json", "status"}, {"status", "--json"}},
       }) {
    const auto first = run(before);
    const auto second = run(after);
    EXPECT_EQ(second.exitCode, first.exitCode) << after[0] << ": " << second.err;
    EXPECT_EQ(second.out, first.out) << after[0];
    EXPECT_TRUE(nlohmann::json::accept(second.out)) << after[0];
  }
  // The folders too: a layout folder given after the command is the one used.
  const auto elsewhere = testing::runStowmere(
      {"--window-system", "sim:" + world(), "list", "--json", "--data-dir",
       (temp_ / "Empty").string(), "--config-dir", (temp_ / "config").string()},
      {{"DISPLAY", ""}});
  // The listing is empty, which shows that the data folder given after the command was used rather
  // than the one holding Work.
  ASSERT_EQ(elsewhere.exitCode, 0) << elsewhere.err;
  EXPECT_EQ(nlohmann::json::parse(elsewhere.out).at("profiles"), nlohmann::json::array());
}

// Another tool wrote the name with a space in front: it is still the layout "Work", shown by that
// name and not saved over.
TEST_F(LayoutCommandsScenario, ALayoutNamedByAnotherToolKeepsItsName) {
  ASSERT_EQ(run({"save", "Work"}).exitCode, 0);
  const auto file = data() / "profile-576f726b.json";
  std::string text = testing::readFile(file);
  const auto at = text.find("\"name\": \"Work\"");
  ASSERT_NE(at, std::string::npos);
  // Offset 9 is the length of "name": " so the space lands just inside the opening quote, giving "
  // Work".
  text.insert(at + 9, " ");
  testing::writeFile(file, text);
  // The snapshot is taken after the edit, so the later check shows the refused save wrote nothing.
  const auto before = dataFolder();

  const auto saved = run({"save", "Work"});
  EXPECT_EQ(saved.exitCode, 1);
  EXPECT_THAT(saved.err, HasSubstr("A layout named “Work” already exists."));
  EXPECT_EQ(dataFolder(), before);
  // Show still finds the layout under its trimmed name.
  const auto shown = run({"show", "Work"});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
}

TEST_F(LayoutCommandsScenario, StatusShowsTheRuntimeTheWindowSystemTheSetupAndTheDisplays) {
  const auto status = run({"--json", "status"});
  EXPECT_EQ(status.exitCode, 0) << status.err;
  const auto document = nlohmann::json::parse(status.out);
  EXPECT_EQ(document.at("runtimeMessage"), "Ready · 2 displays connected");
  EXPECT_EQ(document.at("accessibilityTrusted"), true);
  EXPECT_EQ(document.at("separateSpacesEnabled"), true);
  EXPECT_EQ(document.at("spaceOrderStable"), true);
  EXPECT_EQ(document.at("displays").size(), 2u);
  EXPECT_EQ(document.at("windowSystem"),
            (nlohmann::json{{"identifier", "sim"},
                            {"name", "the simulated desktop “" + world() + "”"},
                            {"reason", "given with “--window-system”"}}));

  const auto human = run({"status"});
  EXPECT_EQ(human.exitCode, 0) << human.err;
  EXPECT_THAT(human.out, ::testing::StartsWith("Ready · 2 displays connected\n"
                                               "Window system: the simulated desktop “" +
                                               world() + "” (given with “--window-system”)\n"));

  // Without a window system, status still exits 0. It reports none and says how to name a
  // simulated desktop.
  const auto without = run({"status"}, false);
  EXPECT_EQ(without.exitCode, 0);
  EXPECT_THAT(without.out, HasSubstr("--window-system sim:PATH"));
  EXPECT_THAT(without.out, HasSubstr("\nWindow system: none\n"));
}

// Each refused command must exit 1, print its message on standard error, and leave the layout
// folder snapshot identical.
TEST_F(LayoutCommandsScenario, FailingCommandsLeaveTheLayoutFolderUnchanged) {
  ASSERT_EQ(run({"save", "Home"}).exitCode, 0);
  ASSERT_EQ(run({"save", "Work"}).exitCode, 0);
  const auto before = dataFolder();
  const std::string notFound =
      "The “Nope” layout couldn’t be found. Refresh the list, then try again.\n";

  const std::vector<std::pair<std::vector<std::string>, std::string>> failing = {
      {{"save", "Work"}, "A layout named “Work” already exists.\n"},
      {{"save", "Work/2"},
       "Use letters, numbers, spaces, hyphens, or underscores in the layout name.\n"},
      {{"rename", "Work", "Home"}, "A layout named “Home” already exists.\n"},
      {{"rename", "Work", "a:b"},
       "Use letters, numbers, spaces, hyphens, or underscores in the layout name.\n"},
      {{"recover", "Work"},
       "The “Work” layout couldn’t be found. Refresh the list, then try again.\n"},
      {{"show", "Nope"}, notFound},
      {{"update", "Nope"}, notFound},
      {{"apply", "Nope"}, notFound},
      {{"rename", "Nope", "Other"}, notFound},
      {{"delete", "Nope"}, notFound},
      {{"recover", "Nope"}, notFound},
      {{"auto", "Nope", "on"}, notFound},
  };
  for (const auto& [args, message] : failing) {
    const auto result = run(args);
    EXPECT_EQ(result.exitCode, 1) << ::testing::PrintToString(args);
    EXPECT_THAT(result.err, HasSubstr(message)) << ::testing::PrintToString(args);
    EXPECT_EQ(dataFolder(), before) << ::testing::PrintToString(args);
  }

  // A world file that doesn't exist is named, and nothing is changed either.
  const auto missing =
      testing::runStowmere({"--window-system", "sim:" + (temp_ / "nowhere.json").string(),
                            "--data-dir", data().string(), "save", "Other"});
  // A missing world file fails with its name in the message, and the layout folder stays as it
  // was.
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_THAT(missing.err, HasSubstr("nowhere.json"));
  EXPECT_EQ(dataFolder(), before);

  // Usage errors, an unknown auto value and a rename without a new name, exit 2 rather than 1 and
  // change nothing.
  for (const auto& usage :
       std::vector<std::vector<std::string>>{{"auto", "Work", "maybe"}, {"rename", "Work"}}) {
    EXPECT_EQ(run(usage).exitCode, 2) << ::testing::PrintToString(usage);
    EXPECT_EQ(dataFolder(), before);
  }
}

}  // namespace
}  // namespace stowmere
