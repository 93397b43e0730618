// The whole round trip a user makes, on the demo simulated desktop kept in a file: save the
// arrangement, have the windows scattered, lose a Desktop, apply the layout.

#include <cmath>

#include "capture/profile_capture_service.h"
#include "platform/posix/posix_file_locking.h"
#include "platform/posix/posix_file_system.h"
#include "platform/testing/fake_screens.h"
#include "restore_harness.h"
#include "support/temporary_folder.h"
#include "windowsystem/sim/presets.h"
#include "windowsystem/sim/world_file.h"

namespace stowmere::testing {
namespace {

using ::testing::Each;
using ::testing::Eq;

TEST(DemoDesktopScenarioTest, CaptureShuffleApplyPutsEveryWindowBack) {
  TemporaryFolder folder;
  PosixFileSystem files;
  PosixFileLocking locking;
  VirtualClock clock;
  const auto path = folder / "world.json";
  WorldFile::create(path, demoWorld(), files, locking);
  WorldFile world(path, files, locking, clock);
  WorldServices services(world);
  FakeScreens screens;
  TrustSwitch accessibility;

  ProfileCaptureService capture(services.windowSystem, services.applicationIdentifier,
                                services.finderDocuments, screens, clock, "com.stowmere.app");
  const auto profile = capture.captureProfile("Demo");
  const auto saved = inWorld(world, [](World& w) { return w; });
  ASSERT_FALSE(profile.placements.empty());

  // The second display loses its second Desktop, and every window is scattered.
  const auto studio = saved.displays.at(1).uuid;
  world.update([&](World& w) {
    userShuffle(w, 7);
    userRemoveDesktop(w, studio, 2);
  });

  RestoreEngine engine(
      {services.windowSystem, services.spaceCreator, services.applicationIdentifier,
       services.launcher, services.finderDocuments, accessibility, clock},
      kOwnProcess);
  RestoreCancellationToken token;
  const auto report = engine.apply(profile, token);

  EXPECT_EQ(report.restored, static_cast<std::int64_t>(profile.placements.size()));
  EXPECT_EQ(report.skipped + report.failed, 0);
  EXPECT_EQ(report.createdSpaces, 1);
  std::int64_t successes = 0;
  for (const auto& event : report.events) {
    EXPECT_NE(event.kind, RestoreEvent::Kind::failure) << event.message;
    EXPECT_NE(event.kind, RestoreEvent::Kind::warning) << event.message;
    if (event.kind == RestoreEvent::Kind::success) ++successes;
  }
  EXPECT_EQ(successes, report.restored);

  // Every window that was saved is back on its Desktop (by ordinal) and within 4 points.
  const auto after = inWorld(world, [](World& w) { return w; });
  const auto ordinalOf = [](const World& w,
                            std::int64_t spaceId) -> std::pair<std::string, std::int64_t> {
    for (const auto& display : w.displays) {
      std::int64_t ordinal = 0;
      for (const auto& space : display.spaces) {
        if (space.isNativeFullscreen) continue;
        ++ordinal;
        if (space.id == spaceId) return {display.uuid, ordinal};
      }
    }
    return {"", 0};
  };
  int checked = 0;
  for (const auto& before : saved.windows) {
    const auto place = ordinalOf(saved, before.space);
    if (place.second == 0) continue;  // the full-screen window is not in a layout
    const auto* now = after.findWindow(before.id);
    ASSERT_NE(now, nullptr) << before.title;
    EXPECT_EQ(ordinalOf(after, now->space), place) << before.title;
    EXPECT_LE(std::abs(now->frame.x - before.frame.x), 4) << before.title;
    EXPECT_LE(std::abs(now->frame.y - before.frame.y), 4) << before.title;
    EXPECT_LE(std::abs(now->frame.w - before.frame.w), 4) << before.title;
    EXPECT_LE(std::abs(now->frame.h - before.frame.h), 4) << before.title;
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(profile.placements.size()));
}

}  // namespace
}  // namespace stowmere::testing
