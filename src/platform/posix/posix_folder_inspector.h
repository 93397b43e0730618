#pragma once

#include "platform/folder_inspecting.h"

namespace stowmere {

// Folders on a POSIX file system. There is no package flag here, so a package is recognised the
// way the bundle layout shows it: a folder with Contents/Info.plist, or one whose extension is a
// well-known bundle or document-package extension. An application is such a folder ending in .app.
class PosixFolderInspector final : public FolderInspecting {
 public:
  std::optional<std::filesystem::path> resolvedPath(const std::filesystem::path& path) override;
  bool isExistingDirectory(const std::filesystem::path& path) override;
  std::optional<FolderTraits> folderTraits(const std::filesystem::path& path) override;
};

}  // namespace stowmere
