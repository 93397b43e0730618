/*
 * Each fake implements one model port by writing every call into public fields that a test reads
 * afterwards, and by answering from public fields that the test sets beforehand. Nothing is
 * checked here: a test scripts a fake, runs the model, then inspects the recorded vectors and
 * counters. Only FakeLaunchAtLogin throws, and only when a test has stored an exception in its
 * `failure`.
 */
#pragma once

// Fakes of the model's ports for tests: each records what the model asked of it and answers as
// the test scripted.

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/launch_at_login.h"
#include "app/notifications.h"
#include "app/restore_transition.h"
#include "app/system_access.h"
#include "automation/space_order_policy.h"
#include "model/errors.h"
#include "telemetry/product_telemetry.h"

namespace stowmere::testing {

// Each delivery is appended as a title and body pair in call order; an authorization request is
// only counted.
class RecordingNotifications final : public UserNotificationDelivering {
 public:
  struct Delivered {
    std::string title, body;
    // Defaulted equality lets a test compare `delivered` directly with a vector of expected pairs.
    friend bool operator==(const Delivered&, const Delivered&) = default;
  };
  void deliver(const std::string& title, const std::string& body) override {
    delivered.push_back({title, body});
  }
  void requestAuthorization() override { ++authorizationRequests; }

  std::vector<Delivered> delivered;
  int authorizationRequests = 0;
};

// Events keep their name and properties in capture order, operation steps keep only the operation
// name, and each error report is recorded and answered with the scripted `supportCode`.
class RecordingTelemetry final : public ProductTelemetryServicing {
 public:
  struct Event {
    std::string name;
    ProductTelemetryProperties properties;
  };
  struct Error {
    std::string operation;
    std::string code;  // the descriptor code of the error
    ProductTelemetryProperties properties;
  };

  bool isConfigured() const override { return configured; }
  void setCollectionEnabled(bool enabled) override { collectionEnabled = enabled; }
  void capture(std::string_view event, const ProductTelemetryProperties& properties) override {
    events.push_back({std::string(event), properties});
  }
  void recordOperationStep(std::string_view operation, const ProductTelemetryProperties&) override {
    steps.emplace_back(operation);
  }
  std::optional<std::string> reportError(const std::exception& error, std::string_view operation,
                                         const ProductTelemetryProperties& properties) override {
    // The code stored is what productTelemetryErrorDescriptor derives from the exception, so tests
    // assert on how the error is classified rather than on the exception object.
    errors.push_back(
        {std::string(operation), productTelemetryErrorDescriptor(error).code, properties});
    // Every report gets the same scripted answer; while `supportCode` is left empty, callers see
    // no support code.
    return supportCode;
  }
  void flush() override {}

  // Names come in capture order, and duplicates are kept.
  std::vector<std::string> eventNames() const {
    std::vector<std::string> names;
    for (const auto& event : events) names.push_back(event.name);
    return names;
  }
  // The search runs from the back, so the most recent event of that name wins; the pointer is
  // invalidated once `events` grows.
  const Event* lastEvent(std::string_view name) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (it->name == name) return &*it;
    }
    return nullptr;
  }

  bool configured = true;
  bool collectionEnabled = false;
  std::optional<std::string> supportCode;  // what reportError answers
  std::vector<Event> events;
  std::vector<std::string> steps;
  std::vector<Error> errors;
};

// A status is reported from `current`, which registering sets to `afterRegistering`, so a test can
// script an outcome other than enabled.
class FakeLaunchAtLogin final : public LaunchAtLoginServicing {
 public:
  LaunchAtLoginStatus status() override { return current; }
  void registerLoginItem() override {
    // A set `failure` is rethrown before `current` changes, so the status stays as it was.
    if (failure) std::rethrow_exception(failure);
    current = afterRegistering;
  }
  void unregisterLoginItem() override {
    if (failure) std::rethrow_exception(failure);
    current = LaunchAtLoginStatus::disabled;
  }
  void openLoginItemSettings() override { ++settingsOpened; }

  LaunchAtLoginStatus current = LaunchAtLoginStatus::disabled;
  LaunchAtLoginStatus afterRegistering = LaunchAtLoginStatus::enabled;
  std::exception_ptr failure;
  int settingsOpened = 0;
};

// A test flips `status` between calls to change what the model reads next.
class SwitchableSpaceOrder final : public SpaceOrderPolicyChecking {
 public:
  SpaceOrderSafetyStatus currentStatus() override { return status; }
  SpaceOrderSafetyStatus status = SpaceOrderSafetyStatus::stable;
};

class SwitchableAccessibility final : public AccessibilityAccessRequesting {
 public:
  bool isProcessTrusted() override { return trusted; }
  // Each prompt is counted and replaces `trusted` with the scripted answer; with the defaults, a
  // prompt turns `trusted` from true to false.
  bool requestTrust() override {
    ++prompts;
    trusted = trustedAfterPrompt;
    return trusted;
  }
  bool trusted = true;
  bool trustedAfterPrompt = false;
  int prompts = 0;
};

// Records the overlay transitions the model asks for.
class RecordingTransition final : public RestoreTransitionControlling {
 public:
  void begin(const std::string& name, CancelAction cancel) override {
    transitions.push_back(name);
    // Only the latest cancel action is kept; a test can call it as the overlay's cancel would be
    // called.
    cancelAction = std::move(cancel);
  }
  void setStatus(const std::string& text) override { statuses.push_back(text); }
  // Success flags are stored in call order, and only the immediate finishes are counted.
  void finish(bool success, bool immediately) override {
    finished.push_back(success);
    if (immediately) ++finishedImmediately;
  }

  std::vector<std::string> transitions;
  std::vector<std::string> statuses;
  std::vector<bool> finished;
  int finishedImmediately = 0;
  CancelAction cancelAction;
};

}  // namespace stowmere::testing
