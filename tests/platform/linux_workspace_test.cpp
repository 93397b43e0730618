// The Linux workspace over desktop entries and a described process table: which applications
// count as installed and running, which command opens them, and a window's application by pid.

#include "platform/linux/linux_workspace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

#include "support/temporary_folder.h"

namespace stowmere {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

// Stands in for the process table. `processes` describes the running processes, and `read` records
// every pid passed to `process`, so a test can tell whether a lookup consulted the table at all.
// Pids come back in ascending order because they come from a std::map.
class FakeProcessTable final : public ProcessTableReading {
 public:
  std::vector<std::int32_t> processIdentifiers() override {
    std::vector<std::int32_t> identifiers;
    for (const auto& [pid, process] : processes) identifiers.push_back(pid);
    return identifiers;
  }
  std::optional<ProcessIdentity> process(std::int32_t pid) override {
    // The pid is recorded before the lookup, so asking about a pid with no entry still counts as a
    // read.
    read.push_back(pid);
    const auto it = processes.find(pid);
    if (it == processes.end()) return std::nullopt;
    return it->second;
  }
  std::map<std::int32_t, ProcessIdentity> processes;
  std::vector<std::int32_t> read;  // the processes asked about, in order
};

class LinuxWorkspaceTest : public ::testing::Test {
 protected:
  // The fixture's entries each cover one case: `editor` has its program and TryExec on the fake
  // PATH, `gone` names a TryExec that is absent, `top` is a terminal program, `removed` is Hidden,
  // and `site` is a Link rather than an Application.
  LinuxWorkspaceTest() {
    writeProgram("bin/editor");
    writeProgram("bin/x-terminal-emulator");
    writeEntry("editor", "Type=Application\nExec=editor %F\nTryExec=editor\n");
    writeEntry("gone", "Type=Application\nExec=gone\nTryExec=gone\n");
    writeEntry("top", "Type=Application\nExec=top\nTerminal=true\n");
    writeEntry("removed", "Type=Application\nExec=editor\nHidden=true\n");
    writeEntry("site", "Type=Link\nURL=https://example.com\n");
  }
  void writeProgram(const std::string& relative) {
    testing::writeFile(folder_ / relative, "#!/bin/sh\n");
    // Owner read, write and execute makes the file pass as a runnable program; its shell line is
    // never run by these tests.
    std::filesystem::permissions(folder_ / relative, std::filesystem::perms::owner_all);
  }
  void writeEntry(const std::string& id, const std::string& keys) {
    testing::writeFile(folder_ / "applications" / (id + ".desktop"), "[Desktop Entry]\n" + keys);
  }
  // The only environment the workspace sees. PATH holds just the fixture's bin folder, so programs
  // installed on the host are never found, and HOME is fixed so that `homeDirectory` can be
  // checked.
  std::optional<std::string> lookup(std::string_view name) const {
    if (name == "PATH") return (folder_ / "bin").string();
    if (name == "HOME") return "/home/someone";
    return std::nullopt;
  }

