#include "app/window_system_backends.h"

#include "model/localization.h"
#include "windowsystem/sim/sim_backend.h"

#ifdef __APPLE__
#include "windowsystem/macos/apple_window_system.h"
#endif
#ifdef STOWMERE_WITH_X11
#include "platform/linux/linux_texts.h"
#include "windowsystem/x11/x11_backend.h"
#endif

namespace stowmere {
namespace {

// The X11 row's connect where this build has the X11 window system; empty otherwise.
std::function<WindowSystemBackend(const std::string&, const BackendEnvironment&)> x11Connect() {
#ifdef STOWMERE_WITH_X11
  return [](const std::string&, const BackendEnvironment& environment) {
    const auto display =
        environment.environment ? environment.environment("DISPLAY") : std::nullopt;
    if (!display || display->empty()) {
      throw WindowSystemUnavailableError(
          localized("The X11 window system needs an X display, and DISPLAY is not set."));
    }
    // The system's own words for what Stowmere asks of the user (no Mac, no System Settings).
    installLinuxTexts();
    return connectX11(
        *display,
        X11BackendServices{environment.clock, environment.environment, environment.descriptors,
                           environment.sessionEvents ? environment.sessionEvents() : nullptr});
  };
#else
  return {};
#endif
}

// The macOS row's connect where this build is for a Mac; empty otherwise.
std::function<WindowSystemBackend(const std::string&, const BackendEnvironment&)> macosConnect() {
#ifdef __APPLE__
  return [](const std::string&, const BackendEnvironment& environment) {
    return connectAppleWindowSystem(environment.clock);
  };
#else
  return {};
#endif
}

constexpr bool builtForMacOS =
#ifdef __APPLE__
    true;
#else
    false;
#endif

std::optional<WindowSystemRequest> rowNamed(std::string_view identifier,
                                            const WindowSystemBackendTable& table) {
  for (const auto& row : table) {
    if (!row.takesPath && row.identifier == identifier) return WindowSystemRequest{row, {}};
  }
  return std::nullopt;
}

}  // namespace

WindowSystemBackendTable windowSystemBackends() {
  return {
      {"macos", false, [](const std::string&) { return localized("macOS"); }, macosConnect(),
       localized("The macOS window system isn’t available in this build of Stowmere. "
                 "Use “--window-system sim:PATH” to work on a simulated desktop.")},
      {"x11", false, [](const std::string&) { return localized("X11"); }, x11Connect(),
       localized("The X11 window system isn’t available in this build of Stowmere. "
                 "Use “--window-system sim:PATH” to work on a simulated desktop.")},
      {"sim",
       true,
       [](const std::string& path) { return localized("the simulated desktop “{}”", path); },
       [](const std::string& path, const BackendEnvironment& environment) {
         return connectSimulatedDesktop(path, environment.fileSystem, environment.fileLocking,
                                        environment.clock, environment.fileWatching);
       },
       {}},
  };
}

std::string backendSyntax(const WindowSystemBackendTable& table) {
  std::string text;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i > 0) text += i + 1 == table.size() ? " or " : ", ";
    text += table[i].identifier + (table[i].takesPath ? ":PATH" : "");
  }
  return text;
}

std::optional<WindowSystemRequest> findBackend(std::string_view given,
                                               const WindowSystemBackendTable& table) {
  for (const auto& row : table) {
    if (row.takesPath) {
      const auto prefix = row.identifier + ":";
      if (given.starts_with(prefix) && given.size() > prefix.size())
        return WindowSystemRequest{row, std::string(given.substr(prefix.size()))};
    } else if (given == row.identifier) {
      return WindowSystemRequest{row, {}};
    }
  }
  return std::nullopt;
}

std::optional<std::string> WindowSystemChoice::name() const {
  if (!request) return std::nullopt;
  return request->backend.name(request->path);
}

WindowSystemChoice chooseWindowSystem(std::string_view given, const EnvironmentLookup& environment,
                                      const WindowSystemBackendTable& table) {
  if (auto request = findBackend(given, table))
    return {std::move(request), localized("given with “--window-system”")};
  if (builtForMacOS) {
    if (auto macOS = rowNamed("macos", table))
      return {std::move(macOS), localized("this is a Mac")};
  }
  const auto display = environment("DISPLAY");
  if (display && !display->empty()) {
    if (auto x11 = rowNamed("x11", table)) return {std::move(x11), localized("DISPLAY is set")};
  }
  return {std::nullopt,
          localized("No window system to work with: DISPLAY is not set. Use “--window-system "
                    "sim:PATH” to work on a simulated desktop (“stowmere sim init PATH” creates "
                    "one).")};
}

}  // namespace stowmere
