// Desktop entries as a freedesktop desktop describes installed applications: parsing hostile
// files, the ids and precedence of the folders, the Exec words, and finding a window's
// application the way desktop shells do.

#include "platform/linux/desktop_entries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/process_table.h"
#include "support/temporary_folder.h"

namespace stowmere {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

// Only keys of the [Desktop Entry] group are read. The Exec and Hidden of the later action group
// must not leak in, and blanks around the equals sign are dropped. The carriage return before
// TryExec's line end is stripped, and the localized Name[de] leaves the plain Name alone.
TEST(DesktopEntryParsingTest, ReadsTheKeysOfTheDesktopEntryGroupOnly) {
  const auto entry = parseDesktopEntry(
      "# a comment\n"
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name = Text\\sEditor\n"
      "Name[de]=Texteditor\n"
      "Exec=gnome-text-editor %U\n"
      "TryExec=/usr/bin/gnome-text-editor\r\n"
      "StartupWMClass=gnome-text-editor\n"
      "NoDisplay=true\n"
      "Terminal=false\n"
      "Comment=a\\nb\\tc\\\\d\\qe\n"
      "\n"
      "[Desktop Action new-window]\n"
      "Exec=other\n"
      "Hidden=true\n");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->type, "Application");
  EXPECT_EQ(entry->name, "Text Editor");
  EXPECT_EQ(entry->exec, "gnome-text-editor %U");
  EXPECT_EQ(entry->tryExec, "/usr/bin/gnome-text-editor");
  EXPECT_EQ(entry->startupWMClass, "gnome-text-editor");
  EXPECT_TRUE(entry->noDisplay);
  // False because the only Hidden=true line belongs to the action group.
  EXPECT_FALSE(entry->hidden);
  EXPECT_FALSE(entry->terminal);
  EXPECT_TRUE(entry->isApplication());
}

// Each text must be refused: empty, keys with no group header, only an action group, a NUL byte
// inside the group, and binary bytes. The explicit lengths 25 and 10 keep the embedded NULs, which
// a plain literal would cut off at the first one.
TEST(DesktopEntryParsingTest, RejectsWhatIsNoDesktopEntry) {
  for (const std::string& text : {
           std::string(""),
           std::string("Type=Application\nExec=x\n"),
           std::string("[Desktop Action x]\nExec=x\n"),
           std::string("[Desktop Entry]\nExec=x\0y\n", 25),
           std::string("\x7f"
                       "ELF\x02\x01\x01\0\0\0",
                       10),
       }) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parseDesktopEntry(text));
  }
}

TEST(DesktopEntryParsingTest, ValuesUnescapeTheKeyFileEscapes) {
  const auto entry = parseDesktopEntry("[Desktop Entry]\nName=a\\sb\\nc\\td\\\\e\\qf\\\n");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "a b\nc\td\\e\\qf\\");
}

// With nothing set, the user folder comes from HOME and the system folders default to
// /usr/local/share and /usr/share. XDG_DATA_DIRS drops relative and empty items and then replaces
// the defaults. A relative XDG_DATA_HOME is ignored, so with no HOME either no user folder is
// listed. An empty XDG_DATA_DIRS counts as unset.
TEST(DesktopEntryFoldersTest, FollowTheXdgBaseFolders) {
  struct Case {
    std::map<std::string_view, std::string> environment;
    std::vector<std::filesystem::path> folders;
  };
  for (const auto& [environment, folders] : {
           Case{{{"HOME", "/home/u"}},
                {"/home/u/.local/share/applications", "/usr/local/share/applications",
                 "/usr/share/applications"}},
           Case{{{"HOME", "/home/u"},
                 {"XDG_DATA_HOME", "/data"},
                 {"XDG_DATA_DIRS", "/a:relative::/b"}},
                {"/data/applications", "/a/applications", "/b/applications"}},
           Case{{{"XDG_DATA_HOME", "relative"}, {"XDG_DATA_DIRS", ""}},
                {"/usr/local/share/applications", "/usr/share/applications"}},
       }) {
    // Variables missing from the case's map count as unset.
    EXPECT_EQ(desktopEntryFolders([&](std::string_view name) -> std::optional<std::string> {
                const auto it = environment.find(name);
                if (it == environment.end()) return std::nullopt;
                return it->second;
              }),
              folders);
  }
}

// Files go under a fresh temporary folder; load reads its home and system subfolders in that
// order, which puts home in the earlier, winning place.
class DesktopEntryIndexTest : public ::testing::Test {
 protected:
  void write(const std::string& relative, std::string_view content) {
    testing::writeFile(folder_ / relative, content);
  }
  DesktopEntryIndex load() {
    return DesktopEntryIndex::load({folder_ / "home", folder_ / "system"});
  }
  std::vector<std::string> ids(const DesktopEntryIndex& index) {
    std::vector<std::string> result;
    for (const auto& entry : index.entries()) result.push_back(entry.id);
    return result;
  }

