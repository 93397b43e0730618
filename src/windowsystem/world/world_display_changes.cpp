#include "windowsystem/world/world_display_changes.h"

#include "model/errors.h"

namespace stowmere {

void WorldDisplayChanges::start(std::function<void()> changed) {
  stop();
  changed_ = std::move(changed);
  // Only what happens from now on is news.
  lastSeenSequence_ = inWorld(world_, [](World& world) { return world.nextEventSequence - 1; });
  next_ = mainLoop_.postAfter(kPollInterval, [this] { poll(); });
}

void WorldDisplayChanges::stop() {
  next_.cancel();
  next_ = {};
  changed_ = nullptr;
}

void WorldDisplayChanges::poll() {
  std::int64_t changes = 0;
  try {
    const auto since = lastSeenSequence_;
    std::int64_t latest = since;
    changes = inWorld(world_, [&](World& world) {
      std::int64_t count = 0;
      for (const auto& event : world.events) {
        if (event.sequence <= since) continue;
        latest = std::max(latest, event.sequence);
        if (event.kind == "displays-changed") ++count;
      }
      return count;
    });
    lastSeenSequence_ = latest;
  } catch (const Failure&) {
    // A world that can't be read now (being replaced, broken by hand) is looked at again next
    // time; its events are kept until then.
  }
  next_ = mainLoop_.postAfter(kPollInterval, [this] { poll(); });
  // Several changes since the last look are one piece of news: the displays are read afresh.
  if (changes > 0 && changed_) changed_();
}

}  // namespace stowmere
