#pragma once

// The in-memory fake of the whole window system for tests: one World on a (virtual) clock, the
// ports answered from it (the launcher is the real one, over the world's workspace), and every
// call recorded. Delayed effects land as the clock
// advances; failures, refusals and late arrivals are scripted on the World.
//
//   VirtualClock clock;
//   World world;  … describe it …
//   world.window(105).moveDelaySeconds = 2;        // this window's moves land 2 s late
//   FakeWindowSystem fake(std::move(world), clock);
//   engine(fake.windowSystem(), fake.launcher(), …);
//   fake.edit([](World& w) { w.failNext(WorldOperation::readSpaces); });
//   EXPECT_THAT(fake.callsOf(WorldOperation::setWindowFrame), …);

#include <functional>
#include <vector>

#include "windowsystem/world/world_access.h"
#include "windowsystem/world/world_services.h"

namespace stowmere {

class FakeWindowSystem {
 public:
  FakeWindowSystem(World world, Clock& clock)
      : world_(std::move(world), clock), services_(world_) {}
  FakeWindowSystem(const FakeWindowSystem&) = delete;
  FakeWindowSystem& operator=(const FakeWindowSystem&) = delete;

  WindowSystemControlling& windowSystem() { return services_.windowSystem; }
  ApplicationLaunching& launcher() { return services_.launcher; }
  WorldWorkspace& workspace() { return services_.workspace; }
  FolderInspecting& folders() { return services_.folders; }
  SpaceCreating& spaceCreator() { return services_.spaceCreator; }
  ApplicationIdentifying& applicationIdentifier() { return services_.applicationIdentifier; }
  FinderWindowDocumentProviding& finderDocuments() { return services_.finderDocuments; }
  ScreenReading& screens() { return services_.screens; }
  WorldAccessing& access() { return world_; }

  // Changes the world (after applying the effects that are due), under its lock.
  void edit(const std::function<void(World&)>& change) { world_.update(change); }
  // A copy of the world as it is now.
  World world() {
    return inWorld(world_, [](World& world) { return world; });
  }
  // Closes a window `delay` from now, as if its user did.
  void closeWindowAfter(std::int64_t windowNumber, Duration delay);

  std::vector<RecordedCall> calls() const { return world_.calls(); }
  // The arguments of every call of one operation, in order.
  std::vector<std::string> callsOf(WorldOperation operation) const;
  void clearCalls() { world_.clearCalls(); }

 private:
  InMemoryWorld world_;
  WorldServices services_;
};

}  // namespace stowmere
