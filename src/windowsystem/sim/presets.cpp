/*
 * Builds the named simulated worlds. demoApplication registers an application that reopens its
 * windows after half a second. demoWorld lays out two displays, adds a full-screen Space to the
 * built-in one, and places windows of the running applications on particular Desktops. It also
 * adds one installed application that is not running, whose launch opens a single welcome window
 * after one second. presetWorld maps a preset name to its builder.
 */
#include "windowsystem/sim/presets.h"

#include "windowsystem/application_launching.h"

namespace stowmere {
namespace {

// Applications of the demo world come back as they were after a short moment, as applications
// that restore their state do.
constexpr double reopenDelaySeconds = 0.5;

// Applications are running unless `running` says otherwise; the returned reference lets callers
// adjust the application further.
WorldApplication& demoApplication(World& world, const char* name, const char* bundleIdentifier,
                                  bool running = true) {
  auto& application = world.addApplication(name, bundleIdentifier, running);
  application.reopensWindows = true;
  application.windowsDelaySeconds = reopenDelaySeconds;
  return application;
}

}  // namespace

World demoWorld() {
  World world;
  world.homeFolder = "file:///Users/demo/";
  // The studio display starts at x = 1728, the built-in display's width, and 323 above its top, so
  // windows on it use coordinates such as y = -200.
  const auto builtIn = world.addDisplay({0, 0, 1728, 1117}, 3, demoBuiltInDisplayUUID);
  const auto studio = world.addDisplay({1728, -323, 2560, 1440}, 2, demoStudioDisplayUUID);
  world.display(builtIn).name = "Built-in Retina Display";
  world.display(studio).name = "Studio Display";
  // The full-screen Space comes in addition to the built-in display's three Desktops.
  const auto fullscreen = world.addFullscreenSpace(builtIn);

  const auto finder = demoApplication(world, "Finder", finderBundleIdentifier).pid;
  const auto safari = demoApplication(world, "Safari", "com.apple.Safari").pid;
  const auto mail = demoApplication(world, "Mail", "com.apple.mail").pid;
  const auto terminal = demoApplication(world, "Terminal", "com.apple.Terminal").pid;
  const auto notes = demoApplication(world, "Notes", "com.apple.Notes").pid;
  const auto keynote = demoApplication(world, "Keynote", "com.apple.iWork.Keynote").pid;
  // Not running, so its windows appear only when launched; its one-second delay replaces the half
  // second set by demoApplication.
  auto& xcode = demoApplication(world, "Xcode", "com.apple.dt.Xcode", false);
  WindowTemplate welcome;
  welcome.title = "Welcome to Xcode";
  // Centres the window on the built-in display: 464 + 800/2 = 864 = 1728/2, and 258 + 600/2 = 558,
  // close to 1117/2.
  welcome.frame = WindowFrame{464, 258, 800, 600};
  xcode.launchWindows = {welcome};
  xcode.windowsDelaySeconds = 1;

  // desktop(display, n) counts Desktops from 1; frames are global, so windows on the studio
  // display have x of at least 1728.
  world.addWindow(finder, "Documents", world.desktop(builtIn, 1), {80, 60, 900, 600}).finderFolder =
      "file:///Users/demo/Documents/";
  world.addWindow(finder, "Downloads", world.desktop(studio, 1), {1828, -200, 1000, 650})
      .finderFolder = "file:///Users/demo/Downloads/";
  world.addWindow(safari, "Stowmere — Home", world.desktop(builtIn, 1), {200, 40, 1280, 900});
  world.addWindow(safari, "Release Notes", world.desktop(studio, 2), {2000, -250, 1400, 1000});
  world.addWindow(mail, "Inbox", world.desktop(builtIn, 2), {100, 50, 1200, 800});
  world.addWindow(terminal, "demo — zsh", world.desktop(builtIn, 3), {300, 300, 800, 500});
  world.addWindow(terminal, "build — zsh", world.desktop(studio, 1), {3300, 400, 900, 600});
  world.addWindow(notes, "Shopping", world.desktop(builtIn, 2), {900, 200, 600, 700});
  world.addWindow(notes, "Ideas", world.desktop(studio, 2), {3500, 100, 700, 800});
  // The full-screen window takes exactly the built-in display's frame.
  world.addWindow(keynote, "Roadmap", fullscreen, {0, 0, 1728, 1117});
  return world;
}

World emptyWorld() {
  World world;
  // No home folder is set in this world.
  const auto display =
      world.addDisplay({0, 0, 1920, 1080}, 1, "6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B");
  world.display(display).name = "Display";
  world.addApplication("Finder", finderBundleIdentifier);
  return world;
}

// An unknown name gives nothing, leaving the caller to report it.
std::optional<World> presetWorld(std::string_view name) {
  if (name == "demo") return demoWorld();
  if (name == "empty") return emptyWorld();
  return std::nullopt;
}

}  // namespace stowmere
