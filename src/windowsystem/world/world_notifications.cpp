#include "windowsystem/world/world_notifications.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "model/errors.h"

namespace stowmere {

void WorldNotifications::Displays::start(std::function<void()> changed) {
  owner_.beginListening();
  handler = std::move(changed);
}

void WorldNotifications::Workspace::start(std::function<void(WorkspaceEvent)> changed) {
  owner_.beginListening();
  handler = std::move(changed);
}

void WorldNotifications::beginListening() {
  if (listening()) return;
  lastSeen_.reset();
  try {
    lastSeen_ = inWorld(world_, [](World& world) { return world.nextEventSequence - 1; });
  } catch (const Failure&) {
    // Unreadable now: the first successful look sets where the news begins.
  }
}

void WorldNotifications::worldMayHaveChanged() {
  if (!listening()) return;
  struct Read {
    std::int64_t latest = 0;
    std::vector<WorldEvent> news;
  };
  Read read;
  try {
    read = inWorld(world_, [since = lastSeen_](World& world) {
      Read result{world.nextEventSequence - 1, {}};
      if (!since) return result;
      for (const auto& event : world.events) {
        if (event.sequence > *since) result.news.push_back(event);
      }
      return result;
    });
  } catch (const Failure&) {
    // A world that can't be read now (being replaced, broken by hand) is looked at again next
    // time; its events are kept until then.
    return;
  }
  lastSeen_ = read.latest;
  std::sort(read.news.begin(), read.news.end(),
            [](const WorldEvent& a, const WorldEvent& b) { return a.sequence < b.sequence; });

  bool displaysReported = false;
  for (const auto& event : read.news) {
    // Handlers are copied and looked up anew each time: a handler may stop either port.
    if (event.kind == "displays-changed") {
      // Several changes since the last look are one piece of news: the displays are read afresh.
      if (std::exchange(displaysReported, true)) continue;
      if (auto handler = displays_.handler) handler();
    } else if (event.kind == "wake" || event.kind == "unlock") {
      const auto kind = event.kind == "wake" ? WorkspaceEvent::wake : WorkspaceEvent::sessionActive;
      if (auto handler = workspace_.handler) handler(kind);
    }
  }
}

}  // namespace stowmere
