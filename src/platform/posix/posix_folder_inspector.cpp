/*
 * Answers questions about folders with std::filesystem calls, passing an error_code so that a
 * failure gives an empty or false answer instead of an exception.
 */
#include "platform/posix/posix_folder_inspector.h"

#include <system_error>

namespace stowmere {

std::optional<std::filesystem::path> PosixFolderInspector::resolvedPath(
    const std::filesystem::path& path) {
  std::error_code error;
  // canonical resolves every link and relative part and needs the path to exist; anything else
  // yields nothing.
  auto resolved = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  return resolved;
}

bool PosixFolderInspector::isExistingDirectory(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

std::optional<FolderTraits> PosixFolderInspector::folderTraits(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return std::nullopt;
  FolderTraits traits;
  // An existing entry that is no folder gets default traits, while a missing one gets none.
  if (!std::filesystem::is_directory(status)) return traits;
  traits.isApplication = hasApplicationExtension(path);
  traits.isPackage = hasPackageExtension(path) ||
                     std::filesystem::is_regular_file(path / "Contents" / "Info.plist", error);
  return traits;
}

}  // namespace stowmere
