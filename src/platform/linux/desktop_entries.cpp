#include "platform/linux/desktop_entries.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "platform/linux/bounded_read.h"

namespace stowmere {
namespace {

constexpr std::string_view kSuffix = ".desktop";

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The key file's escapes in string values; an unknown escape keeps its backslash.
std::string unescaped(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      result += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's': result += ' '; break;
      case 'n': result += '\n'; break;
      case 't': result += '\t'; break;
      case 'r': result += '\r'; break;
      case '\\': result += '\\'; break;
      default: result += '\\'; result += value[i];
    }
  }
  return result;
}

bool isTrue(std::string_view value) { return value == "true"; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// WM_CLASS and desktop-file ids are ASCII in practice; a byte-wise fold is what shells do too.
std::string folded(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), lower);
  return result;
}

std::string_view withoutSuffix(std::string_view text) {
  if (text.size() > kSuffix.size() && text.substr(text.size() - kSuffix.size()) == kSuffix) {
    text.remove_suffix(kSuffix.size());
  }
  return text;
}

std::string basename(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Reads a regular file of at most `limit` bytes; nothing otherwise. Checking the type first
// keeps a FIFO or device named *.desktop from blocking the scan.
std::optional<std::string> readSmallFile(const std::filesystem::path& path, std::uintmax_t limit) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return std::nullopt;
  auto content = readAtMost(stream, static_cast<std::size_t>(limit) + 1);
  if (content.size() > limit || stream.bad()) return std::nullopt;
  return content;
}

}  // namespace

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text) {
  // Binary files are no desktop entries; a NUL byte can't occur in the text format.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  DesktopEntry entry;
  bool inGroup = false;
  bool found = false;
  std::map<std::string, std::string, std::less<>> values;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const auto line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Only the first [Desktop Entry] group counts; actions and other groups follow it.
      if (inGroup) break;
      inGroup = line == "[Desktop Entry]";
      found = found || inGroup;
      continue;
    }
    if (!inGroup) continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const auto key = trimmed(line.substr(0, equals));
    // Localized keys ("Name[de]") don't matter to Stowmere; the first of a repeated key wins.
    if (key.find('[') != std::string_view::npos) continue;
    values.emplace(std::string(key), unescaped(trimmed(line.substr(equals + 1))));
  }
  if (!found) return std::nullopt;
  const auto value = [&](std::string_view key) {
    const auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
  };
  entry.type = value("Type");
  entry.name = value("Name");
  entry.exec = value("Exec");
  entry.tryExec = value("TryExec");
  entry.startupWMClass = value("StartupWMClass");
  entry.hidden = isTrue(value("Hidden"));
  entry.noDisplay = isTrue(value("NoDisplay"));
  entry.terminal = isTrue(value("Terminal"));
  return entry;
}

std::vector<std::filesystem::path> desktopEntryFolders(const EnvironmentLookup& environment) {
  std::vector<std::filesystem::path> folders;
  // Relative paths in these variables are invalid and ignored, as for all XDG base folders.
  const auto absolute = [](std::string_view path) { return !path.empty() && path.front() == '/'; };
  const auto dataHome = environment("XDG_DATA_HOME");
  if (dataHome && absolute(*dataHome)) {
    folders.emplace_back(std::filesystem::path(*dataHome) / "applications");
  } else if (const auto home = environment("HOME"); home && absolute(*home)) {
    folders.emplace_back(std::filesystem::path(*home) / ".local/share/applications");
  }
  auto dataDirs = environment("XDG_DATA_DIRS").value_or("");
  if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
  std::string_view rest = dataDirs;
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const auto folder = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (absolute(folder)) folders.emplace_back(std::filesystem::path(folder) / "applications");
  }
  return folders;
}

