/*
 * Answers the workspace and folder ports from a World. Applications live at file URLs of the form
 * /Applications/<bundle identifier>.app/, and `bundleIdentifierOf` reads that form back, so
 * opening such a URL finds the world's application. Opening starts an application that isn't
 * running and either opens its windows at once or queues an `openWindows` effect. Completions with
 * no delay are called immediately; the rest wait in `pending_` under the mutex until
 * `WorkspaceCompletionClock::sleep` calls `deliverDueCompletions`. Folders exist only as the root,
 * the home folder with everything above and below it, and the folders Finder windows show or will
 * show, with their ancestors.
 */
#include "windowsystem/world/world_workspace.h"

#include <algorithm>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <string_view>

#include "model/url.h"
#include "windowsystem/application_launching.h"

namespace stowmere {
namespace {

constexpr std::string_view kApplicationsFolder = "/Applications/";
constexpr std::string_view kApplicationSuffix = ".app/";

// The bundle identifier in a URL made by worldApplicationURL; nothing for any other URL.
std::optional<std::string> bundleIdentifierOf(const std::string& applicationURL) {
  const auto url = Url::parse(applicationURL);
  if (!url || !url->isFileURL()) return std::nullopt;
  const std::string_view path = url->path;
  if (path.size() <= kApplicationsFolder.size() + kApplicationSuffix.size() ||
      !path.starts_with(kApplicationsFolder) || !path.ends_with(kApplicationSuffix)) {
    return std::nullopt;
  }
  return std::string(
      path.substr(kApplicationsFolder.size(),
                  path.size() - kApplicationsFolder.size() - kApplicationSuffix.size()));
}

WorldApplication* installedApplication(World& world, const std::string& applicationURL) {
  const auto bundleIdentifier = bundleIdentifierOf(applicationURL);
  auto* application = bundleIdentifier ? world.findApplication(*bundleIdentifier) : nullptr;
  // An application that is known but not installed counts as absent, so opening it reports
  // failure.
  return application != nullptr && application->installed ? application : nullptr;
}

// "/a/b/" and "/a/./b" as "/a/b"; the root stays "/".
std::filesystem::path folderPath(const std::filesystem::path& path) {
  auto normal = path.lexically_normal();
  // Without this, "/a/b/" keeps an empty last element and would fail the element-by-element
  // comparison in `isSameOrInside`.
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

std::optional<std::filesystem::path> pathOfFileURL(std::string_view text) {
  const auto url = Url::parse(text);
  // Only file URLs with an absolute path give a folder.
  if (!url || !url->isFileURL() || url->path.empty() || url->path.front() != '/')
    return std::nullopt;
  return folderPath(url->path);
}

bool isSameOrInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  // True when every element of `folder` begins `path`: "/u/a" contains "/u/a/Docs", but not
  // "/u/ab", because elements are compared whole.
  const auto [inFolder, inPath] =
      std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return inFolder == folder.end();
}

bool folderExists(const World& world, const std::filesystem::path& folder) {
  // The root always exists.
  if (folder == folder.root_path()) return true;
  if (const auto home = pathOfFileURL(world.homeFolder)) {
    // Anything inside the home folder, and every folder above it, exists.
    if (isSameOrInside(folder, *home) || isSameOrInside(*home, folder)) return true;
  }
  // A folder some Finder window shows or will show, or a folder above one.
  const auto shows = [&](const std::optional<std::string>& shown) {
    const auto path = shown ? pathOfFileURL(*shown) : std::nullopt;
    return path && isSameOrInside(*path, folder);
  };
  const auto anyShows = [&](const std::vector<WindowTemplate>& windows) {
    return std::any_of(windows.begin(), windows.end(),
                       [&](const auto& w) { return shows(w.finderFolder); });
  };
  // Looks at current windows, each application's launch and saved window templates, and windows
  // still queued in effects.
  return std::any_of(world.windows.begin(), world.windows.end(),
                     [&](const auto& w) { return shows(w.finderFolder); }) ||
         std::any_of(world.applications.begin(), world.applications.end(),
                     [&](const auto& a) {
                       return anyShows(a.launchWindows) || anyShows(a.savedWindows);
                     }) ||
         std::any_of(world.effects.begin(), world.effects.end(),
                     [&](const auto& e) { return anyShows(e.windows); });
}

// Finder and document windows are titled with the item's name.
std::string itemTitle(const std::string& urlText) {
  const auto url = Url::parse(urlText);
  if (!url) return urlText;
  const auto name = folderPath(url->path).filename().string();
  return name.empty() ? std::string("/") : name;
}

}  // namespace

std::string worldApplicationURL(const std::string& bundleIdentifier) {
  // The reverse of `bundleIdentifierOf`: the .app path becomes a file URL, and the trailing slash
  // is added afterwards.
  return fileURLString(std::string(kApplicationsFolder) + bundleIdentifier + ".app") + "/";
}

// ---- WorldWorkspace ----

bool WorldWorkspace::isApplicationRunning(const std::string& bundleIdentifier) {
  world_.record(WorldOperation::isApplicationRunning, bundleIdentifier);
  return inWorld(world_, [&](World& world) {
    return std::any_of(world.applications.begin(), world.applications.end(), [&](const auto& a) {
      // An empty identifier never matches, even against an application whose identifier is empty.
      return a.running && !a.bundleIdentifier.empty() && a.bundleIdentifier == bundleIdentifier;
    });
  });
}

std::optional<std::string> WorldWorkspace::applicationURL(const std::string& bundleIdentifier) {
  // Not logged. The URL is built from the identifier, not read from the application.
  const bool installed = inWorld(world_, [&](World& world) {
    const auto* application =
        bundleIdentifier.empty() ? nullptr : world.findApplication(bundleIdentifier);
    return application != nullptr && application->installed;
  });
  if (!installed) return std::nullopt;
  return worldApplicationURL(bundleIdentifier);
}

namespace {

// Defaults to not opened with no delay, so every early return ends in an immediate completion with
// false.
struct OpenOutcome {
  bool opened = false;
  Duration after{};  // until the answer is due
};

}  // namespace

void WorldWorkspace::openApplication(const std::string& applicationURL,
                                     const WorkspaceOpenConfiguration&, OpenCompletion completion) {
  // Logged by bundle identifier when the URL has the application form, otherwise by the raw URL.
  world_.record(WorldOperation::openApplication,
                bundleIdentifierOf(applicationURL).value_or(applicationURL));
  const auto outcome = inWorld(world_, [&](World& world) {
    OpenOutcome result;
    if (consumeFailure(world, WorldOperation::openApplication)) return result;
    auto* application = installedApplication(world, applicationURL);
    if (application == nullptr) return result;
    // An application that is already running keeps a zero delay and is answered at once; one just
    // started is answered after its launch seconds. The open configuration is ignored.
    if (!application->running) {
      startApplication(world, *application, world_.clock().wallTime());
      result.after = durationFromSeconds(application->launchSeconds);
    }
    result.opened = true;
    return result;
  });
  answer(outcome.after, outcome.opened, std::move(completion));
}

void WorldWorkspace::openURLs(const std::vector<std::string>& urls,
                              const std::string& applicationURL, const WorkspaceOpenConfiguration&,
                              OpenCompletion completion) {
  world_.record(WorldOperation::openURLs, fmt::format("{}", fmt::join(urls, ", ")));
  const auto outcome = inWorld(world_, [&](World& world) {
    OpenOutcome result;
    if (consumeFailure(world, WorldOperation::openURLs)) return result;
    auto* application = installedApplication(world, applicationURL);
    if (application == nullptr) return result;
    // Wall time now, taken once and before the application starts, bases the window effect's due
    // time; the completion's delay is later measured on `clock().now()` in `answer`.
    const auto now = world_.clock().wallTime();
    if (!application->running) {
      startApplication(world, *application, now);
      result.after = durationFromSeconds(application->launchSeconds);
    }
    std::vector<WindowTemplate> windows;
    for (const auto& url : urls) {
      // One window per URL, titled after the item: Finder windows get the URL as their folder,
      // other applications as their document.
      WindowTemplate shape;
      shape.title = itemTitle(url);
      if (application->bundleIdentifier == finderBundleIdentifier) {
        shape.finderFolder = url;
      } else {
        shape.documentURL = url;
      }
      windows.push_back(std::move(shape));
    }
    if (application->windowsDelaySeconds <= 0) {
      // Every window opens from the same copy of the application, taken before the first one
      // opens.
      const WorldApplication owner = *application;
      for (const auto& shape : windows) openWindow(world, owner, shape);
    } else if (!windows.empty()) {
      PendingEffect effect;
      effect.kind = PendingEffect::Kind::openWindows;
      effect.due = now + std::chrono::duration_cast<WallTime::duration>(
                             durationFromSeconds(application->windowsDelaySeconds));
      effect.pid = application->pid;
      effect.windows = std::move(windows);
      world.effects.push_back(std::move(effect));
    }
    result.opened = true;
    return result;
  });
  answer(outcome.after, outcome.opened, std::move(completion));
}

std::filesystem::path WorldWorkspace::homeDirectory() {
  const auto home = inWorld(world_, [](World& world) { return world.homeFolder; });
  // A home folder that isn't a usable absolute file URL falls back to "/".
  return pathOfFileURL(home).value_or(std::filesystem::path("/"));
}

void WorldWorkspace::answer(Duration after, bool opened, OpenCompletion completion) {
  // With no delay the completion runs synchronously, inside the caller's call.
  if (after <= Duration::zero()) {
    completion(opened);
    return;
  }
  std::lock_guard lock(mutex_);
  // `nextOrder_` numbers requests so that answers due at the same moment keep their request order.
  pending_.push_back({world_.clock().now() + after, nextOrder_++, opened, std::move(completion)});
}

void WorldWorkspace::deliverDueCompletions() {
  std::vector<PendingCompletion> due;
  {
    std::lock_guard lock(mutex_);
    const auto now = world_.clock().now();
    // Not-yet-due entries move to the front and due ones to the tail, which is moved out and
    // erased; an entry due exactly now counts as due.
    const auto notYet = std::stable_partition(
        pending_.begin(), pending_.end(), [&](const PendingCompletion& p) { return p.due > now; });
    due.assign(std::make_move_iterator(notYet), std::make_move_iterator(pending_.end()));
    pending_.erase(notYet, pending_.end());
  }
  // Ordered by due time, then by request: two answers due together are delivered in the order they
  // were asked.
  std::sort(due.begin(), due.end(), [](const PendingCompletion& a, const PendingCompletion& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  // Outside the lock: a completion may issue another request.
  for (auto& answer : due) answer.completion(answer.opened);
}

void WorkspaceCompletionClock::sleep(Duration duration) {
  // Sleeps first, so answers that fall due during the sleep are delivered as it ends; nothing is
  // delivered unless something sleeps on this clock.
  inner_.sleep(duration);
  workspace_.deliverDueCompletions();
}

// ---- WorldFolders ----

std::optional<std::filesystem::path> WorldFolders::resolvedPath(const std::filesystem::path& path) {
  // Relative paths never resolve, and the result is the normalized folder: "/a/./b/" gives "/a/b".
  if (!path.is_absolute()) return std::nullopt;
  const auto folder = folderPath(path);
  if (!inWorld(world_, [&](World& world) { return folderExists(world, folder); }))
    return std::nullopt;
  return folder;
}

bool WorldFolders::isExistingDirectory(const std::filesystem::path& path) {
  // The same test as `resolvedPath`, without returning the path.
  return path.is_absolute() &&
         inWorld(world_, [&](World& world) { return folderExists(world, folderPath(path)); });
}

std::optional<FolderTraits> WorldFolders::folderTraits(const std::filesystem::path& path) {
  if (!isExistingDirectory(path)) return std::nullopt;
  const auto folder = folderPath(path);
  FolderTraits traits;
  // Both traits come from the normalized folder's extension alone.
  traits.isApplication = hasApplicationExtension(folder);
  traits.isPackage = hasPackageExtension(folder);
  return traits;
}

}  // namespace stowmere
