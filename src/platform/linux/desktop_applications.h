#pragma once

// Which installed application (desktop entry) a process or window belongs to, and whether an
// application runs: the Linux side of application identity, shared by the workspace adapter and
// the X11 window system's ApplicationIdentifying adapter.
//
// For the X11 window system: read WM_CLASS and _NET_WM_PID of a client window and call
//   applications.desktopEntryForProcess(pid, WindowClass{instance, className})
// which answers the desktop-file id ("org.gnome.TextEditor", "firefox", "xterm") or nothing.
// One DesktopApplications object can be shared by every adapter; it is thread-safe.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/desktop_entries.h"
#include "platform/linux/process_table.h"

namespace stowmere {

class DesktopApplications {
 public:
  // `folders` as desktopEntryFolders gives them; `processes` must outlive this object.
  DesktopApplications(std::vector<std::filesystem::path> folders, ProcessTableReading& processes);

  // The desktop-file id of the application whose window has this WM_CLASS and whose process has
  // this pid (0 when the window gave none: then only WM_CLASS is used).
  std::optional<std::string> desktopEntryForProcess(std::int32_t processIdentifier,
                                                    const WindowClass& windowClass);
  // The same against an index taken earlier: a caller asking about many windows at once looks at
  // the application folders once, not once per window.
  std::optional<std::string> desktopEntryForProcess(const DesktopEntryIndex& index,
                                                    std::int32_t processIdentifier,
                                                    const WindowClass& windowClass);
  // The entry with this desktop-file id; nothing when it isn't installed or is hidden.
  std::optional<DesktopEntry> application(const std::string& id);
  // True when some process runs the entry's program.
  bool isRunning(const std::string& id);
  // The index as it is now, read again when an application folder changed.
  std::shared_ptr<const DesktopEntryIndex> index();

 private:
  // Modification times of the top-level folders: installing or removing an application
  // changes them. (A change only inside a subfolder is seen once a top-level folder changes.)
  std::vector<std::filesystem::file_time_type> folderTimes() const;

  std::vector<std::filesystem::path> folders_;
  ProcessTableReading& processes_;
  std::mutex mutex_;  // guards index_ and times_
  std::shared_ptr<const DesktopEntryIndex> index_;
  std::vector<std::filesystem::file_time_type> times_;
};

}  // namespace stowmere
