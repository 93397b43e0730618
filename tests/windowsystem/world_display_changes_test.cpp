// Display changes of a World reach the handler on the main loop; other news doesn't.

#include "windowsystem/world/world_display_changes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <utility>

#include "platform/testing/manual_scheduler.h"
#include "platform/testing/virtual_clock.h"
#include "windowsystem/sim/presets.h"

namespace stowmere {
namespace {

constexpr const char* kStudio = "9A1B7F3C-5E2D-4F6A-8B1C-3D4E5F6A7B8C";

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

class WorldDisplayChangesTest : public ::testing::Test {
 protected:
  void user(const std::function<void(World&, WallTime)>& act) {
    world.update([&](World& w) { act(w, clock.wallTime()); });
  }

  VirtualClock clock;
  ManualScheduler mainLoop{clock};
  InMemoryWorld world{demoWorld(), clock};
  FlakyWorld flaky{world};
  WorldDisplayChanges changes{flaky, mainLoop};
  int calls = 0;
};

TEST_F(WorldDisplayChangesTest, EachLookFindingDisplayChangesCallsOnce) {
  // What happened before the start is no news.
  user([](World& w, WallTime now) { userDisconnectDisplay(w, kStudio, now); });
  changes.start([this] { ++calls; });
  mainLoop.advanceBy(WorldDisplayChanges::kPollInterval);
  EXPECT_EQ(calls, 0);

  user([](World& w, WallTime now) { userConnectDisplay(w, kStudio, now); });
  user([](World& w, WallTime now) { userDisconnectDisplay(w, kStudio, now); });
  mainLoop.advanceBy(WorldDisplayChanges::kPollInterval);
  EXPECT_EQ(calls, 1);  // two changes since the last look are one piece of news

  user([](World& w, WallTime now) { appendEvent(w, "wake", now); });
  mainLoop.advanceBy(WorldDisplayChanges::kPollInterval * 4);
  EXPECT_EQ(calls, 1);
}

TEST_F(WorldDisplayChangesTest, NothingArrivesAfterStop) {
  changes.start([this] { ++calls; });
  changes.stop();
  user([](World& w, WallTime now) { userDisconnectDisplay(w, kStudio, now); });
  mainLoop.advanceBy(WorldDisplayChanges::kPollInterval * 4);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(mainLoop.pendingCount(), 0);
}

TEST_F(WorldDisplayChangesTest, AnUnreadableWorldIsLookedAtAgainWithoutLosingNews) {
  changes.start([this] { ++calls; });
  user([](World& w, WallTime now) { userDisconnectDisplay(w, kStudio, now); });
  // The world can't be read at the next look (a simulated desktop file being replaced).
  flaky.failNext = true;
  mainLoop.advanceBy(WorldDisplayChanges::kPollInterval);
  EXPECT_EQ(calls, 0);
  mainLoop.advanceBy(WorldDisplayChanges::kPollInterval);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace stowmere
