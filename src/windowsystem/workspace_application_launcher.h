#pragma once

// Opens applications and saved Finder folders through the desktop's workspace, without bringing
// anything to the front, and waits for the workspace's answers with a deadline. The answers come
// on other threads and may arrive after the wait is over; they then only touch a batch nobody
// reads any more.

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/folder_inspecting.h"
#include "platform/workspace_accessing.h"
#include "windowsystem/application_launching.h"

namespace stowmere {

// The identifiers whose opening was reported successful, shared between one waiting call and
// the completions of the requests it issued. Lives as long as the last completion that holds it.
class ApplicationLaunchBatch {
 public:
  void requestIssued();
  // A request's completion: records the identifier on success; always counts the request done.
  void complete(const std::string& bundleIdentifier, bool opened);
  bool allCompleted() const;
  std::set<std::string> bundleIdentifiers() const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string> bundleIdentifiers_;
  std::size_t outstanding_ = 0;
};

class WorkspaceApplicationLauncher final : public ApplicationLaunching {
 public:
  // Finder folders get this long to open.
  static constexpr double finderFolderTimeoutSeconds = 4;

  WorkspaceApplicationLauncher(WorkspaceAccessing& workspace, FolderInspecting& folders,
                               Clock& clock)
      : workspace_(workspace), folders_(folders), clock_(clock) {}

  bool isApplicationRunning(const std::string& bundleIdentifier) override;
  bool isApplicationInstalled(const std::string& bundleIdentifier) override;
  std::set<std::string> launchApplications(const std::vector<std::string>& bundleIdentifiers,
                                           const RestoreCancellationToken& cancellation,
                                           double timeoutSeconds) override;
  std::set<std::string> openFinderFolders(const std::vector<WindowPlacement>& placements,
                                          const RestoreCancellationToken& cancellation) override;

 private:
  // Waits until every request of the batch has completed, the deadline has passed or the token
  // is cancelled, looking again every 0.1 s at most.
  void wait(const ApplicationLaunchBatch& batch, const RestoreCancellationToken& cancellation,
            double timeoutSeconds);

  WorkspaceAccessing& workspace_;
  FolderInspecting& folders_;
  Clock& clock_;
};

}  // namespace stowmere
