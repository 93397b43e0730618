#include "platform/locations.h"

#include <cerrno>

#include "model/errors.h"
#include "model/localization.h"

namespace stowmere {
namespace {

namespace fs = std::filesystem;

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
  if (const auto value = environment(variable); value && fs::path(*value).is_absolute()) {
    return *value;
  }
  return home(environment) / fallbackBelowHome;
}

}  // namespace

LocationConvention nativeLocationConvention() {
#ifdef __APPLE__
  return LocationConvention::macOS;
#else
  return LocationConvention::xdg;
#endif
}

fs::path defaultProfilesDirectory(const EnvironmentLookup& environment,
                                  LocationConvention convention) {
  if (convention == LocationConvention::macOS) {
    return home(environment) / "Library" / "Application Support" / "Stowmere" / "Profiles";
  }
  return xdgBase(environment, "XDG_DATA_HOME", fs::path(".local") / "share") / "Stowmere" /
         "Profiles";
}

fs::path defaultConfigDirectory(const EnvironmentLookup& environment,
                                LocationConvention convention) {
  if (convention == LocationConvention::macOS) {
    return home(environment) / "Library" / "Preferences";
  }
  return xdgBase(environment, "XDG_CONFIG_HOME", ".config") / "stowmere";
}

fs::path defaultAutostartDirectory(const EnvironmentLookup& environment,
                                   const fs::path& withoutHome) {
  const auto configHome = environment("XDG_CONFIG_HOME");
  const auto homeFolder = environment("HOME");
  if ((!configHome || !fs::path(*configHome).is_absolute()) &&
      (!homeFolder || !fs::path(*homeFolder).is_absolute())) {
    return withoutHome;
  }
  return xdgBase(environment, "XDG_CONFIG_HOME", ".config") / "autostart";
}

}  // namespace stowmere
