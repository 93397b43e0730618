#pragma once

// An AppModel wired the way the application wires it, through the composition root, but on the
// in-memory fake desktop (the demo preset unless a test gives another world), a layout folder of
// its own, recording fakes for every port, and virtual time.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

#include "app/app_model.h"
#include "app/testing/recording_fakes.h"
#include "platform/testing/manual_background_runner.h"
#include "platform/testing/manual_scheduler.h"
#include "platform/testing/virtual_clock.h"
#include "support/faulty_file_system.h"
#include "support/temporary_folder.h"
#include "windowsystem/sim/presets.h"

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

  // Creates (and so starts) the model.
  AppModel& start(WindowSystemChoice::Kind kind = WindowSystemChoice::Kind::fake) {
    RuntimeConfiguration configuration;
    configuration.windowSystem.kind = kind;
    configuration.profilesDirectory = folder / "Profiles";
    configuration.fakeWorld = world;
    configuration.storeWithoutWindowSystem = storeWithoutWindowSystem;
    runtime = std::make_unique<StowmereRuntimeConfigurator>(configuration, fileSystem, clock,
                                                            accessibility);
    model = std::make_unique<AppModel>(AppModelCollaborators{
        preferences, notifications, loginItem, telemetry, spaceOrder, accessibility, settings,
        *runtime, automation, automation, automation, scheduler, background, clock});
    return *model;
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
  TemporaryFolder folder;
  FaultyFileSystem fileSystem;
  InMemoryPreferences preferences;
  RecordingNotifications notifications;
  FakeLaunchAtLogin loginItem;
  RecordingTelemetry telemetry;
  SwitchableSpaceOrder spaceOrder;
  SwitchableAccessibility accessibility;
  NoSystemSettings settings;
  RecordingAutomation automation;
  std::shared_ptr<InMemoryWorld> world;
  bool storeWithoutWindowSystem = false;
  std::unique_ptr<StowmereRuntimeConfigurator> runtime;
  std::unique_ptr<AppModel> model;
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
