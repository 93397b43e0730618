// `stowmere list` run as a real process against layout folders.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "model/iso8601.h"
#include "model/profile_json.h"
#include "support/process.h"
#include "support/temporary_folder.h"

namespace stowmere {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Builds a layout with one display layout per count, ids "D0", "D1" and so on, and that many
// Terminal windows, all on D0 and space 1, with appOrdinal counting from 1. The parsed date is
// dereferenced unchecked, so capturedAt must be a valid date-time text. For example,
// layout("Work", …, 2, 3) gives displays D0 and D1 and windows with ordinals 1, 2 and 3.
StowmereProfile layout(std::string name, std::string capturedAt, int displays, int windows) {
  StowmereProfile profile;
  profile.name = std::move(name);
  profile.capturedAt = *parseInternetDateTime(capturedAt);
  for (int d = 0; d < displays; ++d)
    profile.displayLayouts.push_back({"D" + std::to_string(d), 1, {}, {}});
  for (int w = 0; w < windows; ++w) {
    WindowPlacement placement;
    placement.app = "Terminal";
    placement.title = "zsh";
    placement.appOrdinal = w + 1;
    placement.displayUUID = "D0";
    placement.spaceOrdinal = 1;
    profile.placements.push_back(placement);
  }
  return profile;
}

class ListCommandTest : public ::testing::Test {
 protected:
  fs::path folder() const { return temp_ / "Profiles"; }
  // Each run gets its own config folder inside the temporary folder, which is passed with
  // --config-dir so that no config outside the test reaches the command.
  std::string config() const { return (temp_ / "config").string(); }
  // The file name is chosen freely and need not match the layout's name; only the encoded content
  // carries the name.
  void put(const std::string& file, const StowmereProfile& profile) {
    testing::writeFile(folder() / file, encodeProfile(profile));
  }
  testing::TemporaryFolder temp_;
};

TEST_F(ListCommandTest, JsonListsExactlyTheValidRegularLayouts) {
  // Of the seven entries written below, only these two regular .json files may be listed. The torn
  // JSON file, the .txt file, the hidden .previous- file and the symlink to a valid layout outside
  // the folder must all be left out.
  put("profile-576f726b.json", layout("Work", "2025-03-01T09:30:00Z", 2, 3));
  put("profile-486f6d65.json", layout("Home", "2025-04-01T09:30:00Z", 1, 1));
  testing::writeFile(folder() / "broken.json", "{\"name\": \"Broken\", ");
  testing::writeFile(folder() / "readme.txt",
                     encodeProfile(layout("Text", "2025-01-01T00:00:00Z", 1, 1)));
  put(".previous-profile-576f726b.json", layout("Work", "2020-01-01T00:00:00Z", 1, 1));
  testing::writeFile(temp_ / "elsewhere.json",
                     encodeProfile(layout("Linked", "2025-05-01T00:00:00Z", 1, 1)));
  fs::create_symlink(temp_ / "elsewhere.json", folder() / "linked.json");

  const auto result = testing::runStowmere(
      {"--data-dir", folder().string(), "--config-dir", config(), "--json", "list"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Each entry under "profiles" is decoded back to a profile and compared whole, so name, date,
  // display layouts and placements must all round-trip. Home (April) is expected before Work
  // (March): newest first.
  const auto document = nlohmann::json::parse(result.out);
  std::vector<StowmereProfile> listed;
  for (const auto& entry : document.at("profiles")) listed.push_back(profileFromJson(entry));
  EXPECT_THAT(listed, ElementsAre(layout("Home", "2025-04-01T09:30:00Z", 1, 1),
                                  layout("Work", "2025-03-01T09:30:00Z", 2, 3)));
}

TEST_F(ListCommandTest, HumanListingHasNameDisplaysAndWindowsNewestFirst) {
  put("a.json", layout("Work", "2025-03-01T09:30:00Z", 2, 3));
  put("b.json", layout("Home", "2025-04-01T09:30:00Z", 1, 1));
  const auto result =
      testing::runStowmere({"--data-dir", folder().string(), "--config-dir", config(), "list"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Each layout takes three lines: its name, its display names joined with " + ", and its counts,
  // with the singular form for a count of one.
  EXPECT_EQ(result.out,
            "Home\n  Display 1\n  1 display · 1 Desktop · 1 window\n"
            "Work\n  Display 1 + Display 2\n  2 displays · 2 Desktops · 3 windows\n");

  // A data folder that does not exist yet is no error: the command exits with 0 and prints a fixed
  // message.
  const auto empty = testing::runStowmere(
      {"--data-dir", (temp_ / "new").string(), "--config-dir", config(), "list"});
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.out, "No layouts saved yet.\n");
}

TEST_F(ListCommandTest, AFileWithANumberOutOfRangeHidesNoOtherLayout) {
  put("profile-576f726b.json", layout("Work", "2025-03-01T09:30:00Z", 1, 1));
  // 1e400 is beyond the range of a double. The command must still exit with 0 and list Work, and
  // the bad file must not appear at all.
  testing::writeFile(folder() / "huge.json", "{\"name\": \"Huge\", \"aspectRatio\": 1e400}");
  const auto result =
      testing::runStowmere({"--data-dir", folder().string(), "--config-dir", config(), "list"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Work\n  Display 1\n  1 display · 1 Desktop · 1 window\n");
}

TEST_F(ListCommandTest, UnsafeDataFolderIsRefused) {
  fs::create_directories(temp_ / "real");
  fs::create_directory_symlink(temp_ / "real", temp_ / "link");
  testing::writeFile(temp_ / "file", "x");
  // However the path is spelled, the folder itself is checked, not where the link leads; the
  // refusal names it.
  for (const char* name : {"link", "link/", "link/.", "link//./", "file"}) {
    const auto result = testing::runStowmere(
        {"--data-dir", temp_.path().string() + "/" + name, "--config-dir", config(), "list"});
    EXPECT_EQ(result.exitCode, 1) << name;
    // The refusal names the path without its trailing slash or dot segments, and names the link
    // itself rather than the folder it points to.
    const std::string item = std::string(name).starts_with("link") ? "link" : "file";
    EXPECT_EQ(result.err, "Stowmere blocked an unsafe layout storage folder: “" +
                              (temp_ / item).string() + "”.\n")
        << name;
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(ListCommandTest, UsageErrorsExitWithTwo) {
  // Each of these malformed command lines must exit with 2 and point the user to the help.
  const std::vector<std::vector<std::string>> cases = {
      {},                                    // no command
      {"frobnicate"},                        // unknown command
      {"--window-system", "amiga", "list"},  // unknown window system
      {"--data-dir"},                        // option without its value
      {"list", "extra"},                     // unexpected argument
  };
  for (const auto& args : cases) {
    const auto result = testing::runStowmere(args);
    EXPECT_EQ(result.exitCode, 2) << ::testing::PrintToString(args);
    EXPECT_THAT(result.err, HasSubstr("stowmere --help"));
  }
}

TEST_F(ListCommandTest, DefaultFolderFollowsXdgDataHome) {
  put("work.json", layout("Work", "2025-03-01T09:30:00Z", 1, 1));
  // The XDG folder holds only Home, while the fixture's folder holds Work. Seeing Home alone
  // proves that the default folder is XDG_DATA_HOME plus "/Stowmere/Profiles".
  testing::writeFile(temp_ / "xdg" / "Stowmere" / "Profiles" / "home.json",
                     encodeProfile(layout("Home", "2025-03-01T09:30:00Z", 1, 1)));
  const auto viaXdg =
      testing::runStowmere({"list"}, {{"XDG_DATA_HOME", (temp_ / "xdg").string()},
                                      {"XDG_CONFIG_HOME", (temp_ / "xdg-config").string()}});
  EXPECT_EQ(viaXdg.out, "Home\n  Display 1\n  1 display · 1 Desktop · 1 window\n") << viaXdg.err;

  // Without XDG_DATA_HOME: ~/.local/share/Stowmere/Profiles, created when missing.
  const auto viaHome = testing::runStowmere(
      {"list"}, {{"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", ""}, {"HOME", temp_.path().string()}});
  EXPECT_EQ(viaHome.exitCode, 0) << viaHome.err;
  // The run must leave the folder created, even though it listed nothing.
  EXPECT_TRUE(fs::is_directory(temp_ / ".local" / "share" / "Stowmere" / "Profiles"));
}

}  // namespace
}  // namespace stowmere
