#include "app/window_system_backends.h"

#include "app/composition.h"
#include "model/localization.h"
#include "windowsystem/sim/sim_backend.h"

namespace stowmere {

WindowSystemBackendTable windowSystemBackends() {
  const auto macos = macosBackend();
  const auto x11 = x11Backend();
  return {
      {"macos", false, [](const std::string&) { return localized("macOS"); }, macos.connect,
       localized("The macOS window system isn’t available in this build of Stowmere. "
                 "Use “--window-system sim:PATH” to work on a simulated desktop."),
       macos.chosenBecause, macos.wording},
      {"x11", false, [](const std::string&) { return localized("X11"); }, x11.connect,
       localized("The X11 window system isn’t available in this build of Stowmere. "
                 "Use “--window-system sim:PATH” to work on a simulated desktop."),
       [](const EnvironmentLookup& environment) -> std::optional<std::string> {
         const auto display = environment("DISPLAY");
         if (!display || display->empty()) return std::nullopt;
         return localized("DISPLAY is set");
       },
       x11.wording},
      {"sim",
       true,
       [](const std::string& path) { return localized("the simulated desktop “{}”", path); },
       [](const std::string& path, const PlatformServices& platform) {
         return connectSimulatedDesktop(path, platform.fileSystem, platform.fileLocking,
                                        platform.clock, platform.fileWatching);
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
  for (const auto& row : table) {
    if (row.takesPath || !row.chosenBecause) continue;
    if (auto reason = row.chosenBecause(environment))
      return {WindowSystemRequest{row, {}}, std::move(*reason)};
  }
  return {std::nullopt,
          localized("No window system to work with: DISPLAY is not set. Use “--window-system "
                    "sim:PATH” to work on a simulated desktop (“stowmere sim init PATH” creates "
                    "one).")};
}

}  // namespace stowmere
