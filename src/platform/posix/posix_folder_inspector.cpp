#include "platform/posix/posix_folder_inspector.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <system_error>

namespace stowmere {
namespace {

std::string lowerCased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

constexpr std::array<std::string_view, 14> kPackageExtensions = {
    ".app",   ".bundle", ".framework", ".plugin", ".kext",  ".pkg",    ".mpkg",
    ".rtfd",  ".key",    ".pages",     ".numbers", ".xcodeproj", ".photoslibrary", ".appex"};

}  // namespace

std::optional<std::filesystem::path> PosixFolderInspector::resolvedPath(
    const std::filesystem::path& path) {
  std::error_code error;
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
  if (!std::filesystem::is_directory(status)) return traits;
  const auto extension = lowerCased(path.extension().string());
  traits.isApplication = extension == ".app";
  traits.isPackage =
      std::find(kPackageExtensions.begin(), kPackageExtensions.end(), extension) !=
          kPackageExtensions.end() ||
      std::filesystem::is_regular_file(path / "Contents" / "Info.plist", error);
  return traits;
}

}  // namespace stowmere
