// A World's news reaches the display and workspace handlers on the main loop, as soon as whoever
// watches the world says it may have changed, and only what is new counts.

#include "windowsystem/world/world_notifications.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/posix_file_locking.h"
#include "platform/posix/posix_file_system.h"
#include "platform/testing/manual_file_watching.h"
#include "platform/testing/manual_scheduler.h"
#include "platform/testing/virtual_clock.h"
#include "support/temporary_folder.h"
#include "windowsystem/sim/presets.h"
#include "windowsystem/sim/sim_backend.h"
#include "windowsystem/sim/world_file.h"
#include "windowsystem/world/world_backend.h"

namespace stowmere {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kStudio = demoStudioDisplayUUID;

// A world that can be told to be unreadable at the next transaction, as a simulated desktop file
// is while another tool replaces it by hand.
class FlakyWorld final : public WorldAccessing {
 public:
  explicit FlakyWorld(WorldAccessing& world) : world_(world) {}
  void update(const std::function<void(World&)>& change) override {
    if (std::exchange(failNext, false)) throw WorldError("The world can't be read.");
    world_.update(change);
  }
  Clock& clock() override { return world_.clock(); }
  void record(WorldOperation operation, std::string arguments) override {
    world_.record(operation, std::move(arguments));
  }
  bool failNext = false;

 private:
  WorldAccessing& world_;
};

void disconnect(World& world, WallTime now) { userDisconnectDisplay(world, kStudio, now); }
void connect(World& world, WallTime now) { userConnectDisplay(world, kStudio, now); }
void wake(World& world, WallTime now) { appendEvent(world, "wake", now); }
void unlock(World& world, WallTime now) { appendEvent(world, "unlock", now); }

// Both handlers write into one log, so the order across them shows.
class WorldNotificationsTest : public ::testing::Test {
 protected:
  void user(void (*act)(World&, WallTime)) {
    world.update([&](World& w) { act(w, clock.wallTime()); });
  }
  void startBoth() {
    notifications.displayChanges().start([this] { log.push_back("displays"); });
    notifications.workspaceEvents().start([this](WorkspaceEvent event) {
      log.push_back(event == WorkspaceEvent::wake ? "wake" : "session-active");
    });
  }

  VirtualClock clock;
  InMemoryWorld world{demoWorld(), clock};
  FlakyWorld flaky{world};
  WorldNotifications notifications{flaky};
  std::vector<std::string> log;
};

TEST_F(WorldNotificationsTest, NewsIsReportedInOrderWithDisplayChangesAsOnePieceOfNews) {
  user(disconnect);  // before the start: no news
  startBoth();
  notifications.worldMayHaveChanged();
  EXPECT_THAT(log, IsEmpty());

  user(wake);
  user(connect);
  user(unlock);
  user(disconnect);
  notifications.worldMayHaveChanged();
  EXPECT_THAT(log, ElementsAre("wake", "displays", "session-active"));

  // Looking again without anything new (our own writes do this) reports nothing.
  notifications.worldMayHaveChanged();
  EXPECT_THAT(log, ElementsAre("wake", "displays", "session-active"));
}

TEST_F(WorldNotificationsTest, EachPortStopsOnItsOwnAndBothStoppedStartsAfresh) {
  startBoth();
  notifications.displayChanges().stop();
  user(disconnect);
  user(wake);
  notifications.worldMayHaveChanged();
  EXPECT_THAT(log, ElementsAre("wake"));

  notifications.workspaceEvents().stop();
  user(unlock);
  startBoth();
  notifications.worldMayHaveChanged();
  EXPECT_THAT(log, ElementsAre("wake"));  // the unlock came while nobody listened
}

TEST_F(WorldNotificationsTest, AnUnreadableWorldKeepsItsNewsForTheNextLook) {
  startBoth();
  user(disconnect);
  user(wake);
  flaky.failNext = true;
  notifications.worldMayHaveChanged();
  EXPECT_THAT(log, IsEmpty());
  notifications.worldMayHaveChanged();
  EXPECT_THAT(log, ElementsAre("displays", "wake"));
}

// The backend over an in-memory world: changes made on any thread reach the handlers through the
// main loop, several of them in one look, and never after the backend is gone.
TEST(InMemoryWorldBackendTest, ChangesAreLookedAtOnTheMainLoop) {
  VirtualClock clock;
  ManualScheduler mainLoop{clock};
  auto world = std::make_shared<InMemoryWorld>(demoWorld(), clock);
  auto backend = worldBackend(world, mainLoop);
  int displayChanges = 0;
  backend.displayChanges->start([&] { ++displayChanges; });

  world->update([&](World& w) { disconnect(w, clock.wallTime()); });
  world->update([&](World& w) { connect(w, clock.wallTime()); });
  EXPECT_EQ(displayChanges, 0);  // only on the main loop
  mainLoop.runDue();
  EXPECT_EQ(displayChanges, 1);

  world->update([&](World& w) { disconnect(w, clock.wallTime()); });
  backend = {};
  mainLoop.runDue();
  EXPECT_EQ(displayChanges, 1);
}

// The simulated desktop learns of changes from a watch on its file.
TEST(SimulatedDesktopNotificationsTest, AReplacedWorldFileIsReadForNews) {
  testing::TemporaryFolder folder;
  const auto path = folder / "world.json";
  VirtualClock clock;
  PosixFileSystem fileSystem;
  PosixFileLocking locking;
  ManualFileWatching watching;
  WorldFile::create(path, demoWorld(), fileSystem, locking);
  auto backend = connectSimulatedDesktop(path, fileSystem, locking, clock, watching);
  std::vector<WorkspaceEvent> events;
  backend.workspaceEvents->start([&](WorkspaceEvent event) { events.push_back(event); });

  // Another process (`stowmere sim wake`) writes the file.
  WorldFile other(path, fileSystem, locking, clock);
  other.update([&](World& w) { wake(w, clock.wallTime()); });
  EXPECT_THAT(events, IsEmpty());
  watching.changed(path);
  EXPECT_THAT(events, ElementsAre(WorkspaceEvent::wake));

  backend = {};
  EXPECT_FALSE(watching.isWatched(path));
}

}  // namespace
}  // namespace stowmere