  testing::TemporaryFolder folder_;
};

// A file one subfolder down gets the subfolder name and a dash before its own name as its id. The
// home copy of an id shadows the system one, even when that copy holds only Hidden=true. A file
// without the .desktop suffix is not loaded, though its content is a valid entry.
TEST_F(DesktopEntryIndexTest, SubfoldersBecomePartOfTheIdAndEarlierFoldersWin) {
  write("system/firefox.desktop", "[Desktop Entry]\nType=Application\nExec=firefox\n");
  write("system/kde4/kate.desktop", "[Desktop Entry]\nType=Application\nExec=kate\n");
  write("system/xterm.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n");
  write("home/xterm.desktop", "[Desktop Entry]\nType=Application\nExec=uxterm\n");
  write("home/firefox.desktop", "[Desktop Entry]\nHidden=true\n");
  write("system/notes.txt", "[Desktop Entry]\nType=Application\nExec=notes\n");
  const auto index = load();
  EXPECT_THAT(ids(index), ElementsAre("firefox", "kde4-kate", "xterm"));
  EXPECT_EQ(index.find("xterm")->exec, "uxterm");
  EXPECT_EQ(index.find("xterm")->path, folder_ / "home/xterm.desktop");
  // The user's hidden copy deletes the application.
  EXPECT_FALSE(index.find("firefox")->isApplication());
  // The plain file name finds nothing once the id carries the subfolder prefix.
  EXPECT_EQ(index.find("kate"), nullptr);
}

// The size limit is inclusive: a file padded with a comment line to exactly maximumFileSize still
// loads, while HostileFilesAreSkipped shows that a larger one does not.
TEST_F(DesktopEntryIndexTest, AFileOfExactlyTheLargestSizeIsStillRead) {
  std::string full = "[Desktop Entry]\nType=Application\nExec=full\n";
  full.append(DesktopEntryIndex::maximumFileSize - full.size(), '#');
  write("system/full.desktop", full);
  EXPECT_THAT(ids(load()), ElementsAre("full"));
}

// Files are read piece by piece: a command line longer than one piece comes back whole.
TEST_F(DesktopEntryIndexTest, AProcessIsReadFromItsFolder) {
  const std::string argument(10000, 'a');
  // cmdline holds NUL-terminated words; the length 14 keeps the NUL after the program path, and
  // the final NUL ends the long argument.
  write("proc/42/cmdline", std::string("/usr/bin/tool\0", 14) + argument + '\0');
  // exe is read as the link's target text, so the " (deleted)" suffix comes back unchanged.
  std::filesystem::create_symlink("/opt/tool/bin/tool (deleted)", folder_ / "proc/42/exe");
  write("proc/43/cmdline", "");  // a kernel thread: no command line, no readable exe
  ProcProcessTable processes(folder_ / "proc");
  const auto process = processes.process(42);
  ASSERT_TRUE(process);
  EXPECT_THAT(process->commandLine, ElementsAre("/usr/bin/tool", argument));
  EXPECT_EQ(process->executable, "/opt/tool/bin/tool (deleted)");
  const auto thread = processes.process(43);
  ASSERT_TRUE(thread);
  // A process that exists but shows neither words nor a link yields an identity with every field
  // empty, unlike a missing process, which gives nullopt.
  EXPECT_EQ(*thread, ProcessIdentity{});
  EXPECT_EQ(processes.process(44), std::nullopt);  // gone
}

// Beside the good file, each file is hostile in its own way. One has NUL bytes before the group,
// one has no group, and one runs past maximumFileSize. Another has mode 0, one is a named pipe
// whose open for reading waits for a writer, and one is a directory link back to its own folder.
// None may stop the load.
TEST_F(DesktopEntryIndexTest, HostileFilesAreSkipped) {
  write("system/good.desktop", "[Desktop Entry]\nType=Application\nExec=good\n");
  write("system/binary.desktop", std::string("\0\1\2[Desktop Entry]\n", 19));
  write("system/nogroup.desktop", "Type=Application\nExec=x\n");
  std::string huge = "[Desktop Entry]\nType=Application\nExec=huge\n";
  huge.append(DesktopEntryIndex::maximumFileSize, '#');
  write("system/huge.desktop", huge);
  write("system/secret.desktop", "[Desktop Entry]\nType=Application\nExec=secret\n");
  ::chmod((folder_ / "system/secret.desktop").c_str(), 0);
  ASSERT_EQ(::mkfifo((folder_ / "system/pipe.desktop").c_str(), 0600), 0);
  std::filesystem::create_directory_symlink(folder_ / "system", folder_ / "system/loop");
  const auto index = load();
  if (::geteuid() == 0) {
    // root reads any file, so only the other hostile files are left out.
    EXPECT_THAT(ids(index), ElementsAre("good", "secret"));
  } else {
    EXPECT_THAT(ids(index), ElementsAre("good"));
  }
}

