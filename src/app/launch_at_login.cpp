/*
 * Turns launch at login on and off over any login-item service and maps the system service's
 * numeric status to the model's. It also provides the XDG autostart service, which writes, reads
 * and removes a desktop entry, and execArgument, which quotes a path for an entry's Exec line.
 * setEnabled works only through status and the virtual actions, so every service shares its
 * decisions.
 */
#include "app/launch_at_login.h"

#include <sstream>

#include "model/errors.h"
#include "platform/atomic_write.h"

namespace stowmere {

LaunchAtLoginStatus LaunchAtLoginServicing::setEnabled(bool enabled) {
  const auto current = status();
  if (enabled) {
    // Pending approval leads to the settings, never to a second registration.
    if (current == LaunchAtLoginStatus::requiresApproval) {
      openLoginItemSettings();
    } else if (current != LaunchAtLoginStatus::enabled) {
      registerLoginItem();
    }
  } else if (current != LaunchAtLoginStatus::disabled) {
    unregisterLoginItem();
  }
  // Read again so the caller sees the system's state after the action, not the one asked for.
  return status();
}

LaunchAtLoginStatus launchAtLoginStatus(std::int64_t serviceStatus) {
  // A value outside the four enumerators matches no case and falls through to unavailable, as
  // notFound does.
  switch (static_cast<LoginItemServiceStatus>(serviceStatus)) {
    case LoginItemServiceStatus::notRegistered: return LaunchAtLoginStatus::disabled;
    case LoginItemServiceStatus::enabled: return LaunchAtLoginStatus::enabled;
    case LoginItemServiceStatus::requiresApproval: return LaunchAtLoginStatus::requiresApproval;
    case LoginItemServiceStatus::notFound: break;
  }
  return LaunchAtLoginStatus::unavailable;
}

XdgAutostartLoginItem::XdgAutostartLoginItem(FileSystemAccessing& fileSystem,
                                             std::filesystem::path autostartFolder,
                                             std::string command)
    : fileSystem_(fileSystem), folder_(std::move(autostartFolder)), command_(std::move(command)) {}

LaunchAtLoginStatus XdgAutostartLoginItem::status() {
  try {
    const auto entry = fileSystem_.status(entryPath());
    if (!entry.exists) return LaunchAtLoginStatus::disabled;
    // Something other than a regular file under the entry's name, such as a folder, reads as
    // unavailable.
    if (!entry.isRegularFile) return LaunchAtLoginStatus::unavailable;
    std::istringstream lines(fileSystem_.readFile(entryPath()));
    for (std::string line; std::getline(lines, line);) {
      // Only whole, exact lines match, so extra spacing or a trailing carriage return leaves the
      // entry enabled.
      if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") {
        return LaunchAtLoginStatus::disabled;
      }
    }
    return LaunchAtLoginStatus::enabled;
  } catch (const Failure&) {
    return LaunchAtLoginStatus::unavailable;
  }
}

std::optional<std::string> execArgument(std::string_view path) {
  constexpr std::string_view reserved = " \t\"'\\><~|&;$*?#()`";
  bool quoted = false;
  for (const char c : path) {
    // A control character ends the scan with nothing, even a tab, which the reserved list also
    // names.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    if (reserved.find(c) != std::string_view::npos) quoted = true;
  }
  if (path.empty()) return std::nullopt;
  if (!quoted) return std::string(path);
  // For example, /opt/My App/run comes back as "/opt/My App/run" with the quotes.
  std::string argument = "\"";
  for (const char c : path) {
    // The quoting's backslash, written "\\" in the entry file as every backslash is; a backslash
    // of the path is so four.
    if (c == '"' || c == '`' || c == '$') argument += "\\\\";
    if (c == '\\') argument += "\\\\\\";
    argument += c;
  }
  return argument + "\"";
}

void XdgAutostartLoginItem::registerLoginItem() {
  // command_ goes into Exec as it is; the enabled line written here is what status reads back as
  // enabled.
  const std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Stowmere\n"
      "Comment=Puts application windows back where they belong\n"
      "Exec=" +
      command_ +
      "\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  fileSystem_.createDirectories(folder_, 0700);
  writeFileAtomically(fileSystem_, entryPath(), uniqueTemporaryPath(entryPath(), "stowmere"), entry,
                      0644, WriteDurability::durable);
}

void XdgAutostartLoginItem::unregisterLoginItem() {
  if (fileSystem_.status(entryPath()).exists) fileSystem_.remove(entryPath());
}

}  // namespace stowmere
