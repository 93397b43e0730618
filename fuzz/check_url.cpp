/*
 * Checks URL parsing, normalizing and standardizing, the trip from a path to a file URL and back,
 * and safeFolderURL, all on one input. NamedFolders implements FolderInspecting so that any
 * absolute path resolves to itself and counts as an existing directory unless a component is named
 * missing. Package and application status come only from the path's extensions. safeFolderURL may
 * fall back to the home URL; otherwise it must return a local file URL ending in / with no
 * application or package level. That URL must come from a file URL without user info whose host is
 * absent, empty or localhost.
 */
#include <filesystem>

#include "checks.h"
#include "guarded.h"
#include "model/url.h"
#include "platform/folder_inspecting.h"
#include "windowsystem/safe_folder_url.h"

namespace stowmere::fuzz {
namespace {

namespace fs = std::filesystem;

// A file system in which every absolute path is an existing folder, except below a folder named
// "missing"; packages and applications are told by their names, as on a volume without flags.
class NamedFolders final : public FolderInspecting {
 public:
  std::optional<fs::path> resolvedPath(const fs::path& path) override {
    // Relative paths never resolve, and a component exactly equal to missing makes the whole path
    // unresolvable, as in /a/missing/b.
    if (!path.is_absolute()) return std::nullopt;
    for (const auto& part : path) {
      if (part == "missing") return std::nullopt;
    }
    return path;
  }
  bool isExistingDirectory(const fs::path& path) override { return path.is_absolute(); }
  std::optional<FolderTraits> folderTraits(const fs::path& path) override {
    return FolderTraits{hasPackageExtension(path), hasApplicationExtension(path)};
  }
};

Finding checkParsing(std::string_view input) {
  const auto url = Url::parse(input);
  // Parsing must keep the text exactly; input that does not parse skips this test.
  if (url && url->absoluteString != input)
    return "parsing changed the text: " + url->absoluteString;
  const auto normalized = normalizedURLString(input);
  if (normalizedURLString(normalized) != normalized) {
    return "normalizing is not idempotent: " + normalized;
  }
  const auto standardized = standardizedFileURLString(input);
  // Text that standardizes to nothing is not checked further.
  if (!standardized) return std::nullopt;
  const auto parsed = Url::parse(*standardized);
  if (!parsed || !parsed->isFileURL()) return "a standardized URL is no file URL: " + *standardized;
  if (parsed->path.empty() || parsed->path.front() != '/') {
    return "a standardized URL's path is not absolute: " + *standardized;
  }
  const auto again = standardizedFileURLString(*standardized);
  if (again != standardized) {
    return "standardizing is not idempotent: " + *standardized + " became " + again.value_or("");
  }
  return std::nullopt;
}

// A path without NUL (which no file system allows) must come back from its file URL unchanged.
Finding checkPathRoundTrip(std::string_view input) {
  // Only absolute paths are tested; an embedded NUL skips the case.
  if (!input.starts_with('/') || input.find('\0') != std::string_view::npos) return std::nullopt;
  const auto text = fileURLString(input);
  const auto url = Url::parse(text);
  if (!url || !url->isFileURL()) return "a path's file URL does not parse: " + text;
  if (url->path != input) return "a path changed through its file URL: " + text + " → " + url->path;
  if (url->host != std::string()) return "a path's file URL names a host: " + text;
  return std::nullopt;
}

Finding checkSafeFolder(std::string_view input) {
  const fs::path home = "/Users/fuzz";
  const std::string homeURL = "file:///Users/fuzz/";
  NamedFolders folders;
  WindowPlacement placement;
  placement.documentURL = std::string(input);
  const auto chosen = safeFolderURL(placement, home, folders);
  // Returning the home URL is accepted for any input.
  if (chosen == homeURL) return std::nullopt;

  const auto url = Url::parse(chosen);
  if (!url || !url->isFileURL() || url->host != std::string() || url->userInfo) {
    return "the folder to open is not a local file URL: " + chosen;
  }
  if (!chosen.ends_with('/')) return "the folder to open does not end in /: " + chosen;
  const auto given = Url::parse(input);
  if (!given || !given->isFileURL()) return "a URL that is not a file URL was opened: " + chosen;
  if (given->userInfo) return "a URL with a user or password was opened: " + chosen;
  if (given->host && !given->host->empty() && *given->host != "localhost") {
    return "a folder on another host was opened: " + chosen;
  }
  // Walks from the normalized path up through each parent. /A.app/b/ visits /A.app/b/ (skipped, no
  // filename), then /A.app/b and /A.app, and stops at /, so any enclosing application or package
  // level is found.
  for (fs::path level = fs::path(url->path).lexically_normal(); level.has_relative_path();
       level = level.parent_path()) {
    if (!level.has_filename()) continue;
    if (hasApplicationExtension(level) || hasPackageExtension(level)) {
      return "a folder in an application or package was opened: " + chosen;
    }
  }
  return std::nullopt;
}

}  // namespace

Finding checkUrl(std::string_view input) {
  return guarded([&]() -> Finding {
    if (auto finding = checkParsing(input)) return finding;
    if (auto finding = checkPathRoundTrip(input)) return finding;
    return checkSafeFolder(input);
  });
}

}  // namespace stowmere::fuzz
