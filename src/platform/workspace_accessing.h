#pragma once

// The desktop's application workspace (NSWorkspace on macOS): which applications run, where an
// installed application lives, and opening applications and documents with them. Opening is
// asynchronous: the completion runs later, on a thread the system chooses, possibly after the
// caller stopped waiting for it.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace stowmere {

struct WorkspaceOpenConfiguration {
  bool activates = false;          // bring the application to the front
  bool addsToRecentItems = false;  // list it among the user's recent items
  bool createsNewApplicationInstance = false;
  friend bool operator==(const WorkspaceOpenConfiguration&,
                         const WorkspaceOpenConfiguration&) = default;
};

class WorkspaceAccessing {
 public:
  // Called once per request: true when the system reports the application (and no error).
  using OpenCompletion = std::function<void(bool opened)>;

  virtual ~WorkspaceAccessing() = default;
  // True when some running application has this bundle identifier.
  virtual bool isApplicationRunning(const std::string& bundleIdentifier) = 0;
  // Where the application with this bundle identifier is installed; nothing when it isn't.
  virtual std::optional<std::string> applicationURL(const std::string& bundleIdentifier) = 0;
  virtual void openApplication(const std::string& applicationURL,
                               const WorkspaceOpenConfiguration& configuration,
                               OpenCompletion completion) = 0;
  // Opens the documents (URL strings) with the application at `applicationURL`.
  virtual void openURLs(const std::vector<std::string>& urls, const std::string& applicationURL,
                        const WorkspaceOpenConfiguration& configuration,
                        OpenCompletion completion) = 0;
  // The current user's home folder.
  virtual std::filesystem::path homeDirectory() = 0;
};

}  // namespace stowmere
