// The layout commands on folders and files with the permissions users give them, run as a user
// without privileges (as root, the tests run `stowmere` as nobody through setpriv, so that the
// system checks the permissions as it does for everyone else).

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/iso8601.h"
#include "model/profile_json.h"
#include "support/process.h"
#include "support/small_disk.h"
#include "support/temporary_folder.h"

namespace stowmere {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr uid_t kNobody = 65534;

StowmereProfile layout(std::string name, std::string capturedAt) {
  StowmereProfile profile;
  profile.name = std::move(name);
  profile.capturedAt = *parseInternetDateTime(capturedAt);
  profile.displayLayouts = {{"D0", 1, {}, {}}};
  WindowPlacement placement;
  placement.app = "Terminal";
  placement.title = "zsh";
  placement.appOrdinal = 1;
  placement.displayUUID = "D0";
  placement.spaceOrdinal = 1;
  profile.placements = {placement};
  return profile;
}

unsigned modeOf(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Every file of a folder with its bytes and mode; unreadable ones by their mode alone. The lock
// file the first command that may write there leaves is not one of them.
std::map<std::string, std::string> filesOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() == ".profile-store.lock") continue;
    const auto mode = modeOf(entry.path());
    files[entry.path().filename()] =
        std::to_string(mode) + ":" + ((mode & 0400) ? testing::readFile(entry.path()) : "");
  }
  return files;
}

class PermissionsScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() == 0) {
      if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is needed to drop root";
      user_ = kNobody;
      fs::permissions(temp_.path(), fs::perms::owner_all | fs::perms::others_exec);
    } else {
      user_ = ::geteuid();
    }
  }

  // A layout folder holding Work and Home, and a home folder, both the user's.
  void prepareFolders() {
    for (const auto& folder : {home(), data()}) fs::create_directories(folder);
    testing::writeFile(data() / "profile-576f726b.json",
                       encodeProfile(layout("Work", "2025-01-01T00:00:00Z")));
    testing::writeFile(data() / "profile-486f6d65.json",
                       encodeProfile(layout("Home", "2025-02-01T00:00:00Z")));
    ::chmod(data().c_str(), 0700);
  }
  void removeFolders() {
    ::chmod(data().c_str(), 0700);
    fs::remove_all(data());
    fs::remove_all(home());
  }

  fs::path home() const { return temp_ / "home"; }
  // The layout folder, on a disk of its own when one was mounted.
  fs::path data() const { return (disk_ ? disk_->path() : temp_.path()) / "Profiles"; }

  // The folders belong to the user the commands run as.
  void handOver() {
    if (user_ == ::geteuid()) return;
    for (const auto& root : {home(), data()}) {
      ::lchown(root.c_str(), user_, user_);
      for (const auto& entry : fs::recursive_directory_iterator(root))
        ::lchown(entry.path().c_str(), user_, user_);
    }
  }

  testing::ProcessResult stowmere(std::vector<std::string> args) {
    std::vector<std::string> all{"--data-dir", data().string(), "--config-dir",
                                 (home() / "config").string()};
    all.insert(all.end(), args.begin(), args.end());
    const std::map<std::string, std::string> environment{
        {"DISPLAY", ""},
        {"HOME", home().string()},
        {"XDG_CONFIG_HOME", (home() / "xdg").string()},
        {"XDG_RUNTIME_DIR", home().string()}};
    if (user_ == ::geteuid()) return testing::runStowmere(all, environment);
    const std::string id = std::to_string(user_);
    all.insert(all.begin(),
               {"--reuid=" + id, "--regid=" + id, "--clear-groups", "--", STOWMERE_BINARY_PATH});
    return testing::runProcess("/usr/bin/setpriv", all, environment);
  }

  testing::TemporaryFolder temp_;
  std::unique_ptr<testing::SmallDisk> disk_;
  uid_t user_ = 0;
};

// What each command does on a folder or file of the given permissions: reading needs no more than
// read permission, the folder's mode is only ever narrowed, and what can't be done is said with
// the file and the cause, changing nothing.
TEST_F(PermissionsScenario, EachCommandOnEachPermission) {
  const std::string work = (data() / "profile-576f726b.json").string();
  const std::string denied = std::strerror(EACCES);
  struct Command {
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> says;  // on standard output and error together
  };
  const struct {
    std::string description;
    std::function<void()> prepare;
    std::vector<Command> commands;
    unsigned folderModeAfter;
  } cases[] = {
      {"a folder its owner made read-only (0500)",
       [&] { ::chmod(data().c_str(), 0500); },
       {{{"list"}, 0, {"Home\n", "Work\n"}},
        {{"show", "Work"}, 0, {"Work\n"}},
        {{"rename", "Work", "Office"}, 1, {data().string(), denied}},
        {{"delete", "Home"}, 1, {data().string(), denied}}},
       0500},
      {"a folder others may read (0755)",
       [&] { ::chmod(data().c_str(), 0755); },
       {{{"list"}, 0, {"Home\n", "Work\n"}}},
       0700},
      {"a folder only its group may read (0750)",
       [&] { ::chmod(data().c_str(), 0750); },
       {{{"show", "Home"}, 0, {"Home\n"}}},
       0700},
      {"a layout file of mode 000",
       [&] { ::chmod(work.c_str(), 0); },
       {{{"list"}, 3, {"Home\n", "Work · can’t be read\n", work, denied}},
        {{"show", "Work"}, 1, {work, denied}},
        {{"rename", "Work", "Office"}, 1, {work, denied}},
        {{"--json", "list"}, 3, {"\"unreadable\"", work}}},
       0700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    prepareFolders();
    c.prepare();
    handOver();
    for (const auto& command : c.commands) {
      SCOPED_TRACE(::testing::PrintToString(command.args));
      const auto before = filesOf(data());
      const auto result = stowmere(command.args);
      EXPECT_EQ(result.exitCode, command.exitCode) << result.out << result.err;
      for (const auto& text : command.says) {
        EXPECT_THAT(result.out + result.err, HasSubstr(text));
      }
      if (command.exitCode == 1) {
        EXPECT_EQ(filesOf(data()), before) << "a failure changed files";
      }
    }
    EXPECT_EQ(modeOf(data()), c.folderModeAfter);
    removeFolders();
  }
}

// A disk mounted read-only (a small tmpfs disk, where one can be mounted): listing and showing
// work; a change is refused with the folder and the cause.
TEST_F(PermissionsScenario, AReadOnlyDiskIsReadNotChanged) {
  disk_ = std::make_unique<testing::SmallDisk>(temp_ / "disk", 256 * 1024, user_);
  if (!disk_->available()) GTEST_SKIP() << disk_->reason();
  prepareFolders();
  handOver();
  disk_->makeReadOnly();
  const auto before = filesOf(data());
  const auto listed = stowmere({"list"});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_THAT(listed.out, HasSubstr("Work\n"));
  const auto shown = stowmere({"show", "Home"});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  const auto renamed = stowmere({"rename", "Work", "Office"});
  EXPECT_EQ(renamed.exitCode, 1);
  EXPECT_THAT(renamed.err, HasSubstr(data().string()));
  EXPECT_THAT(renamed.err, HasSubstr(std::strerror(EROFS)));
  EXPECT_EQ(filesOf(data()), before);
  disk_->makeWritable();
}

}  // namespace
}  // namespace stowmere
