/*
 * Declares two Apple-only adapters: AppKitWorkspace answers the workspace port's questions about
 * applications and opens applications or URLs; AppKitFolderInspector answers the folder port's
 * questions about paths.
 */
#pragma once

#include "platform/folder_inspecting.h"
#include "platform/workspace_accessing.h"

namespace stowmere {

// NSWorkspace, NSRunningApplication and NSFileManager behind the workspace ports (Apple only).
class AppKitWorkspace final : public WorkspaceAccessing {
 public:
  bool isApplicationRunning(const std::string& bundleIdentifier) override;
  std::optional<std::string> applicationURL(const std::string& bundleIdentifier) override;
  // The outcome arrives through `completion`, not a return value, so a caller can't assume the
  // application is open when this returns.
  void openApplication(const std::string& applicationURL,
                       const WorkspaceOpenConfiguration& configuration,
                       OpenCompletion completion) override;
  void openURLs(const std::vector<std::string>& urls, const std::string& applicationURL,
                const WorkspaceOpenConfiguration& configuration,
                OpenCompletion completion) override;
  std::filesystem::path homeDirectory() override;
};

// Folder properties from NSURL resource values (package and application flags).
class AppKitFolderInspector final : public FolderInspecting {
 public:
  // An optional result, so a caller must handle getting no path back.
  std::optional<std::filesystem::path> resolvedPath(const std::filesystem::path& path) override;
  bool isExistingDirectory(const std::filesystem::path& path) override;
  std::optional<FolderTraits> folderTraits(const std::filesystem::path& path) override;
};

}  // namespace stowmere
