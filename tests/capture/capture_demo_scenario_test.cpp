// Capturing the demo simulated desktop, through its world file as `stowmere` would, yields a
// layout that agrees with the world window by window.

#include <cmath>
#include <gtest/gtest.h>

#include "capture/profile_capture_service.h"
#include "platform/posix/posix_file_locking.h"
#include "platform/posix/posix_file_system.h"
#include "platform/testing/virtual_clock.h"
#include "support/temporary_folder.h"
#include "windowsystem/sim/presets.h"
#include "windowsystem/sim/world_file.h"
#include "windowsystem/world/world_services.h"

namespace stowmere {
namespace {

// Writes the demo world to a file in a temporary folder and reads it back through the world
// services. It then captures it with ProfileCaptureService, so the check covers the file round
// trip as well as the capture.
TEST(CaptureDemoScenarioTest, LayoutAgreesWithTheWorld) {
  testing::TemporaryFolder temp;
  PosixFileSystem fileSystem;
  PosixFileLocking locking;
  VirtualClock clock;
  const auto path = temp / "world.json";
  const World demo = demoWorld();
  WorldFile::create(path, demo, fileSystem, locking);
  WorldFile file(path, fileSystem, locking, clock);
  WorldServices services(file);
  ProfileCaptureService capture(services.windowSystem, services.applicationIdentifier,
                                services.finderDocuments, services.screens, clock,
                                "app.stowmere.Stowmere");

  const StowmereProfile profile = capture.captureProfile("Demo");

  // Display entries: every connected display, its ordinary Desktops, its name and shape.
  ASSERT_EQ(profile.displayLayouts.size(), 2u);
  // The expected Desktop count leaves out native full-screen Spaces. The aspect ratio is the world
  // frame's width over its height.
  for (const auto& layout : profile.displayLayouts) {
    const auto& display = demo.display(layout.uuid);
    std::int64_t desktops = 0;
    for (const auto& space : display.spaces) desktops += space.isNativeFullscreen ? 0 : 1;
    EXPECT_EQ(layout.normalSpaceCount, desktops) << layout.uuid;
    EXPECT_EQ(layout.localizedName, display.name);
    EXPECT_DOUBLE_EQ(*layout.aspectRatio, display.frame.w / display.frame.h);
  }

  // Every ordinary window of a running application is captured, where the world has it.
  std::size_t expected = 0;
  std::map<std::string, std::int64_t> perApplication;
  // Rebuilds each window's expected placement from the world alone. Windows of applications that
  // aren't running, and sticky windows, are not expected.
  for (const auto& window : demo.windows) {
    const auto* application = demo.runningApplicationWithPid(window.pid);
    if (application == nullptr || window.isSticky) continue;
    const WorldDisplay* display = nullptr;
    std::int64_t ordinal = 0;
    bool fullscreen = false;
    // Finds the window's display and Desktop ordinal by counting non-full-screen Spaces up to and
    // including its own. For Spaces Desktop, full screen, Desktop, a window on the third Space
    // gets ordinal 2.
    for (const auto& d : demo.displays) {
      std::int64_t counted = 0;
      for (const auto& space : d.spaces) {
        if (!space.isNativeFullscreen) ++counted;
        if (space.id == window.space) {
          display = &d;
          ordinal = counted;
          fullscreen = space.isNativeFullscreen;
        }
      }
    }
    // A window on no known Space, or on a full-screen Space, must not appear in the profile.
    if (display == nullptr || fullscreen) continue;
    ++expected;
    const auto placement =
        std::find_if(profile.placements.begin(), profile.placements.end(),
                     [&](const auto& p) { return p.capturedWindowID == window.id; });
    ASSERT_NE(placement, profile.placements.end()) << window.title;
    EXPECT_EQ(placement->app, application->name);
    EXPECT_EQ(placement->title, window.title);
    EXPECT_EQ(placement->displayUUID, display->uuid);
    EXPECT_EQ(placement->spaceOrdinal, ordinal) << window.title;
    // The counter only runs over expected windows, per bundle identifier, in the world's window
    // order. The nth expected window of an application must therefore carry appOrdinal n.
    EXPECT_EQ(placement->appOrdinal, ++perApplication[application->bundleIdentifier])
        << window.title;
    const auto& f = placement->normalizedFrame;
    // Scaling the normalized frame by the display frame and adding its origin must give back the
    // world frame within 1e-9.
    EXPECT_NEAR(display->frame.x + f.x * display->frame.w, window.frame.x, 1e-9);
    EXPECT_NEAR(display->frame.y + f.y * display->frame.h, window.frame.y, 1e-9);
    EXPECT_NEAR(f.w * display->frame.w, window.frame.w, 1e-9);
    EXPECT_NEAR(f.h * display->frame.h, window.frame.h, 1e-9);
    if (application->bundleIdentifier == "com.apple.finder") {
      // A Finder placement records the window's own document URL if it has one, otherwise its
      // Finder folder. Other applications record no URL.
      const auto folder = window.documentURL ? window.documentURL : window.finderFolder;
      EXPECT_EQ(placement->documentURL, folder) << window.title;
      EXPECT_TRUE(placement->documentURL.has_value()) << window.title;
    } else {
      EXPECT_FALSE(placement->documentURL.has_value()) << window.title;
    }
  }
  // The equality rules out extra placements, and the lower bound keeps the test from passing on a
  // nearly empty world.
  EXPECT_EQ(profile.placements.size(), expected);
  EXPECT_GE(expected, 8u);
}

}  // namespace
}  // namespace stowmere
