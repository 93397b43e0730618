/*
 * Works out where the application keeps its files: the data, profiles, preferences and autostart
 * folders under the XDG or macOS convention, the agent's per-user runtime folder with its lock and
 * socket names, and the running executable's path. Every folder is read through the
 * EnvironmentLookup passed in. Each agent file name carries a hash of the profiles folder's
 * normalised path. The lock paths make and check the runtime folder before naming a file in it.
 */
#include "platform/locations.h"

#include <cerrno>
#include <cstdint>
#include <fmt/format.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

#include "model/errors.h"
#include "model/localization.h"

namespace stowmere {
namespace {

namespace fs = std::filesystem;

// HOME must be set to an absolute path: unset, empty or relative ("home") all throw a SystemError
// with ENOENT, which carries both the localized and the original message.
fs::path home(const EnvironmentLookup& environment) {
  const auto value = environment("HOME");
  if (!value || value->empty() || fs::path(*value).is_relative()) {
    constexpr std::string_view kMessage =
        "The home folder is unknown: HOME is not set to an absolute path.";
    throw SystemError(ENOENT, localized(kMessage), std::string(kMessage));
  }
  return *value;
}

// An XDG base directory: the variable when it holds an absolute path, else the fallback below HOME.
fs::path xdgBase(const EnvironmentLookup& environment, std::string_view variable,
                 const fs::path& fallbackBelowHome) {
  // A relative value such as "cfg" counts as unset, so XDG_DATA_HOME=cfg yields HOME/.local/share;
  // only the fallback needs HOME.
  if (const auto value = environment(variable); value && fs::path(*value).is_absolute()) {
    return *value;
  }
  return home(environment) / fallbackBelowHome;
}

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  // Each byte is xored in, then multiplied, in that order; iterating as unsigned char keeps bytes
  // above 0x7f from sign-extending.
  for (const unsigned char byte : text) {
    hash ^= byte;
    hash *= 0x100000001b3u;
  }
  return hash;
}

// Creates `folder` for this user alone, or makes sure the existing one is safely this user's:
// in /tmp anyone could have made it first to read or replace the lock.
void ensurePrivateFolder(const fs::path& folder) {
  // EEXIST is accepted because the folder may remain from an earlier run; the checks below then
  // vet whatever is there.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw SystemError::fromErrno(errno, "Creating the folder", folder.string());
  }
  struct stat status {};
  // lstat rather than stat, so a symbolic link is reported as itself and not as the folder it
  // points to.
  if (::lstat(folder.c_str(), &status) != 0) {
    throw SystemError::fromErrno(errno, "Reading", folder.string());
  }
  if (S_ISLNK(status.st_mode)) {
    throw UnsafeRuntimeFolderError(localized(
        "The agent’s folder “{}” is a symbolic link; remove it so that Stowmere can make its own.",
        folder.string()));
  }
  // Ownership is compared with the real user ID, so a folder that another user made first is
  // refused rather than used.
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
    throw UnsafeRuntimeFolderError(
        localized("The agent’s folder “{}” is not a folder of your own; remove it so that "
                  "Stowmere can make its own.",
                  folder.string()));
  }
  // Our own folder with a looser mode (made by hand, or with another umask) is simply tightened.
  if ((status.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
    throw SystemError::fromErrno(errno, "Changing the permissions of", folder.string());
  }
}

// $XDG_RUNTIME_DIR/stowmere, or /tmp/stowmere-UID without it.
fs::path agentRuntimeFolder(const EnvironmentLookup& environment) {
  if (const auto runtime = environment("XDG_RUNTIME_DIR");
      runtime && fs::path(*runtime).is_absolute()) {
    // A relative XDG_RUNTIME_DIR is ignored; for user ID 1000 without it the folder is
    // /tmp/stowmere-1000.
    return fs::path(*runtime) / "stowmere";
  }
  return fs::path("/tmp") / fmt::format("stowmere-{}", ::getuid());
}

