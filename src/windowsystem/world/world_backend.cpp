#include "windowsystem/world/world_backend.h"

#include <atomic>

#include "windowsystem/world/world_notifications.h"
#include "windowsystem/world/world_services.h"

namespace stowmere {
namespace {

// Members are declared in build order: the subscription goes first, so no news arrives for
// notifications that are gone.
struct WorldBackendParts {
  explicit WorldBackendParts(std::shared_ptr<WorldAccessing> access)
      : world(std::move(access)), services(*world), notifications(*world) {}
  std::shared_ptr<WorldAccessing> world;
  WorldServices services;
  WorldNotifications notifications;
  std::shared_ptr<void> subscription;
};

// Listens to an in-memory world, which changes on any thread, and looks at it on the main loop;
// any number of changes before the loop gets to it are one look.
class InMemoryWorldSubscription {
 public:
  InMemoryWorldSubscription(std::shared_ptr<InMemoryWorld> world, Scheduler& mainLoop,
                            std::function<void()> worldMayHaveChanged)
      : world_(std::move(world)), state_(std::make_shared<State>()) {
    state_->worldMayHaveChanged = std::move(worldMayHaveChanged);
    listener_ = world_->addChangeListener([&mainLoop, weak = std::weak_ptr<State>(state_)] {
      const auto state = weak.lock();
      if (!state || state->posted.exchange(true)) return;
      mainLoop.post([weak] {
        // Gone when the backend was destroyed before the loop got here.
        if (const auto alive = weak.lock()) {
          alive->posted = false;
          alive->worldMayHaveChanged();
        }
      });
    });
  }
  ~InMemoryWorldSubscription() { world_->removeChangeListener(listener_); }
  InMemoryWorldSubscription(const InMemoryWorldSubscription&) = delete;
  InMemoryWorldSubscription& operator=(const InMemoryWorldSubscription&) = delete;

 private:
  struct State {
    std::function<void()> worldMayHaveChanged;
    std::atomic<bool> posted = false;
  };
  std::shared_ptr<InMemoryWorld> world_;
  std::shared_ptr<State> state_;
  std::uint64_t listener_ = 0;
};

}  // namespace

WindowSystemBackend worldBackend(std::shared_ptr<WorldAccessing> world,
                                 const WorldChangeSubscribing& subscribe) {
  auto parts = std::make_shared<WorldBackendParts>(std::move(world));
  auto& services = parts->services;
  auto& notifications = parts->notifications;
  parts->subscription = subscribe([&notifications] { notifications.worldMayHaveChanged(); });
  WindowSystemBackend backend;
  backend.windowSystem = &services.windowSystem;
  backend.launcher = &services.launcher;
  backend.spaceCreator = &services.spaceCreator;
  backend.applicationIdentifier = &services.applicationIdentifier;
  backend.screens = &services.screens;
  backend.finderDocuments = &services.finderDocuments;
  backend.displayChanges = &notifications.displayChanges();
  backend.workspaceEvents = &notifications.workspaceEvents();
  // No window of a World belongs to this process, so undo may touch every one of them.
  backend.ownProcessIdentifier = 0;
  backend.owner = std::move(parts);
  return backend;
}

WindowSystemBackend worldBackend(std::shared_ptr<InMemoryWorld> world, Scheduler& mainLoop) {
  return worldBackend(world, [world, &mainLoop](std::function<void()> worldMayHaveChanged) {
    return std::make_shared<InMemoryWorldSubscription>(world, mainLoop,
                                                       std::move(worldMayHaveChanged));
  });
}

}  // namespace stowmere
