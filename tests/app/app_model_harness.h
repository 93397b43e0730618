#pragma once

// An AppModel built the way the application builds it, through its composition, with a test
// backend over an in-memory desktop (the demo preset unless a test gives another world), a layout
// folder of its own, recording fakes for every port, and virtual time.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

#include "app/application.h"
#include "app/testing/recording_fakes.h"
#include "platform/posix/posix_file_locking.h"
#include "platform/testing/manual_background_runner.h"
#include "platform/testing/manual_file_watching.h"
#include "platform/testing/manual_scheduler.h"
#include "platform/testing/recording_logging.h"
#include "platform/testing/virtual_clock.h"
#include "support/faulty_file_system.h"
#include "support/temporary_folder.h"
#include "windowsystem/sim/presets.h"
#include "windowsystem/world/world_backend.h"

namespace stowmere {

inline void PrintTo(const UserNotice& notice, std::ostream* out) {
  *out << "notice(" << static_cast<int>(notice.kind) << ", \"" << notice.message << "\")";
}

}  // namespace stowmere

namespace stowmere::testing {

inline const std::string kBuiltIn = demoBuiltInDisplayUUID;
inline const std::string kStudio = demoStudioDisplayUUID;

struct ModelHarness {
  explicit ModelHarness(World desktop = demoWorld())
      : world(std::make_shared<InMemoryWorld>(std::move(desktop), clock)) {}

  // Builds the application, and so creates and starts the model, on the window system named as
  // on the command line: the test desktop ("test"), a row of the real table ("x11" …) or "" for
  // none.
  AppModel& start(const std::string& windowSystem = "test") {
    ApplicationConfiguration configuration;
    configuration.windowSystem = windowSystem;
    configuration.profilesDirectory = folder / "Profiles";
    configuration.configDirectory = folder / "config";
    configuration.storeWithoutWindowSystem = storeWithoutWindowSystem;
    configuration.backends.push_back(
        {"test",
         false,
         [](const std::string&) { return std::string("the test desktop"); },
         [world = world, windowManager = windowManager](const std::string&,
                                                        const PlatformServices& platform) {
           auto backend = worldBackend(world, platform.mainLoop);
           backend.windowManager = windowManager;
           return backend;
         },
         {}});
    configuration.runsAsAgent = runsAutomaticChecks;
    configuration.bundleInformation = bundleInformation;
    application = std::make_unique<StowmereApplication>(
        std::move(configuration),
        ApplicationServices{
            PlatformServices{fileSystem, fileLocking, clock, scheduler, background, fileWatching,
                             [](std::string_view) { return std::optional<std::string>(); }},
            ServiceReplacements{preferencesUnderTest != nullptr ? preferencesUnderTest
                                                                : &preferences,
                                &notifications, &loginItem, &telemetry, &spaceOrder,
                                &accessibility, &settings, overlay(), &logging,
                                softwareUpdates}});
    model = &application->model();
    return *model;
  }

  // The model's collaborators over this harness's fakes, for a controller tested on its own.
  AppModelCollaborators collaborators(RuntimeServicesConfiguring& runtime) {
    return {preferences, notifications, loginItem, telemetry,  spaceOrder, accessibility, settings,
            runtime,     *overlay(),    scheduler, background, clock,      logging};
  }

  // The overlay the model drives: the recording one unless a test brings the real controller.
  RestoreTransitionControlling* overlay() {
    return transitionUnderTest != nullptr ? transitionUnderTest : &transition;
  }

  // Lets background work and the main loop run until nothing is left to do.
  void settle() {
    for (int round = 0; round < 100; ++round) {
      const bool worked = background.runNext();
      const int ran = scheduler.runDue();
      if (!worked && ran == 0) return;
    }
    FAIL() << "the model never became idle";
  }

  const StowmereProfile& profile(const std::string& name) const {
    for (const auto& p : model->state().profiles) {
      if (p.name == name) return p;
    }
    throw std::runtime_error("no layout " + name);
  }

  void save(const std::string& name) {
    model->setProfileName(name);
    model->saveCurrentLayout();
    settle();
  }
  void edit(const std::function<void(World&)>& change) { world->update(change); }

  std::optional<UserNotice> notice() const { return model->state().notice; }
  std::string message() const { return notice() ? notice()->message : "(no notice)"; }

  VirtualClock clock;
  ManualScheduler scheduler{clock};
  ManualBackgroundRunner background{scheduler};
  ManualFileWatching fileWatching;
  TemporaryFolder folder;
  FaultyFileSystem fileSystem;
  PosixFileLocking fileLocking;
  InMemoryPreferences preferences;
  RecordingNotifications notifications;
  FakeLaunchAtLogin loginItem;
  RecordingTelemetry telemetry;
  SwitchableSpaceOrder spaceOrder;
  SwitchableAccessibility accessibility;
  NoSystemSettings settings;
  RecordingTransition transition;
  RestoreTransitionControlling* transitionUnderTest = nullptr;
  // Preferences of the test's own (one whose writes fail) instead of `preferences`.
  PreferencesStoring* preferencesUnderTest = nullptr;
  RecordingLogging logging;
  std::shared_ptr<InMemoryWorld> world;
  // The window manager the test desktop reports, as an X11 desktop does; none unless given.
  std::function<WindowManagerDescription()> windowManager;
  bool storeWithoutWindowSystem = false;
  // As the agent: the monitors run and display changes are acted on. Tests of the commands leave
  // it off, as the command-line tool does.
  bool runsAutomaticChecks = false;
  // The build's information dictionary and update framework: none, as on Linux, unless given.
  BundleInformation bundleInformation;
  SoftwareUpdaterCreating* softwareUpdates = nullptr;
  std::unique_ptr<StowmereApplication> application;
  AppModel* model = nullptr;
};

inline UserNotice success(std::string message) {
  return {UserNotice::Kind::success, std::move(message)};
}
inline UserNotice warning(std::string message) {
  return {UserNotice::Kind::warning, std::move(message)};
}
inline UserNotice failure(std::string message) {
  return {UserNotice::Kind::failure, std::move(message)};
}
inline UserNotice info(std::string message) { return {UserNotice::Kind::info, std::move(message)}; }

}  // namespace stowmere::testing
