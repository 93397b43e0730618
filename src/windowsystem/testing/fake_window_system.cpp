/*
 * Schedules a user-style window close as a pending world effect, and filters the recorded calls by
 * operation, over the fake's InMemoryWorld.
 */
#include "windowsystem/testing/fake_window_system.h"

namespace stowmere {

void FakeWindowSystem::closeWindowAfter(std::int64_t windowNumber, Duration delay) {
  // Measured on the clock before edit, which first applies any effects already due.
  const auto due =
      world_.clock().wallTime() + std::chrono::duration_cast<WallTime::duration>(delay);
  edit([&](World& world) {
    PendingEffect effect;
    effect.kind = PendingEffect::Kind::closeWindow;
    effect.due = due;
    effect.window = windowNumber;
    world.effects.push_back(std::move(effect));
  });
}

std::vector<std::string> FakeWindowSystem::callsOf(WorldOperation operation) const {
  std::vector<std::string> arguments;
  for (const auto& call : world_.calls()) {
    if (call.operation == operation) arguments.push_back(call.arguments);
  }
  return arguments;
}

}  // namespace stowmere
