#pragma once

// The model's seams to parts that come with the display automation and the restore overlay:
// the monitors it starts, the automatic topology check it asks for, and the overlay it shows
// while a layout is applied. Until those exist the application runs the inactive versions below,
// so plugging them in later changes no model code.

#include <functional>
#include <string>

#include "app/app_types.h"

namespace stowmere {

// The setup, display-topology and wake/unlock monitors, started once at model creation.
class ModelMonitoring {
 public:
  virtual ~ModelMonitoring() = default;
  virtual void startMonitors() = 0;
  // Re-reads the setup state now and keeps polling while it is incomplete.
  virtual void restartSetupPolling() = 0;
};

// Runs one automatic topology check (wait for stable displays, find the automatic layout for
// them, apply it). The model queues checks and decides when one may start; this runs it.
class AutomaticTopologyChecking {
 public:
  virtual ~AutomaticTopologyChecking() = default;
  virtual void startCheck(AutomaticTopologyCheckReason reason) = 0;
};

// The full-screen overlay shown while a layout is applied or undone.
class RestoreTransitionControlling {
 public:
  using CancelAction = std::function<void()>;
  virtual ~RestoreTransitionControlling() = default;
  // Shown after its own short delay; `cancel` is its cancel action.
  virtual void begin(const std::string& name, CancelAction cancel) = 0;
  // The status line, while a transition is current.
  virtual void setStatus(const std::string& text) = 0;
  virtual void finish(bool success, bool immediately) = 0;
};

class InactiveAutomation final : public ModelMonitoring,
                                 public AutomaticTopologyChecking,
                                 public RestoreTransitionControlling {
 public:
  void startMonitors() override {}
  void restartSetupPolling() override {}
  void startCheck(AutomaticTopologyCheckReason) override {}
  void begin(const std::string&, CancelAction) override {}
  void setStatus(const std::string&) override {}
  void finish(bool, bool) override {}
};

}  // namespace stowmere