// Quotes keep blanks inside one word, and "" is an empty word. Inside quotes, backslash escapes
// give a literal ", $, ` and \, and field codes stay. Outside, a backslash escapes a space, %%
// gives %, field codes are removed even mid-word, and runs of blanks split words. An unclosed
// quote, an unknown or dangling %, or no word left gives nullopt.
TEST(ExecArgumentsTest, ResolvesQuotingAndRemovesFieldCodes) {
  using Words = std::vector<std::string>;
  struct Case {
    const char* exec;
    std::optional<Words> words;
  };
  for (const auto& [exec, words] : {
           Case{"firefox %u", Words{"firefox"}},
           Case{"gimp-2.10 %U", Words{"gimp-2.10"}},
           Case{"app %f %F %u %U %d %D %n %N %i %c %k %v %m", Words{"app"}},
           Case{"app --file=%f --name", Words{"app", "--file=", "--name"}},
           Case{"app 100%%", Words{"app", "100%"}},
           Case{"  app\t-a   -b  ", Words{"app", "-a", "-b"}},
           Case{R"("/opt/My App/run" --x)", Words{"/opt/My App/run", "--x"}},
           Case{R"(sh -c "echo \"\$HOME\" \`x\` \\ %f")",
                Words{"sh", "-c", R"(echo "$HOME" `x` \ %f)"}},
           Case{R"(app "" x)", Words{"app", "", "x"}},
           Case{R"(app a\ b)", Words{"app", "a b"}},
           Case{"app \"open", std::nullopt},
           Case{"app %z", std::nullopt},
           Case{"app %", std::nullopt},
           Case{"%U", std::nullopt},
           Case{"", std::nullopt},
       }) {
    SCOPED_TRACE(exec);
    EXPECT_EQ(execArguments(exec), words);
  }
}

// The program is the base name of the first word, or of the first word after env (bare or as a
// path) and its NAME=value assignments. It is empty when nothing follows them or the words can't
// be split.
TEST(DesktopEntryProgramTest, IsTheBasenameOfTheProgramAfterAnEnvPrefix) {
  struct Case {
    const char* exec;
    const char* program;
  };
  for (const auto& [exec, program] : {
           Case{"/usr/bin/firefox %u", "firefox"},
           Case{"env GDK_BACKEND=x11 LANG=C /opt/app/bin/app --x", "app"},
           Case{"/usr/bin/env A=1 app", "app"},
           Case{"env A=1", ""},
           Case{"app \"broken", ""},
       }) {
    SCOPED_TRACE(exec);
    DesktopEntry entry;
    entry.exec = exec;
    EXPECT_EQ(desktopEntryProgram(entry), program);
  }
}

// Builds an Application entry in memory for the index's constructor; StartupWMClass and TryExec
// stay empty unless given.
DesktopEntry application(std::string id, std::string exec, std::string startupWMClass = {},
                         std::string tryExec = {}) {
  DesktopEntry entry;
  entry.id = std::move(id);
  entry.type = "Application";
  entry.exec = std::move(exec);
  entry.startupWMClass = std::move(startupWMClass);
  entry.tryExec = std::move(tryExec);
  return entry;
}

