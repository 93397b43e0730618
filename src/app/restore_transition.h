#pragma once

// The full-screen overlay shown while a layout is applied or undone. The command-line tool runs
// without one (it prints progress instead); the panel brings its own.

#include <functional>
#include <string>

namespace stowmere {

class RestoreTransitionControlling {
 public:
  using CancelAction = std::function<void()>;
  virtual ~RestoreTransitionControlling() = default;
  // Shown after its own short delay; `cancel` is its cancel action.
  virtual void begin(const std::string& name, CancelAction cancel) = 0;
  // The status line, while a transition is current.
  virtual void setStatus(const std::string& text) = 0;
  // Ends the transition; `immediately` skips its closing animation.
  virtual void finish(bool success, bool immediately) = 0;
};

class NoRestoreTransition final : public RestoreTransitionControlling {
 public:
  void begin(const std::string&, CancelAction) override {}
  void setStatus(const std::string&) override {}
  void finish(bool, bool) override {}
};

}  // namespace stowmere
