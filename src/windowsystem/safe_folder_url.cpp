/*
 * Turns a saved Finder window's document URL into a folder URL that is safe to open, falling back
 * to the home folder at every doubtful step. The URL must be a file URL with no remote host and no
 * user info. Its standardized path must be absolute and resolve to an existing directory. No level
 * from that directory up to the root may be a package or an application, or carry an application
 * extension.
 */
#include "windowsystem/safe_folder_url.h"

#include "model/url.h"

namespace stowmere {
namespace {

// Normalizes the path lexically and forces a trailing slash, so both the home fallback and the
// result name a folder.
std::string folderURL(const std::filesystem::path& folder) {
  auto text = fileURLString(folder.lexically_normal().string());
  if (!text.ends_with("/")) text += "/";
  return text;
}

}  // namespace

std::string safeFolderURL(const WindowPlacement& placement, const std::filesystem::path& home,
                          FolderInspecting& folders) {
  const auto homeURL = folderURL(home);
  if (!placement.documentURL) return homeURL;
  const auto url = Url::parse(*placement.documentURL);
  if (!url || !url->isFileURL()) return homeURL;
  // An empty host or "localhost" still counts as local; any other host is refused.
  if (url->host && !url->host->empty() && *url->host != "localhost") return homeURL;
  if (url->userInfo) return homeURL;  // any user or password

  const auto standardized = standardizedFileURLString(*placement.documentURL);
  const auto parsed = standardized ? Url::parse(*standardized) : std::nullopt;
  // A relative or empty path can't be checked against the disk, so it is refused.
  if (!parsed || parsed->path.empty() || parsed->path.front() != '/') return homeURL;
  const auto candidate = folders.resolvedPath(parsed->path);
  if (!candidate || !folders.isExistingDirectory(*candidate)) return homeURL;

  // Neither the folder nor any folder above it may be an application or a package.
  auto level = candidate->lexically_normal();
  // For "/a/b/", parent_path gives "/a/b", so the walk still starts at the folder itself.
  if (!level.has_filename()) level = level.parent_path();  // a trailing separator
  // Stops before the root; a level whose traits can't be read also sends the result home.
  while (!level.empty() && level != level.root_path()) {
    const auto traits = folders.folderTraits(level);
    if (!traits || traits->isPackage || traits->isApplication || hasApplicationExtension(level)) {
      return homeURL;
    }
    level = level.parent_path();
  }
  return folderURL(*candidate);
}

}  // namespace stowmere