namespace {

// Shells, interpreters and sandbox launchers run many applications: their names tell nothing.
bool runsOthers(std::string_view name) {
  static const std::set<std::string, std::less<>> names{"bash", "dash", "flatpak", "java",
                                                        "node", "perl", "python",  "python3",
                                                        "ruby", "sh",   "snap",    "zsh"};
  return names.contains(name);
}

// The names a process goes by that can tell its application: the basenames of its executable and
// of its first command-line word, without those that tell nothing.
std::vector<std::string> telling(const ProcessIdentity& process) {
  std::vector<std::string> names;
  // After an upgrade the kernel marks the replaced executable " (deleted)".
  std::string_view executable = process.executable;
  constexpr std::string_view deleted = " (deleted)";
  if (executable.size() > deleted.size() &&
      executable.substr(executable.size() - deleted.size()) == deleted) {
    executable.remove_suffix(deleted.size());
  }
  if (!executable.empty()) names.push_back(basename(executable));
  if (!process.commandLine.empty() && !process.commandLine[0].empty()) {
    names.push_back(basename(process.commandLine[0]));
  }
  std::erase_if(names, runsOthers);
  return names;
}

bool runsEntry(const DesktopEntry& entry, const std::vector<std::string>& names) {
  if (names.empty()) return false;
  const auto program = entry.program.empty() ? desktopEntryProgram(entry) : entry.program;
  const auto tryExec = entry.tryExec.empty() ? std::string() : basename(entry.tryExec);
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
    return (!program.empty() && name == program) || (!tryExec.empty() && name == tryExec);
  });
}

}  // namespace

DesktopEntryIndex::DesktopEntryIndex(std::vector<DesktopEntry> entries)
    : entries_(std::move(entries)) {
  // Matching a window compares every entry's program with the window's process: worked out once.
  for (auto& entry : entries_) entry.program = desktopEntryProgram(entry);
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const auto& a, const auto& b) { return a.id < b.id; });
  // Earlier entries with the same id win, as earlier folders do.
  entries_.erase(std::unique(entries_.begin(), entries_.end(),
                             [](const auto& a, const auto& b) { return a.id == b.id; }),
                 entries_.end());
  // Each rule of matchDesktopEntry as a lookup by key. Entries come in id order, so the first
  // entry for a key is the smallest id, and a later one replaces it only by being visible where
  // it is not.
  for (std::size_t position = 0; position < entries_.size(); ++position) {
    const auto& entry = entries_[position];
    if (!entry.isApplication()) continue;
    const auto add = [&](Lookup& lookup, std::string key) {
      if (key.empty()) return;
      const auto [it, added] = lookup.try_emplace(std::move(key), position);
      if (!added && entries_[it->second].noDisplay && !entry.noDisplay) it->second = position;
    };
    add(byStartupWMClass_, entry.startupWMClass);
    add(byId_, folded(entry.id));
    if (const auto dot = entry.id.rfind('.'); dot != std::string::npos)
      add(byLastPart_, folded(std::string_view(entry.id).substr(dot + 1)));
    for (auto name : {entry.program, basename(entry.tryExec)}) {
      if (!runsOthers(name)) add(byProgram_, std::move(name));
    }
  }
}

std::optional<std::size_t> DesktopEntryIndex::best(std::optional<std::size_t> a,
                                                   std::optional<std::size_t> b) const {
  if (!a || !b) return a ? a : b;
  const auto rank = [&](std::size_t position) {
    return std::pair(entries_[position].noDisplay, position);
  };
  return rank(*a) <= rank(*b) ? a : b;
}

