#pragma once

// What the automation tests share: a main loop on virtual time, and notifiers driven by hand.

#include <chrono>
#include <functional>

#include "platform/testing/manual_scheduler.h"
#include "platform/testing/virtual_clock.h"

namespace stowmere::testing {

// A main loop whose time starts at zero for the test.
struct VirtualMainLoop {
  VirtualClock clock;
  ManualScheduler mainLoop{clock};
  MonotonicTime start = clock.now();

  std::chrono::milliseconds elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start);
  }
};

// A system notifier that keeps the handler it was started with, for the test to call.
template <typename Port, typename... Event>
class FakeNotifier final : public Port {
 public:
  std::function<void(Event...)> handler;
  bool stopped = false;

  void start(std::function<void(Event...)> received) override { handler = std::move(received); }
  void stop() override { stopped = true; }
};

}  // namespace stowmere::testing
