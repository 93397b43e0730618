/*
 * Builds this build's backend table and picks a row from it. The macos and x11 rows take their
 * connect, wording and (for macos) environment test from macosBackend and x11Backend, which may be
 * empty. A `--window-system` string is matched by findBackend, and chooseWindowSystem falls back
 * to asking the rows in table order, first for a mismatch and then for a reason to be chosen.
 * backendSyntax writes the same rows back as command-line text.
 */
#include "app/window_system_backends.h"

#include "app/composition.h"
#include "model/localization.h"
#include "windowsystem/sim/sim_backend.h"

namespace stowmere {
namespace {

// In a Wayland session DISPLAY belongs to Xwayland: X11 sees the windows of X11 applications
// there, but none of the session's own.
std::optional<WindowSystemMismatch> waylandSession(const EnvironmentLookup& environment) {
  // Wayland is assumed when WAYLAND_DISPLAY is set and not empty, or when XDG_SESSION_TYPE is
  // exactly "wayland"; with WAYLAND_DISPLAY unset and XDG_SESSION_TYPE "x11", there is no
  // mismatch.
  const auto wayland = environment("WAYLAND_DISPLAY");
  const auto sessionType = environment("XDG_SESSION_TYPE");
  // An unset XDG_SESSION_TYPE compares unequal to "wayland", so it does not count as a Wayland
  // session.
  if ((!wayland || wayland->empty()) && sessionType != "wayland") return std::nullopt;
  return WindowSystemMismatch{
      localized("This is a Wayland session, and Stowmere can’t see or move Wayland windows yet. "
                "Log in to an X11 session to use it; “--window-system x11” works on the windows "
                "of X11 applications only."),
      localized("this is a Wayland session: only the windows of X11 applications are seen, "
                "native Wayland windows are invisible")};
}

}  // namespace

// The macos row has no mismatch. The x11 row is chosen when DISPLAY is set and is refused in a
// Wayland session. The sim row takes a path, has an empty `notBuilt`, and has no `chosenBecause`,
// so it is never picked from the environment.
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
         // An empty DISPLAY counts the same as an unset one.
         const auto display = environment("DISPLAY");
         if (!display || display->empty()) return std::nullopt;
         return localized("DISPLAY is set");
       },
       x11.wording, waylandSession},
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
    // With three rows this gives "macos, x11 or sim:PATH"; a single row gets no separator.
    if (i > 0) text += i + 1 == table.size() ? " or " : ", ";
    text += table[i].identifier + (table[i].takesPath ? ":PATH" : "");
  }
  return text;
}

std::optional<WindowSystemRequest> findBackend(std::string_view given,
                                               const WindowSystemBackendTable& table) {
  for (const auto& row : table) {
    if (row.takesPath) {
      // "sim:" with nothing after it, or a bare "sim", matches no row, so such a value falls
      // through to nothing.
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
  // A row without a mismatch test is taken to suit every environment.
  const auto mismatchOf = [&](const WindowSystemBackendRow& row) {
    return row.mismatch ? row.mismatch(environment) : std::nullopt;
  };
  // A named backend is taken even when the environment speaks against it; the mismatch's caveat is
  // appended, as in "given with “--window-system”; this is a Wayland session: …".
  if (auto request = findBackend(given, table)) {
    auto reason = localized("given with “--window-system”");
    if (const auto mismatch = mismatchOf(request->backend))
      reason = localized("{}; {}", reason, mismatch->caveat);
    return {std::move(request), std::move(reason)};
  }
  std::optional<std::string> refused;
  for (const auto& row : table) {
    // Skipping rows that take a path or have no `chosenBecause` is what keeps sim from being
    // picked by itself.
    if (row.takesPath || !row.chosenBecause) continue;
    if (const auto mismatch = mismatchOf(row)) {
      // Only the first refusal is kept. In a Wayland session with DISPLAY set, x11 is skipped, and
      // its refusal becomes the reason unless a later row is chosen.
      if (!refused) refused = mismatch->refused;
      continue;
    }
    if (auto reason = row.chosenBecause(environment))
      return {WindowSystemRequest{row, {}}, std::move(*reason)};
  }
  // A refusal is preferred over the generic DISPLAY-not-set message.
  if (refused) return {std::nullopt, std::move(*refused)};
  return {std::nullopt,
          localized("No window system to work with: DISPLAY is not set. Use “--window-system "
                    "sim:PATH” to work on a simulated desktop (“stowmere sim init PATH” creates "
                    "one).")};
}

}  // namespace stowmere
