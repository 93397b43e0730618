// Opening a real desktop entry: the program runs detached from the test (another session, not
// its child), with /dev/null for input, no startup-notification id and no blocked signals,
// whatever the launching thread had. Real processes, so real time with a generous limit.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/linux/linux_workspace.h"
#include "support/temporary_folder.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;

TEST(LaunchIntegrationTest, TheEntrysProgramRunsDetachedWithoutTakingTheFocus) {
  testing::TemporaryFolder folder;
  const auto marker = folder / "marker";
  const auto script = folder / "bin/report-launch";
  // Writes what the launched process sees, then renames so the test never reads half a file.
  testing::writeFile(script,
                     "#!/bin/sh\n"
                     "{ echo \"$PPID\"; cut -d' ' -f6 /proc/$$/stat;\n"
                     "  readlink /proc/$$/fd/0; echo \"id=$DESKTOP_STARTUP_ID\"; pwd;\n"
                     "} > \"$1.tmp\"\n"
                     "mv \"$1.tmp\" \"$1\"\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  testing::writeFile(folder / "data/applications/report.desktop",
                     "[Desktop Entry]\nType=Application\nName=Report\nExec=\"" + script.string() +
                         "\" \"" + marker.string() + "\" %U\n");
  // The shell resets its signal mask, so a program that doesn't shows what it inherited.
  const auto status = folder / "status";
  testing::writeFile(
      folder / "data/applications/status.desktop",
      "[Desktop Entry]\nType=Application\nExec=cp /proc/self/status \"" + status.string() + "\"\n");

  const auto home = folder.path().string();
  ::setenv("DESKTOP_STARTUP_ID", "should-not-pass", 1);
  // The event loop blocks the signals it handles in this very way.
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);

  ProcProcessTable processes;
  DesktopApplications applications({folder / "data/applications"}, processes);
  LinuxWorkspace workspace(applications, [&](std::string_view name) -> std::optional<std::string> {
    if (name == "HOME") return home;
    if (const char* value = std::getenv(std::string(name).c_str())) return value;
    return std::nullopt;
  });
  std::vector<bool> opened;
  for (const auto* id : {"report", "status"}) {
    const auto url = workspace.applicationURL(id);
    ASSERT_TRUE(url) << id;
    workspace.openApplication(*url, {}, [&](bool answer) { opened.push_back(answer); });
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::unsetenv("DESKTOP_STARTUP_ID");
  ASSERT_EQ(opened, std::vector<bool>({true, true}));

  // cp writes its copy in pieces; the last line of the status file ends it.
  const auto done = [&] {
    return std::filesystem::exists(marker) && std::filesystem::exists(status) &&
           testing::readFile(status).find("nonvoluntary_ctxt_switches") != std::string::npos;
  };
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(done());
  EXPECT_NE(testing::readFile(status).find("SigBlk:\t0000000000000000\n"), std::string::npos);
  std::istringstream lines(testing::readFile(marker));
  std::string parent, session, input, startupId, workingFolder;
  std::getline(lines, parent);
  std::getline(lines, session);
  std::getline(lines, input);
  std::getline(lines, startupId);
  std::getline(lines, workingFolder);
  EXPECT_NE(std::stol(parent), static_cast<long>(::getpid()));
  EXPECT_NE(std::stol(session), static_cast<long>(::getsid(0)));
  EXPECT_EQ(input, "/dev/null");
  // Not the one Stowmere was given, but one of its own that asks for no focus.
  EXPECT_TRUE(startupId.starts_with("id=stowmere-")) << startupId;
  EXPECT_TRUE(startupId.ends_with("_TIME0")) << startupId;
  EXPECT_EQ(workingFolder, home);
}

TEST(LaunchIntegrationTest, AProgramThatCannotBeExecutedIsReportedAsNotOpened) {
  testing::TemporaryFolder folder;
  // Executable by its mode, but no format the kernel can run.
  testing::writeFile(folder / "bin/broken", "\x01\x02\x03");
  std::filesystem::permissions(folder / "bin/broken", std::filesystem::perms::owner_all);
  EXPECT_FALSE(spawnDetached({(folder / "bin/broken").string()}, {}, folder.path()));
  EXPECT_FALSE(spawnDetached({(folder / "bin/absent").string()}, {}, folder.path()));
}

}  // namespace
}  // namespace stowmere
