#pragma once

// An engine over the in-memory fake window system, in virtual time, and small builders for
// layouts, so each test states only the world and the placements it is about.

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/virtual_clock.h"
#include "restore/restore_engine.h"
#include "support/failures.h"
#include "windowsystem/testing/fake_window_system.h"
#include "windowsystem/testing/forwarding_window_system.h"

namespace stowmere::testing {

class TrustSwitch final : public AccessibilityTrustChecking {
 public:
  bool trusted = true;
  bool isProcessTrusted() override { return trusted; }
};

inline constexpr std::int64_t kOwnProcess = 1;

// The fake's window system, with a hook that runs before each call (a user pressing Escape).
class HookedWindowSystem final : public ForwardingWindowSystem {
 public:
  HookedWindowSystem(WindowSystemControlling& inner, std::function<void(WorldOperation)> before)
      : ForwardingWindowSystem(inner), before_(std::move(before)) {}

 private:
  void before(WorldOperation operation) override { before_(operation); }
  std::function<void(WorldOperation)> before_;
};

struct EngineHarness {
  explicit EngineHarness(World world, RestoreSettings settings = {})
      : fake(std::move(world), clock),
        engine({fake.windowSystem(), fake.spaceCreator(), fake.applicationIdentifier(),
                fake.launcher(), fake.finderDocuments(), accessibility, clock},
               kOwnProcess, settings) {}

  RestoreReport apply(const StowmereProfile& profile) {
    RestoreCancellationToken token;
    return engine.apply(profile, token,
                        [this](const RestoreProgress& p) { progress.push_back(p); });
  }

  VirtualClock clock;
  FakeWindowSystem fake;
  TrustSwitch accessibility;
  RestoreEngine engine;
  std::vector<RestoreProgress> progress;
};

// A placement on `display`, Desktop `desktop`, at a frame relative to the display.
inline WindowPlacement placement(std::string app, std::optional<std::string> bundle,
                                 std::string title, std::string display, std::int64_t desktop,
                                 NormalizedFrame frame = {0.1, 0.1, 0.5, 0.5},
                                 std::int64_t appOrdinal = 1) {
  WindowPlacement p;
  p.app = std::move(app);
  p.bundleIdentifier = std::move(bundle);
  p.title = std::move(title);
  p.appOrdinal = appOrdinal;
  p.displayUUID = std::move(display);
  p.spaceOrdinal = desktop;
  p.normalizedFrame = frame;
  return p;
}

inline StowmereProfile profileOf(std::vector<WindowPlacement> placements) {
  StowmereProfile profile;
  profile.name = "Work";
  profile.placements = std::move(placements);
  return profile;
}

inline std::vector<std::string> messages(const std::vector<RestoreEvent>& events) {
  std::vector<std::string> result;
  for (const auto& event : events) result.push_back(event.message);
  return result;
}

inline std::vector<RestoreEvent::Kind> kinds(const std::vector<RestoreEvent>& events) {
  std::vector<RestoreEvent::Kind> result;
  for (const auto& event : events) result.push_back(event.kind);
  return result;
}

inline std::string cancelledMessage() {
  return StowmereError::of(StowmereError::Case::restoreCancelled).errorDescription();
}

}  // namespace stowmere::testing
