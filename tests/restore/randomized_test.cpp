// Many applies on randomly built worlds that misbehave at random: every placement must end as
// exactly one outcome, and a cancelled apply must end as cancelled. Seeded, so a failure names the
// seed that reproduces it.

#include <cmath>
#include <limits>
#include <random>

#include "restore_harness.h"

namespace stowmere::testing {
namespace {

using Random = std::mt19937_64;

// Inclusive at both ends, so uniform(random, 1, 3) yields 1, 2 or 3. A new distribution is built
// on every call, so the results depend only on the generator's state, and the order of calls in
// randomCase alone fixes what a seed builds.
int uniform(Random& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}
bool chance(Random& random, double p) { return std::bernoulli_distribution(p)(random); }

// The world and profile built from one seed. The world is moved into the engine, and the profile
// is then applied to it.
struct RandomCase {
  World world;
  StowmereProfile profile;
};

// Every draw takes from the generator in a fixed order, so the same seed rebuilds the same case.
// Adding, removing or reordering a draw changes the case behind every seed. With withFailures
// false, no failures are armed.
RandomCase randomCase(Random& random, bool withFailures) {
  RandomCase c;
  World& world = c.world;
  std::vector<std::string> displays;
  const int displayCount = uniform(random, 1, 3);
  for (int d = 0; d < displayCount; ++d) {
    // Displays sit 1500 apart and are 1400 wide, so none overlap. Each has 1 to 3 Desktops, and
    // the uuids are kept so that windows and placements can name them.
    displays.push_back(world.addDisplay({d * 1500.0, 0, 1400, 900}, uniform(random, 1, 3),
                                        "DISPLAY-" + std::to_string(d)));
    if (chance(random, 0.2)) world.addFullscreenSpace(displays.back());
  }
  // One world in twenty takes 6 seconds to create a Desktop; the rest take 0 to 2.
  world.desktopCreationDelaySeconds = chance(random, 0.05) ? 6 : uniform(random, 0, 2);

  struct App {
    std::string name, bundle;
  };
  std::vector<App> apps;
  const int appCount = uniform(random, 1, 5);
  for (int a = 0; a < appCount; ++a) {
    App app{"App" + std::to_string(a), "com.example.app" + std::to_string(a)};
    const bool running = chance(random, 0.7);
    auto& application = world.addApplication(app.name, app.bundle, running);
    // A running application is always installed, and one not running is installed 70% of the time.
    // So about 0.3 × 0.3 = 9% of applications are neither running nor installed, and their
    // placements end as not available.
    application.installed = running || chance(random, 0.7);
    application.windowsDelaySeconds = chance(random, 0.2) ? 9 : uniform(random, 0, 3);
    application.launchSeconds = chance(random, 0.2) ? 5 : 0;
    // 0 to 2 windows appear on launch. A fifth of them are untitled, and the rest carry the
    // "<name> window t" titles that placements ask for.
    for (int t = uniform(random, 0, 2); t > 0; --t) {
      WindowTemplate shape;
      shape.title = chance(random, 0.2) ? "" : app.name + " window " + std::to_string(t);
      application.launchWindows.push_back(shape);
    }
    const auto pid = application.pid;
    if (running) {
      // Running applications get 1 to 3 windows on Desktop 1 of a random display. Their titles use
      // the same "window 1..3" numbering as the placements, so a title may or may not match.
      for (int w = uniform(random, 1, 3); w > 0; --w) {
        const auto& uuid = displays[static_cast<std::size_t>(uniform(random, 0, displayCount - 1))];
        auto& window = world.addWindow(pid, app.name + " window " + std::to_string(w),
                                       world.desktop(uuid, 1), {100, 100, 500, 400});
        // 30% of windows delay a move by 0.1 to 4.0 seconds, drawn in tenths as 1..40 / 10.
        window.moveDelaySeconds = chance(random, 0.3) ? uniform(random, 1, 40) / 10.0 : 0;
        window.moveNeverLands = chance(random, 0.1);
        if (chance(random, 0.15))
          window.size = chance(random, 0.5) ? FrameResponse::refuses : FrameResponse::ignores;
        if (chance(random, 0.1)) window.snapSize = WindowSize{640, 480};
      }
    }
    apps.push_back(app);
  }
  // Zero is allowed, so an empty profile is applied too.
  const int placements = uniform(random, 0, 12);
  for (int p = 0; p < placements; ++p) {
    const auto& app = apps[static_cast<std::size_t>(uniform(random, 0, appCount - 1))];
    // One placement in ten names a display that the world lacks.
    const auto display =
        chance(random, 0.1)
            ? std::string("DISCONNECTED")
            : displays[static_cast<std::size_t>(uniform(random, 0, displayCount - 1))];
    // The origin ranges over 0 to 0.5 in hundredths, and the size is always 0.4. The next two
    // lines then spoil 5% of frames with a NaN x or a width of 1e300.
    NormalizedFrame frame{uniform(random, 0, 50) / 100.0, uniform(random, 0, 50) / 100.0, 0.4, 0.4};
    if (chance(random, 0.05)) frame.x = std::numeric_limits<double>::quiet_NaN();
    if (chance(random, 0.05)) frame.w = 1e300;
    // The bundle is missing 10% of the time. In 10% of placements the Desktop ordinal ranges over
    // 0 to 5, which covers 0 and Desktops beyond those that exist; otherwise it is 1 or 2. The app
    // ordinal ranges over 0 to 3.
    c.profile.placements.push_back(
        placement(app.name, chance(random, 0.9) ? std::optional(app.bundle) : std::nullopt,
                  app.name + " window " + std::to_string(uniform(random, 1, 3)), display,
                  chance(random, 0.1) ? uniform(random, 0, 5) : uniform(random, 1, 2), frame,
                  uniform(random, 0, 3)));
  }
  if (withFailures) {
    // Failures a window survives are frequent; those that end a phase are rarer, so most runs reach
    // the placement of windows.
    for (const auto operation :
         {WorldOperation::readWindow, WorldOperation::readWindowFrame,
          WorldOperation::isWindowOnSpace, WorldOperation::moveWindowToSpace,
          WorldOperation::setWindowFrame, WorldOperation::focusDisplay,
          WorldOperation::openApplication, WorldOperation::bundleIdentifierForProcess,
          WorldOperation::finderWindowDocuments}) {
      if (chance(random, 0.4)) world.failNext(operation, uniform(random, 1, 4));
    }
    for (const auto operation : {WorldOperation::readDisplays, WorldOperation::readSpaces,
                                 WorldOperation::readWindows, WorldOperation::createDesktop}) {
      // Phase operations are armed only 4% of the time each, with a count of 1.
      if (chance(random, 0.04)) world.failNext(operation, 1);
    }
  }
  return c;
}

// Every placement ended as exactly one line of its own kind.
void expectEveryPlacementAccountedFor(const RestoreReport& report, std::size_t placements) {
  // The counters are 64-bit to match the cast applied to the placement count below.
  std::int64_t successes = 0, failures = 0, skips = 0, notAvailable = 0;
  for (const auto& event : report.events) {
    const auto& m = event.message;
    switch (event.kind) {
      case RestoreEvent::Kind::success: ++successes; break;
      case RestoreEvent::Kind::failure: ++failures; break;
      case RestoreEvent::Kind::warning:
        // The phrase must match the engine's wording exactly, including the typographic
        // apostrophe. Other warnings and infos, such as lines about opening applications, are not
        // placement outcomes and are not counted.
        if (m.find(" couldn’t be placed because ") != std::string::npos) ++skips;
        break;
      case RestoreEvent::Kind::info:
        if (m.ends_with(" was skipped because it isn’t available on this Mac.")) ++notAvailable;
        break;
    }
  }
  EXPECT_EQ(successes, report.restored);
  EXPECT_EQ(failures, report.failed);
  EXPECT_EQ(skips, report.skipped);
  // Example: 12 placements may end as 7 restored, 2 skipped, 2 failed and 1 not available.
  // Not-available lines have no counter of their own in the report, so they only appear in this
  // sum.
  EXPECT_EQ(report.restored + report.skipped + report.failed + notAvailable,
            static_cast<std::int64_t>(placements));
}

TEST(RandomizedRestoreTest, EveryPlacementEndsAsExactlyOneOutcome) {
  int reports = 0, restored = 0, failed = 0;
  // SCOPED_TRACE attaches the seed to any failure inside the loop. The harness applies with its
  // own token, which is never cancelled.
  for (std::uint64_t seed = 1; seed <= 1000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random random(seed);
    auto c = randomCase(random, true);
    EngineHarness harness(std::move(c.world));
    try {
      const auto report = harness.apply(c.profile);
      expectEveryPlacementAccountedFor(report, c.profile.placements.size());
      ++reports;
      restored += static_cast<int>(report.restored);
      failed += static_cast<int>(report.failed);
    } catch (const StowmereError& error) {
      // Only a phase can fail an apply: reading the window system or making Desktops.
      using Case = StowmereError::Case;
      // A thrown apply counts toward none of the totals below.
      EXPECT_TRUE(error.errorCase() == Case::windowSystemOperationFailed ||
                  error.errorCase() == Case::spaceCreationTimedOut ||
                  error.errorCase() == Case::missionControlActionFailed)
          << error.what();
    }
  }
  // The worlds are meant to exercise placement, not only phase failures.
  EXPECT_GT(reports, 400);
  // These floors hold only for the current probabilities in randomCase. Changing those
  // probabilities can push the totals under the floors.
  EXPECT_GT(restored, 1000);
  EXPECT_GT(failed, 100);
}

TEST(RandomizedRestoreTest, ACancelledApplyEndsAsCancelled) {
  int cancelled = 0;
  // These seeds are disjoint from the first test's. No failures are armed, so the only expected
  // exception is the cancellation.
  for (std::uint64_t seed = 1001; seed <= 1500; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random random(seed);
    auto c = randomCase(random, false);
    // Drawn after randomCase, so the world a seed builds is the same as in a run without
    // cancellation.
    const int cancelAt = uniform(random, 1, 60);
    VirtualClock clock;
    FakeWindowSystem fake(std::move(c.world), clock);
    TrustSwitch accessibility;
    RestoreCancellationToken token;
    int calls = 0;
    std::vector<WorldOperation> afterCancel;
    // The hook runs before each forwarded window-system call. On the cancelAt-th call it cancels
    // the token, and it records that operation and every later one. Calls to the space creator,
    // launcher and other parts are not counted. If the apply makes fewer than cancelAt calls, the
    // token is never cancelled and the apply must simply finish.
    HookedWindowSystem windowSystem(fake.windowSystem(), [&](WorldOperation operation) {
      if (++calls == cancelAt) token.cancel();
      if (token.isCancelled()) afterCancel.push_back(operation);
    });
    // Built by hand rather than through EngineHarness, so that the hooked window system replaces
    // the fake's own while the other parts and the shared clock still come from the fake.
    RestoreEngine engine({windowSystem, fake.spaceCreator(), fake.applicationIdentifier(),
                          fake.launcher(), fake.finderDocuments(), accessibility, clock},
                         kOwnProcess);
    try {
      const auto report = engine.apply(c.profile, token);
      expectEveryPlacementAccountedFor(report, c.profile.placements.size());
      // Finishing is allowed only when the stop came during the final look at the windows.
      for (const auto operation : afterCancel) {
        EXPECT_TRUE(operation == WorldOperation::readWindow ||
                    operation == WorldOperation::readWindowFrame ||
                    operation == WorldOperation::setWindowFrame ||
                    operation == WorldOperation::isWindowOnSpace)
            << operationName(operation);
      }
    } catch (const StowmereError& error) {
      EXPECT_TRUE(token.isCancelled()) << error.what();
      EXPECT_EQ(error.errorCase(), StowmereError::Case::restoreCancelled) << error.what();
      ++cancelled;
    }
  }
  // At least 200 of the 500 seeds must end cancelled, so that the check is not met mostly by runs
  // that finished.
  EXPECT_GT(cancelled, 200);
}

}  // namespace
}  // namespace stowmere::testing