// The rows fix the order of the rules. A StartupWMClass equal to the class or instance comes
// first. Next is an id equal to either, ignoring case, also with .desktop or as a dotted id's last
// part. Last is the process: the executable's base name, without " (deleted)", against each
// entry's program or TryExec, and the first command-line word. Among equal fits a visible entry
// wins, then the smaller id.
TEST(MatchDesktopEntryTest, FindsTheApplicationTheWayDesktopShellsDo) {
  auto hidden = application("hidden-app", "hiddenapp", "Hidden");
  hidden.hidden = true;
  auto link = application("website", "web");
  link.type = "Link";
  auto helper = application("helper", "toolkit");
  helper.noDisplay = true;
  auto quietHelper = application("a-helper", "helperbin", "Code");
  quietHelper.noDisplay = true;
  // Hidden entries and the Link never match, and a NoDisplay entry counts only when nothing
  // visible fits. An interpreter or shell running a script matches nothing, even where the script
  // path or the shell names an entry's program.
  const DesktopEntryIndex index({
      application("org.gnome.TextEditor", "gnome-text-editor %U"),
      application("org.gnome.Nautilus", "nautilus --new-window %U"),
      application("firefox", "/usr/lib/firefox/firefox %u"),
      application("firefox-esr", "/usr/bin/firefox-esr %u", "Firefox-esr"),
      application("xterm", "xterm"),
      application("code", "/usr/share/code/code --unity-launch %F", "Code"),
      application("org.example.Viewer", "env GDK_BACKEND=x11 viewer", {}, "/usr/bin/viewer-bin"),
      application("toolkit", "toolkit"),
      application("script-tool", "sh -c \"/opt/tool/run.sh\""),
      quietHelper,
      helper,
      hidden,
      link,
  });
  struct Case {
    const char* why;
    WindowClass windowClass;
    ProcessIdentity process;
    std::optional<std::string> id;
  };
  // Each row gives the window class as instance then class, and the process as executable then
  // command-line words; nullopt expects no match.
  for (const auto& [why, windowClass, process, id] : {
           Case{"StartupWMClass equals the class", {"code", "Code"}, {}, "code"},
           Case{"StartupWMClass equals the instance", {"Firefox-esr", "x"}, {}, "firefox-esr"},
           Case{"StartupWMClass beats an id that equals the instance",
                {"xterm", "Code"},
                {"/usr/bin/xterm", {}},
                "code"},
           Case{"id equals the class, ignoring case", {"Navigator", "Firefox"}, {}, "firefox"},
           Case{"id equals the instance", {"xterm", "XTerm"}, {}, "xterm"},
           Case{"id equals the class with .desktop", {"x", "xterm.desktop"}, {}, "xterm"},
           Case{"reverse-DNS id equals the class",
                {"x", "org.gnome.TextEditor"},
                {},
                "org.gnome.TextEditor"},
           Case{
               "last part of a reverse-DNS id", {"nautilus", "Nautilus"}, {}, "org.gnome.Nautilus"},
           Case{"a class like the last part is no match; the executable decides",
                {"gnome-text-editor", "Gnome-text-editor"},
                {"/usr/bin/gnome-text-editor", {}},
                "org.gnome.TextEditor"},
           Case{"executable after an env prefix",
                {"v", "V"},
                {"/usr/bin/viewer", {"viewer"}},
                "org.example.Viewer"},
           Case{"executable is TryExec",
                {"v", "V"},
                {"/usr/bin/viewer-bin", {}},
                "org.example.Viewer"},
           Case{"first command-line word when exe is unreadable",
                {"", ""},
                {"", {"/usr/lib/firefox/firefox", "-P"}},
                "firefox"},
           Case{"replaced executable", {"", ""}, {"/usr/bin/xterm (deleted)", {}}, "xterm"},
           Case{"a visible entry beats a NoDisplay one",
                {"", ""},
                {"/usr/bin/toolkit", {}},
                "toolkit"},
           Case{"StartupWMClass of the class and of the instance: the smaller id",
                {"Code", "Firefox-esr"},
                {},
                "code"},
           Case{"executable and first word name two entries: the smaller id",
                {"", ""},
                {"/usr/bin/xterm", {"/usr/lib/firefox/firefox"}},
                "firefox"},
           Case{"executable and first word name two entries: the visible one",
                {"", ""},
                {"/usr/bin/helperbin", {"xterm"}},
                "xterm"},
           Case{"a NoDisplay entry when no other fits",
                {"", ""},
                {"/usr/bin/helperbin", {}},
                "a-helper"},
           Case{"an interpreter running a program's script identifies nothing",
                {"", ""},
                {"/usr/bin/python3.11", {"python3", "/usr/bin/viewer"}},
                std::nullopt},
           Case{"a shell running a script identifies nothing",
                {"", ""},
                {"/usr/bin/bash", {"sh", "/opt/tool/run.sh"}},
                std::nullopt},
           Case{"hidden entries never match",
                {"Hidden", "Hidden"},
                {"/usr/bin/hiddenapp", {}},
                std::nullopt},
           Case{"links are no applications",
                {"website", "website"},
                {"/usr/bin/web", {}},
                std::nullopt},
           Case{"nothing fits",
                {"unknown", "Unknown"},
                {"/usr/bin/unknown", {"unknown"}},
                std::nullopt},
           Case{"no class and no process", {"", ""}, {}, std::nullopt},
       }) {
    SCOPED_TRACE(why);
    EXPECT_EQ(matchDesktopEntry(index, windowClass, process), id);
  }
}

// Of the two entries with id "a" the first given is kept, so its Exec is "a". find takes ids
// without .desktop, and the class "B" still finds id "b" because the comparison ignores case.
TEST(MatchDesktopEntryTest, LooksUpIdsWithoutTheirSuffix) {
  const DesktopEntryIndex index(
      {application("b", "b"), application("a", "a"), application("a", "z")});
  ASSERT_NE(index.find("a"), nullptr);
  EXPECT_EQ(index.find("a")->exec, "a");
  EXPECT_EQ(index.find("a.desktop"), nullptr);
  EXPECT_THAT(matchDesktopEntry(index, {"", "B"}, {}), Optional(std::string("b")));
}

}  // namespace
}  // namespace stowmere
