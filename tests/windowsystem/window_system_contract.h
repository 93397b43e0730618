#pragma once

// The behaviour every WindowSystemControlling backend owes its callers, as one suite that any
// backend runs: instantiate it with a factory that builds the backend from a described World
// (the fake holds it in memory, the simulated desktop writes it to a file, the X11 harness opens
// real client windows on a real X server).
//
// A real window system has numbers of its own (window ids, process ids, display UUIDs) and
// answers in its own time; `BackendUnderTest` translates the world's numbers and says how long
// to wait. Each check runs on every world the backend can express: one that every backend can,
// and richer ones where the factory's capabilities allow.

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/testing/virtual_clock.h"
#include "windowsystem/window_system_controlling.h"
#include "windowsystem/world/world.h"

namespace stowmere::testing {

class BackendUnderTest {
 public:
  virtual ~BackendUnderTest() = default;
  virtual WindowSystemControlling& windowSystem() = 0;

  // The backend's number for a window, a process and a display of the described world; the fake
  // and the simulated desktop keep the world's own.
  virtual std::int64_t windowNumber(std::int64_t worldNumber) { return worldNumber; }
  virtual std::int64_t processIdentifier(std::int64_t worldPid) { return worldPid; }
  virtual std::string displayUUID(const std::string& worldUUID) { return worldUUID; }

  // Numbers the backend's system gives to things that are no application's window (on X11: the
  // root window, a window manager's frame); they must read as unknown as any other.
  virtual std::vector<std::int64_t> numbersOfNoWindow() { return {}; }

  // True once `condition` holds. A world in memory has carried out a request when the call
  // returns, so it is asked once; a real window manager is given a deadline.
  virtual bool eventually(const std::function<bool()>& condition) { return condition(); }
};

// What of a described world a backend can express beyond what every backend can.
struct ContractCapabilities {
  // Each display has its own number of Desktops. Not on X11: the window manager's desktops are
  // shared by every monitor, so every display has as many as the others.
  bool desktopsPerDisplay = true;
  // Displays lie where the world puts them, left of the main display too. Not on X11 here: the
  // X server has the monitors its session set up, the main one leftmost.
  bool displaysAnywhere = true;
};

struct ContractBackendFactory {
  std::string name;
  std::function<std::unique_ptr<BackendUnderTest>(const World& world, Clock& clock)> make;
  ContractCapabilities capabilities;
};

// The factory of a BackendUnderTest built as `Backend(world, clock)`.
template <typename Backend>
ContractBackendFactory contractFactory(std::string name, ContractCapabilities capabilities = {}) {
  return {std::move(name),
          [](const World& world, Clock& clock) { return std::make_unique<Backend>(world, clock); },
          capabilities};
}

inline void PrintTo(const ContractBackendFactory& factory, std::ostream* os) {
  *os << factory.name;
}

class WindowSystemContractTest : public ::testing::TestWithParam<ContractBackendFactory> {
 protected:
  VirtualClock clock;
};

// Use inside namespace stowmere::testing.
#define STOWMERE_INSTANTIATE_WINDOW_SYSTEM_CONTRACT(prefix, ...)                             \
  INSTANTIATE_TEST_SUITE_P(prefix, WindowSystemContractTest, ::testing::Values(__VA_ARGS__), \
                           [](const auto& backend) { return backend.param.name; })

}  // namespace stowmere::testing