std::optional<std::size_t> DesktopEntryIndex::lookUp(const Lookup& lookup, const std::string& key) {
  const auto it = lookup.find(key);
  if (it == lookup.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> DesktopEntryIndex::matchClass(const WindowClass& windowClass) const {
  const auto id = [&](std::optional<std::size_t> position) -> std::optional<std::string> {
    if (!position) return std::nullopt;
    return entries_[*position].id;
  };
  if (const auto found = best(lookUp(byStartupWMClass_, windowClass.className),
                              lookUp(byStartupWMClass_, windowClass.instance))) {
    return id(found);
  }
  std::vector<std::string> names;
  for (const std::string_view name :
       {std::string_view(windowClass.className), std::string_view(windowClass.instance)}) {
    if (!name.empty()) names.push_back(folded(withoutSuffix(name)));
  }
  for (const auto* lookup : {&byId_, &byLastPart_}) {
    for (const auto& name : names) {
      if (const auto found = lookUp(*lookup, name)) return id(found);
    }
  }
  return std::nullopt;
}

std::optional<std::string> DesktopEntryIndex::matchProcess(const ProcessIdentity& process) const {
  std::optional<std::size_t> found;
  for (const auto& name : telling(process)) found = best(found, lookUp(byProgram_, name));
  if (!found) return std::nullopt;
  return entries_[*found].id;
}

DesktopEntryIndex DesktopEntryIndex::load(const std::vector<std::filesystem::path>& folders) {
  std::vector<DesktopEntry> entries;
  for (const auto& folder : folders) {
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(
        folder, std::filesystem::directory_options::skip_permission_denied, error);
    std::vector<std::filesystem::path> files;
    // Directory symlinks are not followed, so a link back up can't make the walk endless.
    for (const std::filesystem::recursive_directory_iterator end; !error && it != end;
         it.increment(error)) {
      if (it.depth() >= maximumDepth) it.disable_recursion_pending();
      const auto& path = it->path();
      if (path.extension() == kSuffix) files.push_back(path);
    }
    // The same order on every machine, whatever order the folder lists its files in.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
      const auto content = readSmallFile(path, maximumFileSize);
      if (!content) continue;
      auto entry = parseDesktopEntry(*content);
      if (!entry) continue;
      auto id = path.lexically_relative(folder).generic_string();
      std::replace(id.begin(), id.end(), '/', '-');
      entry->id = std::string(withoutSuffix(id));
      entry->path = path;
      entries.push_back(std::move(*entry));
    }
  }
  return DesktopEntryIndex(std::move(entries));
}

const DesktopEntry* DesktopEntryIndex::find(std::string_view id) const {
  const auto it =
      std::lower_bound(entries_.begin(), entries_.end(), id,
                       [](const auto& entry, std::string_view key) { return entry.id < key; });
  return it != entries_.end() && it->id == id ? &*it : nullptr;
}

std::optional<std::vector<std::string>> execArguments(std::string_view exec) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;     // something (perhaps an empty quoted word) was started
  bool onlyCodes = false;  // the word so far was made of removed field codes only
  const auto finish = [&] {
    if (inWord && !onlyCodes) words.push_back(word);
    word.clear();
    inWord = false;
    onlyCodes = false;
  };
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      finish();
    } else if (c == '"') {
      inWord = true;
      onlyCodes = false;
      for (++i;; ++i) {
        if (i == exec.size()) return std::nullopt;
        if (exec[i] == '"') break;
        if (exec[i] == '\\' && i + 1 < exec.size() &&
            std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
          ++i;
        }
        word += exec[i];
      }
    } else if (c == '%') {
      if (i + 1 == exec.size()) return std::nullopt;
      const char code = exec[++i];
      if (code == '%') {
        word += '%';
        onlyCodes = false;
      } else if (std::string_view("fFuUdDnNickvm").find(code) != std::string_view::npos) {
        onlyCodes = !inWord || onlyCodes;
      } else {
        return std::nullopt;
      }
      inWord = true;
    } else {
      if (c == '\\' && i + 1 < exec.size()) ++i;
      word += exec[i];
      inWord = true;
      onlyCodes = false;
    }
  }
  finish();
  if (words.empty()) return std::nullopt;
  return words;
}

std::string desktopEntryProgram(const DesktopEntry& entry) {
  const auto words = execArguments(entry.exec);
  if (!words) return {};
  std::size_t first = 0;
  // `env NAME=value program …` sets variables for the program it runs.
  if (basename((*words)[0]) == "env") {
    first = 1;
    while (first < words->size() && (*words)[first].find('=') != std::string::npos) ++first;
  }
  return first < words->size() ? basename((*words)[first]) : std::string();
}

bool processRunsEntry(const DesktopEntry& entry, const ProcessIdentity& process) {
  return runsEntry(entry, telling(process));
}

std::optional<std::string> matchDesktopEntry(const DesktopEntryIndex& index,
                                             const WindowClass& windowClass,
                                             const ProcessIdentity& process) {
  if (auto byClass = index.matchClass(windowClass)) return byClass;
  return index.matchProcess(process);
}

}  // namespace stowmere