  // Members are built in declaration order, so `folder_` and `processes_` exist before
  // `applications_` and `workspace_` take them.
  testing::TemporaryFolder folder_;
  FakeProcessTable processes_;
  DesktopApplications applications_{{folder_ / "applications"}, processes_};
  LinuxWorkspace workspace_{applications_, [this](std::string_view name) { return lookup(name); }};
};

TEST_F(LinuxWorkspaceTest, AnApplicationIsInstalledWhenItsEntryAndTryExecAreThere) {
  struct Case {
    const char* id;
    bool installed;
  };
  for (const auto& [id, installed] : {
           Case{"editor", true},
           Case{"top", true},
           Case{"gone", false},     // TryExec not on PATH
           Case{"removed", false},  // Hidden
           Case{"site", false},     // not an application
           Case{"unknown", false},
       }) {
    SCOPED_TRACE(id);
    const auto url = workspace_.applicationURL(id);
    EXPECT_EQ(url.has_value(), installed);
    if (installed) {
      EXPECT_EQ(*url, (folder_ / "applications" / (std::string(id) + ".desktop")).string());
    }
  }
}

TEST_F(LinuxWorkspaceTest, AnApplicationRunsWhenSomeProcessRunsItsProgram) {
  EXPECT_FALSE(workspace_.isApplicationRunning("editor"));
  // Pid 41's executable lies outside the fake PATH, yet it still makes `editor` count as running,
  // so a match does not need the same full path.
  processes_.processes[40] = {"", {"/usr/bin/bash"}};
  processes_.processes[41] = {"/opt/bin/editor", {"editor", "notes.txt"}};
  EXPECT_TRUE(workspace_.isApplicationRunning("editor"));
  EXPECT_FALSE(workspace_.isApplicationRunning("removed"));  // hidden, though its program runs
  EXPECT_FALSE(workspace_.isApplicationRunning("unknown"));
}

TEST_F(LinuxWorkspaceTest, AWindowsApplicationComesFromItsClassOrItsProcess) {
  processes_.processes[41] = {"/opt/bin/editor", {"editor"}};
  // The class names no entry here, so the process's program decides. For pid 0 the class `top`
  // decides. Pid 99 has neither a known class nor a process, so it gives nothing.
  EXPECT_THAT(applications_.desktopEntryForProcess(41, {"main", "Main"}),
              Optional(std::string("editor")));
  EXPECT_THAT(applications_.desktopEntryForProcess(0, {"top", "Top"}),
              Optional(std::string("top")));
  EXPECT_EQ(applications_.desktopEntryForProcess(99, {"main", "Main"}), std::nullopt);
  // A class that names an entry decides without the process being read.
  processes_.processes[42] = {"/opt/bin/editor", {"editor"}};
  processes_.read.clear();
  EXPECT_THAT(applications_.desktopEntryForProcess(42, {"top", "Top"}),
              Optional(std::string("top")));
  EXPECT_TRUE(processes_.read.empty());
}

// Reading a process costs a capture time for every window: it is read only when some
// application could be told by its process.
TEST_F(LinuxWorkspaceTest, AProcessIsNotReadWhenNoApplicationCouldBeToldByIt) {
  testing::writeFile(folder_ / "scripts/run.desktop",
                     "[Desktop Entry]\nType=Application\nExec=sh -c run\n");
  // A program run through `sh` and a Link entry give these entries nothing to tell a process by,
  // so the table must stay untouched.
  testing::writeFile(folder_ / "scripts/site.desktop", "[Desktop Entry]\nType=Link\nExec=site\n");
  DesktopApplications scripts({folder_ / "scripts"}, processes_);
  processes_.processes[41] = {"/usr/bin/site", {"sh", "-c", "run"}};
  EXPECT_EQ(scripts.desktopEntryForProcess(41, {"main", "Main"}), std::nullopt);
  EXPECT_TRUE(processes_.read.empty());
  // The fixture's entries can be told by their process, so pid 41 is read exactly once, and its
  // program still matches none of them.
  EXPECT_EQ(applications_.desktopEntryForProcess(41, {"main", "Main"}), std::nullopt);
  EXPECT_THAT(processes_.read, ElementsAre(41));
}

TEST_F(LinuxWorkspaceTest, ANewlyInstalledApplicationIsFound) {
  EXPECT_EQ(workspace_.applicationURL("later"), std::nullopt);
  writeEntry("later", "Type=Application\nExec=editor\n");
  // Folder times can be coarse; make sure this folder's time differs from the first look's.
  std::filesystem::last_write_time(
      folder_ / "applications",
      std::filesystem::last_write_time(folder_ / "applications") + std::chrono::seconds(2));
  // The entry written after the first lookup is found, so the entry list is not fixed at its first
  // reading.
  EXPECT_TRUE(workspace_.applicationURL("later"));
}

TEST_F(LinuxWorkspaceTest, TheLaunchCommandResolvesTheProgramAndWrapsTerminalPrograms) {
  const auto environment = [this](std::string_view name) { return lookup(name); };
  const auto bin = folder_ / "bin";
  EXPECT_THAT(launchCommand(*applications_.application("editor"), environment),
              Optional(ElementsAre((bin / "editor").string())));
  writeProgram("bin/top");
  EXPECT_THAT(launchCommand(*applications_.application("top"), environment),
              Optional(ElementsAre((bin / "x-terminal-emulator").string(), "-e", "top")));
  std::filesystem::remove(bin / "x-terminal-emulator");
  EXPECT_EQ(launchCommand(*applications_.application("top"), environment), std::nullopt);
  DesktopEntry missing;
  missing.exec = "not-installed --x";
  EXPECT_EQ(launchCommand(missing, environment), std::nullopt);
}

TEST_F(LinuxWorkspaceTest, FindProgramOnlyAcceptsExecutableFiles) {
  const auto environment = [this](std::string_view name) { return lookup(name); };
  testing::writeFile(folder_ / "bin/plain", "not executable");
  std::filesystem::create_directory(folder_ / "bin/folder");
  // A file written without execute permission, a directory and an empty name are all rejected. An
  // absolute path to an executable comes back unchanged.
  EXPECT_EQ(findProgram("plain", environment), std::nullopt);
  EXPECT_EQ(findProgram("folder", environment), std::nullopt);
  EXPECT_EQ(findProgram("", environment), std::nullopt);
  EXPECT_THAT(findProgram((folder_ / "bin/editor").string(), environment),
              Optional((folder_ / "bin/editor").string()));
}

TEST_F(LinuxWorkspaceTest, FoldersAreNotReopenedAndBrokenEntriesDoNotOpen) {
  std::vector<bool> answers;
  const auto record = [&](bool opened) { answers.push_back(opened); };
  workspace_.openURLs({"file:///home/someone"}, "", {}, record);
  workspace_.openApplication((folder_ / "applications/site.desktop").string(), {}, record);
  workspace_.openApplication((folder_ / "applications/absent.desktop").string(), {}, record);
  // Each answer arrives before `openURLs` or `openApplication` returns, since they are checked
  // straight away. A folder URL, a Link entry and a missing entry each report false.
  EXPECT_THAT(answers, ElementsAre(false, false, false));
  EXPECT_EQ(workspace_.homeDirectory(), "/home/someone");
}

}  // namespace
}  // namespace stowmere
