#pragma once

// The installed applications of a freedesktop desktop, as their desktop entries describe them
// (the freedesktop.org desktop entry format): which `.desktop` files exist, under which
// desktop-file id, and how to start each one. On Linux the desktop-file id plays the bundle
// identifier's role, so this is where Stowmere learns which application a window belongs to and how
// to open it again.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/environment.h"

namespace stowmere {

// The keys of an entry's [Desktop Entry] group that Stowmere uses, with the key file's escapes
// (\s \n \t \r \\) already resolved. Localized names are ignored: only the id is shown.
struct DesktopEntry {
  std::string id;  // desktop-file id without ".desktop": "org.gnome.TextEditor", "kde4-kate"
  std::filesystem::path path;
  std::string type;  // "Application", "Link", "Directory"
  std::string name;
  std::string exec;
  std::string tryExec;
  std::string startupWMClass;
  // desktopEntryProgram of the entry, filled in by the index (empty: worked out when needed).
  std::string program;
  bool hidden = false;  // the user or the vendor deleted the entry
  bool noDisplay = false;
  bool terminal = false;

  bool isApplication() const { return type == "Application" && !hidden; }
};

// Parses a desktop file's text. Nothing when it has no [Desktop Entry] group or is not text.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text);

// The folders that hold desktop entries, most important first: $XDG_DATA_HOME/applications
// (default ~/.local/share/applications), then each of $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share) with /applications appended.
std::vector<std::filesystem::path> desktopEntryFolders(const EnvironmentLookup& environment);

// What a window's WM_CLASS property says: the instance (res_name) and the class (res_class).
struct WindowClass {
  std::string instance;
  std::string className;

  bool operator==(const WindowClass&) const = default;
};

// A running process as /proc shows it: the target of /proc/PID/exe (empty when it can't be
// read, as for other users' processes) and /proc/PID/cmdline split at its NUL bytes.
struct ProcessIdentity {
  std::string executable;
  std::vector<std::string> commandLine;

  bool operator==(const ProcessIdentity&) const = default;
};

// Every desktop entry found below a list of folders, by desktop-file id.
class DesktopEntryIndex {
 public:
  // Desktop files are a few kilobytes; anything larger than this is not read.
  static constexpr std::uintmax_t maximumFileSize = 512 * 1024;
  // Subfolders deeper than this are not searched (also guards against deep or looping trees).
  static constexpr int maximumDepth = 8;

  DesktopEntryIndex() = default;
  explicit DesktopEntryIndex(std::vector<DesktopEntry> entries);

  // Reads the folders recursively. A file in a subfolder gets the subfolder in its id with '-'
  // for each separator (kde4/kate.desktop is "kde4-kate"); when two files have the same id, the
  // one in the earlier folder wins, also when it hides the application. Files that can't be
  // read, are too large or aren't desktop entries are skipped.
  static DesktopEntryIndex load(const std::vector<std::filesystem::path>& folders);

  // The entry with this id (without ".desktop"), hidden ones included; null when there is none.
  const DesktopEntry* find(std::string_view id) const;
  // Sorted by id.
  const std::vector<DesktopEntry>& entries() const { return entries_; }

  // The two halves of matchDesktopEntry (below): the application the window's class names, and
  // the one whose program the process runs. Each is a few lookups, as a capture asks for every
  // window.
  std::optional<std::string> matchClass(const WindowClass& windowClass) const;
  std::optional<std::string> matchProcess(const ProcessIdentity& process) const;
  // False when no application can be told by its process: reading a process is then of no use.
  bool identifiesProcesses() const { return !byProgram_.empty(); }

 private:
  // Position in entries_ of the entry each rule picks for a key: a visible entry before a
  // NoDisplay one, then the smallest id.
  using Lookup = std::unordered_map<std::string, std::size_t>;
  std::optional<std::size_t> best(std::optional<std::size_t> a, std::optional<std::size_t> b) const;
  static std::optional<std::size_t> lookUp(const Lookup& lookup, const std::string& key);

  std::vector<DesktopEntry> entries_;
  Lookup byStartupWMClass_;
  Lookup byId_;        // lower-case id
  Lookup byLastPart_;  // lower-case part after the last dot of a reverse-DNS id
  Lookup byProgram_;   // program and TryExec basenames that tell an application
};

// The words of an Exec value (after the key file's own escapes are resolved): words are split at
// spaces and tabs; a double-quoted word keeps its spaces, and a backslash in it escapes " ` $ and
// \. Field codes outside quotes are removed because Stowmere opens applications without files
// or URLs (%f %F %u %U %d %D %n %N %i %c %k %v %m), "%%" is a percent sign, and a word that was
// only field codes disappears. Nothing when a quote is left open, a field code is unknown or no
// word remains.
std::optional<std::vector<std::string>> execArguments(std::string_view exec);

// The basename of the program an entry starts: its Exec's first word after any `env VAR=value`
// prefix. Empty when the Exec can't be parsed.
std::string desktopEntryProgram(const DesktopEntry& entry);

// True when the process runs the entry's program (its Exec program or TryExec), compared by the
// basenames of the process's executable and of its first command-line word. Shells, interpreters
// and sandbox launchers (sh, python3, java, flatpak …) never identify an entry.
bool processRunsEntry(const DesktopEntry& entry, const ProcessIdentity& process);

// The desktop-file id (without ".desktop") of the application a window belongs to, found the
// way desktop shells do: first an entry whose StartupWMClass is the window's class or instance;
// else an entry whose id is the class or instance, compared case-insensitively, or a
// reverse-DNS id whose last part is ("org.gnome.Nautilus" for class "nautilus"); else an entry
// whose program is the process's executable. Hidden entries and those that aren't applications
// never match. Nothing when no entry fits.
std::optional<std::string> matchDesktopEntry(const DesktopEntryIndex& index,
                                             const WindowClass& windowClass,
                                             const ProcessIdentity& process);

}  // namespace stowmere
