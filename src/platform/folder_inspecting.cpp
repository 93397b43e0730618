/*
 * Judges a folder by its extension alone, compared without regard to letter case, to tell an
 * application bundle or a package. Both checks share one lowercasing helper; packages are looked
 * up in a fixed table.
 */
#include "platform/folder_inspecting.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace stowmere {
namespace {

std::string lowerCasedExtension(const std::filesystem::path& folder) {
  // extension() keeps the dot and takes only the last one, so "Foo.APP" gives ".app" while
  // "x.app/" has an empty filename and gives "".
  auto extension = folder.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// The declared size must equal the number of initialisers.
constexpr std::array<std::string_view, 14> kPackageExtensions = {
    ".app",  ".bundle", ".framework", ".plugin",  ".kext",      ".pkg",           ".mpkg",
    ".rtfd", ".key",    ".pages",     ".numbers", ".xcodeproj", ".photoslibrary", ".appex"};

}  // namespace

bool hasApplicationExtension(const std::filesystem::path& folder) {
  return lowerCasedExtension(folder) == ".app";
}

bool hasPackageExtension(const std::filesystem::path& folder) {
  const auto extension = lowerCasedExtension(folder);
  return std::find(kPackageExtensions.begin(), kPackageExtensions.end(), extension) !=
         kPackageExtensions.end();
}

}  // namespace stowmere
