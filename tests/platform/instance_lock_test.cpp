// One agent per user and layout folder: the lock file and the folder it lives in.

#include "platform/posix/instance_lock.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/locations.h"
#include "support/temporary_folder.h"

namespace stowmere {
namespace {

namespace fs = std::filesystem;

TEST(InstanceLockTest, OneHolderAtATimeAndTheOthersLearnItsPid) {
  testing::TemporaryFolder folder;
  const auto path = folder / "agent.lock";
  auto first = InstanceLock::acquire(path);
  ASSERT_TRUE(std::holds_alternative<InstanceLock>(first));
  // Another open file description contends like another process would.
  const auto second = InstanceLock::acquire(path);
  ASSERT_TRUE(std::holds_alternative<std::int64_t>(second));
  EXPECT_EQ(std::get<std::int64_t>(second), ::getpid());

  first = std::int64_t{0};  // the holder ends
  EXPECT_TRUE(std::holds_alternative<InstanceLock>(InstanceLock::acquire(path)));
}

TEST(InstanceLockTest, AnUnreadablePidIsReportedAsZero) {
  testing::TemporaryFolder folder;
  const auto path = folder / "agent.lock";
  const auto holder = InstanceLock::acquire(path);
  ASSERT_TRUE(std::holds_alternative<InstanceLock>(holder));
  testing::writeFile(path, "garbage");
  EXPECT_EQ(std::get<std::int64_t>(InstanceLock::acquire(path)), 0);
}

class AgentLockPathTest : public ::testing::Test {
 protected:
  EnvironmentLookup environment() const {
    return [runtime = folder.path().string()](std::string_view name) -> std::optional<std::string> {
      if (name == "XDG_RUNTIME_DIR") return runtime;
      return std::nullopt;
    };
  }
  testing::TemporaryFolder folder;
};

// One agent per desktop, whatever its layout folder: the desktop's lock is named after the desktop
// alone, beside the folders' locks.
TEST_F(AgentLockPathTest, OneFilePerDesktopBesideTheFolders) {
  const auto path = agentDesktopLockPath(environment(), "x11::0");
  EXPECT_EQ(path.parent_path(), folder / "stowmere");
  EXPECT_EQ(agentDesktopLockPath(environment(), "x11::0"), path);
  EXPECT_NE(agentDesktopLockPath(environment(), "x11::1"), path);
  EXPECT_NE(agentLockPath(environment(), "x11::0"), path);
}

TEST_F(AgentLockPathTest, OneFilePerLayoutFolderInAPrivateFolder) {
  const auto path = agentLockPath(environment(), "/home/ada/Layouts");
  EXPECT_EQ(path.parent_path(), folder / "stowmere");
  EXPECT_EQ(path.filename().string().size(), std::string("agent-0123456789abcdef.lock").size());
  EXPECT_EQ(agentLockPath(environment(), "/home/ada/./Other/../Layouts/"), path);
  EXPECT_NE(agentLockPath(environment(), "/home/ada/Other"), path);
  struct stat status {};
  ASSERT_EQ(::stat((folder / "stowmere").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
}

// A folder left where the agent's goes: its own folder with a loose mode is tightened, anything
// that could let someone else reach the lock is refused.
TEST_F(AgentLockPathTest, AFolderThatIsNotSafelyOursIsTightenedOrRefused) {
  struct Case {
    const char* what;
    void (*prepare)(const fs::path& place);
    bool refused;
  };
  for (const auto& [what, prepare, refused] : {
           Case{"our folder, open to all",
                [](const fs::path& place) {
                  fs::create_directory(place);
                  fs::permissions(place, fs::perms::all);
                },
                false},
           Case{"a symbolic link to our folder",
                [](const fs::path& place) {
                  fs::create_directory(place.string() + "-real");
                  fs::create_directory_symlink(place.string() + "-real", place);
                },
                true},
           Case{"a file", [](const fs::path& place) { testing::writeFile(place, ""); }, true},
       }) {
    SCOPED_TRACE(what);
    const auto place = folder / "stowmere";
    fs::remove_all(place);
    fs::remove_all(place.string() + "-real");
    prepare(place);
    if (refused) {
      EXPECT_THROW(agentLockPath(environment(), "/layouts"), UnsafeRuntimeFolderError);
    } else {
      agentLockPath(environment(), "/layouts");
      EXPECT_EQ(fs::status(place).permissions(), fs::perms::owner_all);
    }
  }
}

}  // namespace
}  // namespace stowmere
