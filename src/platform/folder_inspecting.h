#pragma once

// What the file system says about a folder before Finder is asked to open it: where it really
// is, whether it exists, and whether it is (part of) an application or another package that
// Finder would open as a document instead of showing its contents.

#include <filesystem>
#include <optional>

namespace stowmere {

struct FolderTraits {
  bool isPackage = false;      // a folder the system presents as one document
  bool isApplication = false;  // an application bundle
  friend bool operator==(const FolderTraits&, const FolderTraits&) = default;
};

class FolderInspecting {
 public:
  virtual ~FolderInspecting() = default;
  // The absolute path with every symbolic link resolved; nothing when it can't be resolved
  // (a missing item on the way, no permission).
  virtual std::optional<std::filesystem::path> resolvedPath(const std::filesystem::path& path) = 0;
  // True when the path names an existing folder (following links).
  virtual bool isExistingDirectory(const std::filesystem::path& path) = 0;
  // Nothing when the item's properties can't be read.
  virtual std::optional<FolderTraits> folderTraits(const std::filesystem::path& path) = 0;
};

// What a folder's name says, for inspectors that have no package flag to read: an application ends
// in .app, and well-known bundle and document-package extensions mark packages (any letter case).
bool hasApplicationExtension(const std::filesystem::path& folder);
bool hasPackageExtension(const std::filesystem::path& folder);

}  // namespace stowmere
