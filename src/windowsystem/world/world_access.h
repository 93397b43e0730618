#pragma once

// Where a World lives: in memory (the fake) or in a file shared by processes (the simulated
// desktop). The services over a world reach it only through this port, one transaction per call.

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/clock.h"
#include "windowsystem/world/world.h"

namespace stowmere {

struct RecordedCall {
  WorldOperation operation;
  std::string arguments;  // as written in the call, e.g. "101, 40, 30, 800, 600"
  friend bool operator==(const RecordedCall&, const RecordedCall&) = default;
};

class WorldAccessing {
 public:
  virtual ~WorldAccessing() = default;
  // Runs `change` on the world as it is now: effects that have come due are applied first.
  // What happened is kept even when `change` throws (a failure that was used up, effects that
  // landed); `change` checks before it changes anything else.
  virtual void update(const std::function<void(World&)>& change) = 0;
  // The time the world's effects are measured in.
  virtual Clock& clock() = 0;
  // Notes a call for tests that check what the code under test asked for.
  virtual void record(WorldOperation operation, std::string arguments) = 0;
};

// Runs `read` in one transaction and returns what it returns.
template <typename Function>
auto inWorld(WorldAccessing& access, Function read) -> std::invoke_result_t<Function, World&> {
  using Result = std::invoke_result_t<Function, World&>;
  if constexpr (std::is_void_v<Result>) {
    access.update(read);
  } else {
    std::optional<Result> result;
    access.update([&](World& world) { result.emplace(read(world)); });
    return std::move(*result);
  }
}

// A World in memory, behind one lock, with every call recorded.
class InMemoryWorld final : public WorldAccessing {
 public:
  InMemoryWorld(World world, Clock& clock) : world_(std::move(world)), clock_(clock) {}

  void update(const std::function<void(World&)>& change) override {
    std::vector<std::function<void()>> toTell;
    std::exception_ptr failure;
    {
      std::lock_guard lock(mutex_);
      // The copy is only made for listeners: most tests have none.
      std::optional<World> before;
      if (!listeners_.empty()) before = world_;
      applyDueEffects(world_, clock_.wallTime());
      try {
        change(world_);
      } catch (...) {
        failure = std::current_exception();
      }
      if (before && *before != world_) {
        for (const auto& [id, listener] : listeners_) toTell.push_back(listener);
      }
    }
    // Outside the lock: a listener may read the world again.
    for (const auto& listener : toTell) listener();
    if (failure) std::rethrow_exception(failure);
  }
  Clock& clock() override { return clock_; }
  void record(WorldOperation operation, std::string arguments) override {
    std::lock_guard lock(mutex_);
    calls_.push_back({operation, std::move(arguments)});
  }

  // `listener` is called after every update that changed the world, on the updating thread (the
  // in-memory counterpart of watching the simulated desktop's file). Returns its id for removal.
  std::uint64_t addChangeListener(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    listeners_.emplace(nextListener_, std::move(listener));
    return nextListener_++;
  }
  void removeChangeListener(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    listeners_.erase(id);
  }

  std::vector<RecordedCall> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

 private:
  mutable std::mutex mutex_;
  World world_;
  Clock& clock_;
  std::vector<RecordedCall> calls_;
  std::map<std::uint64_t, std::function<void()>> listeners_;
  std::uint64_t nextListener_ = 1;
};

}  // namespace stowmere
