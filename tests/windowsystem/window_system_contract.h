#pragma once

// The behaviour every WindowSystemControlling backend owes its callers, as one suite that any
// backend runs: instantiate it with a factory that builds the backend from a described World
// (the fake holds it in memory, the simulated desktop writes it to a file; a platform backend
// translates it into the fake ports below its adapter).

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

#include "platform/testing/virtual_clock.h"
#include "windowsystem/window_system_controlling.h"
#include "windowsystem/world/world.h"

namespace stowmere::testing {

class BackendUnderTest {
 public:
  virtual ~BackendUnderTest() = default;
  virtual WindowSystemControlling& windowSystem() = 0;
};

struct ContractBackendFactory {
  std::string name;
  std::function<std::unique_ptr<BackendUnderTest>(const World& world, Clock& clock)> make;
};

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