// "agent-HASH.EXTENSION" for the layout folder.
std::string agentFileName(const fs::path& profilesFolder, std::string_view extension) {
  // A relative folder is made absolute against the working directory, and "/a/./b" normalises to
  // "/a/b", so one folder named two ways gets one hash; symbolic links are not resolved.
  auto key = fs::absolute(profilesFolder).lexically_normal();
  // "/a/b/" and "/a/b" are one folder.
  if (!key.has_filename() && key != key.root_path()) key = key.parent_path();
  return fmt::format("agent-{:016x}.{}", fnv1a(key.string()), extension);
}

}  // namespace

fs::path agentLockPath(const EnvironmentLookup& environment, const fs::path& profilesFolder) {
  const auto folder = agentRuntimeFolder(environment);
  ensurePrivateFolder(folder);
  return folder / agentFileName(profilesFolder, "lock");
}

fs::path agentDesktopLockPath(const EnvironmentLookup& environment, std::string_view desktop) {
  const auto folder = agentRuntimeFolder(environment);
  ensurePrivateFolder(folder);
  // The desktop text is hashed exactly as given, so two spellings of one desktop get two different
  // locks.
  return folder / fmt::format("desktop-{:016x}.lock", fnv1a(desktop));
}

fs::path agentSocketPath(const EnvironmentLookup& environment, const fs::path& profilesFolder) {
  return agentRuntimeFolder(environment) / agentFileName(profilesFolder, "sock");
}

LocationConvention nativeLocationConvention() {
#ifdef __APPLE__
  return LocationConvention::macOS;
#else
  return LocationConvention::xdg;
#endif
}

fs::path defaultApplicationDataDirectory(const EnvironmentLookup& environment,
                                         LocationConvention convention) {
  if (convention == LocationConvention::macOS) {
    return home(environment) / "Library" / "Application Support";
  }
  return xdgBase(environment, "XDG_DATA_HOME", fs::path(".local") / "share");
}

fs::path defaultProfilesDirectory(const EnvironmentLookup& environment,
                                  LocationConvention convention) {
  return defaultApplicationDataDirectory(environment, convention) / "Stowmere" / "Profiles";
}

fs::path defaultConfigDirectory(const EnvironmentLookup& environment,
                                LocationConvention convention) {
  if (convention == LocationConvention::macOS) {
    // Unlike the XDG branch, no stowmere subfolder is appended here.
    return home(environment) / "Library" / "Preferences";
  }
  return xdgBase(environment, "XDG_CONFIG_HOME", ".config") / "stowmere";
}

fs::path defaultAutostartDirectory(const EnvironmentLookup& environment,
                                   const fs::path& withoutHome) {
  const auto configHome = environment("XDG_CONFIG_HOME");
  const auto homeFolder = environment("HOME");
  // Only when both are missing or relative is `withoutHome` returned; otherwise one is absolute,
  // so xdgBase below never reaches home's throw.
  if ((!configHome || !fs::path(*configHome).is_absolute()) &&
      (!homeFolder || !fs::path(*homeFolder).is_absolute())) {
    return withoutHome;
  }
  return xdgBase(environment, "XDG_CONFIG_HOME", ".config") / "autostart";
}

std::filesystem::path executablePath() {
  std::error_code error;
#ifdef __APPLE__
  std::uint32_t size = 0;
  // The first call, with a null buffer, only stores the needed size; the second fills a buffer of
  // that size, and the trailing NULs are trimmed before symbolic links are resolved.
  _NSGetExecutablePath(nullptr, &size);
  std::string path(size, '\0');
  if (_NSGetExecutablePath(path.data(), &size) != 0) return {};
  path.resize(std::char_traits<char>::length(path.c_str()));
  auto resolved = fs::weakly_canonical(path, error);
#else
  // The kernel's link to the running executable gives the path; on either platform a failure
  // yields an empty path.
  auto resolved = fs::read_symlink("/proc/self/exe", error);
#endif
  return error ? fs::path{} : resolved;
}

}  // namespace stowmere
