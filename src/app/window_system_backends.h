#pragma once

// The window systems Stowmere can run on, as one table: each is a row naming it and saying how to
// connect to it, and its code lives in a folder of its own below windowsystem/. Adding a window
// system means adding its folder and a row here; where the build may lack it, its connect comes
// from a file the build picks (see composition.h).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/localization.h"
#include "platform/environment.h"
#include "platform/platform_services.h"
#include "windowsystem/window_system_backend.h"

namespace stowmere {

// Connects to a window system (the path for a row that takes one) over the machine's services.
using BackendConnect =
    std::function<WindowSystemBackend(const std::string& path, const PlatformServices&)>;

// Why an environment doesn't suit a window system: `refused` says why it isn't picked by itself
// and what works today; `caveat`, what a user who gives it anyway must know.
struct WindowSystemMismatch {
  std::string refused;
  std::string caveat;
};

struct WindowSystemBackendRow {
  // As given with `--window-system`; a row that takes a path is given as "IDENTIFIER:PATH".
  std::string identifier;
  bool takesPath = false;
  // How `status` names it: "X11", "the simulated desktop “PATH”".
  std::function<std::string(const std::string& path)> name;
  // Empty where this build has no such backend; `notBuilt` then says so to the user.
  BackendConnect connect;
  std::string notBuilt;
  // Why the environment picks this row when none is given ("this is a Mac", "DISPLAY is set");
  // nothing, or empty, where it doesn't. The rows are asked in the table's order.
  std::function<std::optional<std::string>(const EnvironmentLookup&)> chosenBecause{};
  // The desktop's own words for the texts that speak of the Mac (the Linux wording on X11),
  // installed once the backend is connected; empty: the built-in English.
  std::function<std::shared_ptr<const TextCatalog>()> wording{};
  // What the environment says against this row ("this is a Wayland session"), whether or not it
  // was given; nothing where the environment suits it.
  std::function<std::optional<WindowSystemMismatch>(const EnvironmentLookup&)> mismatch{};
};

using WindowSystemBackendTable = std::vector<WindowSystemBackendRow>;

// The table of this build: macos, x11 and sim:PATH.
WindowSystemBackendTable windowSystemBackends();

// "macos, x11 or sim:PATH": how the table's rows are written on the command line.
std::string backendSyntax(const WindowSystemBackendTable& table);

// A row of the table with what was given for it.
struct WindowSystemRequest {
  WindowSystemBackendRow backend;
  std::string path;  // for a row that takes one
};

// The row `given` names ("x11", "sim:PATH" with a path that is not empty), or nothing.
std::optional<WindowSystemRequest> findBackend(std::string_view given,
                                               const WindowSystemBackendTable& table);

// Which window system to run on, and why: given on the command line, or found from the
// environment (macOS on a Mac, X11 where DISPLAY is set). A simulated desktop is never picked by
// itself.
struct WindowSystemChoice {
  std::optional<WindowSystemRequest> request;  // nothing: none could be chosen
  // Why this one ("given with “--window-system”", "DISPLAY is set"), or why none, as a sentence
  // that says what to do.
  std::string reason;
  // The chosen backend's name for `status`; nothing when none was chosen.
  std::optional<std::string> name() const;
};

// An unknown `given` name counts as not given; the command line has refused it before.
WindowSystemChoice chooseWindowSystem(std::string_view given, const EnvironmentLookup& environment,
                                      const WindowSystemBackendTable& table);

}  // namespace stowmere
