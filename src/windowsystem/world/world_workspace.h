#pragma once

// The workspace and the folders of a World, so that the launcher that ships runs unchanged on the
// in-memory fake and the simulated desktop.
//
// On the real machine the workspace answers an opening request later, on a thread of its own,
// while the launcher sleeps in short slices. Here an answer is kept with the time it is due and
// delivered when the launcher's clock sleeps past it (`WorkspaceCompletionClock`); an answer that
// is due at once is given before the request returns. Answers are kept by this process only: a
// request and the wait for it always happen in one process.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/folder_inspecting.h"
#include "platform/workspace_accessing.h"
#include "windowsystem/world/world_access.h"

namespace stowmere {

// Applications "live" at file:///Applications/BUNDLE-ID.app/: the bundle identifier, not the
// name, keeps two applications of the same name apart.
std::string worldApplicationURL(const std::string& bundleIdentifier);

class WorldWorkspace final : public WorkspaceAccessing {
 public:
  explicit WorldWorkspace(WorldAccessing& world) : world_(world) {}

  bool isApplicationRunning(const std::string& bundleIdentifier) override;
  // Installed applications only.
  std::optional<std::string> applicationURL(const std::string& bundleIdentifier) override;
  // Starts the application (its windows follow after its windows delay) and reports success after
  // its `launchSeconds`; one that runs already answers at once. An unknown or uninstalled
  // application, or a failure scripted for `openApplication`, answers "not opened" at once.
  void openApplication(const std::string& applicationURL,
                       const WorkspaceOpenConfiguration& configuration,
                       OpenCompletion completion) override;
  // Opens one window per URL with the application (started first when needed): Finder shows the
  // folder, titled with its name; another application opens the document. The answer comes after
  // the launch time when the application had to be started, otherwise at once.
  void openURLs(const std::vector<std::string>& urls, const std::string& applicationURL,
                const WorkspaceOpenConfiguration& configuration,
                OpenCompletion completion) override;
  // The world's home folder as a path ("/" when it is not a file URL).
  std::filesystem::path homeDirectory() override;

  // Gives every kept answer whose time has come on the world's clock, in due order.
  void deliverDueCompletions();

 private:
  struct PendingCompletion {
    MonotonicTime due;
    std::uint64_t order = 0;  // keeps answers due at the same instant in request order
    bool opened = false;
    OpenCompletion completion;
  };
  void answer(Duration after, bool opened, OpenCompletion completion);

  WorldAccessing& world_;
  std::mutex mutex_;
  std::vector<PendingCompletion> pending_;
  std::uint64_t nextOrder_ = 0;
};

// The launcher's clock over the world's: each sleep ends by handing out the workspace's answers
// that have come due, as the system's completion threads would have meanwhile.
class WorkspaceCompletionClock final : public Clock {
 public:
  WorkspaceCompletionClock(Clock& inner, WorldWorkspace& workspace)
      : inner_(inner), workspace_(workspace) {}
  MonotonicTime now() const override { return inner_.now(); }
  WallTime wallTime() const override { return inner_.wallTime(); }
  void sleep(Duration duration) override;

 private:
  Clock& inner_;
  WorldWorkspace& workspace_;
};

// Which folders exist on the simulated machine. A world keeps no file system, so the rule is:
// the root, the home folder and everything below it, every folder a Finder window shows or will
// show (open windows, the windows applications reopen or open on launch, windows still to
// appear), and every folder above one of those. There are no symbolic links. A folder whose name
// ends in .app is an application; well-known bundle extensions (.bundle, .framework, .pkg …) mark
// packages.
class WorldFolders final : public FolderInspecting {
 public:
  explicit WorldFolders(WorldAccessing& world) : world_(world) {}
  // The path with "." and ".." resolved, when it is absolute and exists.
  std::optional<std::filesystem::path> resolvedPath(const std::filesystem::path& path) override;
  bool isExistingDirectory(const std::filesystem::path& path) override;
  std::optional<FolderTraits> folderTraits(const std::filesystem::path& path) override;

 private:
  WorldAccessing& world_;
};

}  // namespace stowmere
