/*
 * Picks a window system from a request and the environment, then builds the runtime over it.
 * chooseWindowSystem only decides which kind to use, or why none can be used.
 * StowmereRuntimeConfigurator turns that choice into a ProfileStore, a world, the services built
 * on that world, capture and the restore engine. All of them live in one shared RuntimeParts,
 * whose ownership is handed out as RuntimeServices::owner, so the raw pointers in the result stay
 * valid while any copy of that owner lives. The store is built first, which makes a store-only
 * runtime possible when no window system is wanted.
 */
#include "app/runtime_services.h"

#include "model/localization.h"
#include "platform/posix/posix_file_locking.h"
#include "storage/profile_store.h"
#include "windowsystem/sim/world_file.h"
#include "windowsystem/world/world_services.h"

namespace stowmere {

// An explicit request wins over the environment. Anything else, including an empty or unknown
// request, falls through to the DISPLAY check. For example, "sim:/tmp/desk" gives a simulated
// choice with the path "/tmp/desk", because the first four characters are the prefix.
WindowSystemChoice chooseWindowSystem(std::string_view requested,
                                      const EnvironmentLookup& environment) {
  if (requested.starts_with("sim:")) {
    return {WindowSystemChoice::Kind::simulated, std::filesystem::path(requested.substr(4)), {}};
  }
  if (requested == "x11") return {WindowSystemChoice::Kind::x11, {}, {}};
  if (requested == "macos") return {WindowSystemChoice::Kind::macos, {}, {}};
  const auto display = environment("DISPLAY");
  // A DISPLAY that is set but empty counts as unset, so DISPLAY="" yields the none choice with its
  // reason.
  if (display && !display->empty()) return {WindowSystemChoice::Kind::x11, {}, {}};
  return {
      WindowSystemChoice::Kind::none,
      {},
      localized("No window system to work with: DISPLAY is not set. Use “--window-system sim:PATH” "
                "to work on a simulated desktop (“stowmere sim init PATH” creates one).")};
}

namespace {

// Everything the runtime builds, kept alive together; members are declared in build order.
struct RuntimeParts {
  // It is declared before the world, so it is destroyed after the WorldFile that was given a
  // reference to it.
  PosixFileLocking fileLocking;  // the simulated desktop's lock file
  std::unique_ptr<ProfileStore> store;
  std::shared_ptr<WorldAccessing> world;
  std::unique_ptr<WorldServices> services;
  std::unique_ptr<ProfileCaptureService> capture;
  // It is declared last and so destroyed first, before the services and world it was built over.
  std::unique_ptr<RestoreEngine> engine;
};

// The none kind, and any kind not listed, gives the reason chooseWindowSystem stored. The x11 and
// macos kinds reach here because configureRuntimeServices builds no world for them.
std::string unavailableMessage(const WindowSystemChoice& choice) {
  switch (choice.kind) {
    case WindowSystemChoice::Kind::x11:
      return localized(
          "The X11 window system isn’t available in this version of Stowmere yet. "
          "Use “--window-system sim:PATH” to work on a simulated desktop.");
    case WindowSystemChoice::Kind::macos:
      return localized(
          "The macOS window system isn’t available in this build of Stowmere. "
          "Use “--window-system sim:PATH” to work on a simulated desktop.");
    case WindowSystemChoice::Kind::fake: return localized("No simulated window system was given.");
    default: return choice.reason;
  }
}

}  // namespace

StowmereRuntimeConfigurator::StowmereRuntimeConfigurator(RuntimeConfiguration configuration,
                                                         FileSystemAccessing& fileSystem,
                                                         Clock& clock,
                                                         AccessibilityTrustChecking& accessibility)
    : configuration_(std::move(configuration)),
      fileSystem_(fileSystem),
      clock_(clock),
      accessibility_(accessibility) {}

RuntimeServices StowmereRuntimeConfigurator::configureRuntimeServices() {
  auto parts = std::make_shared<RuntimeParts>();
  // The store is built before the window system is checked, so a refused folder fails first, and a
  // store-only runtime can still return the store.
  parts->store = std::make_unique<ProfileStore>(fileSystem_, configuration_.profilesDirectory);

  const auto& choice = configuration_.windowSystem;
  if (choice.kind == WindowSystemChoice::Kind::simulated) {
    // Checking here makes a nonexistent desktop fail with a message that names the path and the
    // command that creates it.
    if (!fileSystem_.status(choice.worldPath).exists) {
      throw WindowSystemUnavailableError(
          localized("The simulated desktop “{}” doesn’t exist; “stowmere sim init {}” creates it.",
                    choice.worldPath.string(), choice.worldPath.string()));
    }
    parts->world =
        std::make_shared<WorldFile>(choice.worldPath, fileSystem_, parts->fileLocking, clock_);
  } else if (choice.kind == WindowSystemChoice::Kind::fake && configuration_.fakeWorld) {
    parts->world = configuration_.fakeWorld;
  } else if (choice.kind == WindowSystemChoice::Kind::none &&
             configuration_.storeWithoutWindowSystem) {
    RuntimeServices storeOnly;
    storeOnly.profileStore = parts->store.get();
    // The owner keeps the store alive; every other pointer stays null.
    storeOnly.owner = parts;
    return storeOnly;
  } else {
    throw WindowSystemUnavailableError(unavailableMessage(choice));
  }

  // WorldServices is built over the world that parts owns, and its members are what capture and
  // the engine are given.
  auto& services = *(parts->services = std::make_unique<WorldServices>(*parts->world));
  parts->capture = std::make_unique<ProfileCaptureService>(
      services.windowSystem, services.applicationIdentifier, services.finderDocuments,
      services.screens, clock_, configuration_.bundleIdentifier);
  // No window of a simulated desktop belongs to this process, so undo may touch every one of them.
  constexpr std::int64_t noOwnProcess = 0;
  parts->engine = std::make_unique<RestoreEngine>(
      RestoreCollaborators{services.windowSystem, services.spaceCreator,
                           services.applicationIdentifier, services.launcher,
                           services.finderDocuments, accessibility_, clock_},
      noOwnProcess, configuration_.restoreSettings);

  RuntimeServices runtime;
  runtime.profileStore = parts->store.get();
  runtime.windowSystem = &services.windowSystem;
  runtime.captureService = parts->capture.get();
  runtime.restoreEngine = parts->engine.get();
  runtime.spaceCreator = &services.spaceCreator;
  runtime.screens = &services.screens;
  // Handing over parts keeps every object built above alive for as long as the caller holds this
  // runtime.
  runtime.owner = parts;
  return runtime;
}

}  // namespace stowmere
