#pragma once

// The label of the disabled button shown while a layout is saved. A progress indicator joins it
// only after 0.3 s, so quick saves never flash one.

#include <functional>
#include <optional>
#include <string>

#include "platform/scheduler.h"

namespace stowmere::ui {

class SavingLayoutLabel {
 public:
  // `changed` is called on the main loop when `showsProgress` becomes true.
  SavingLayoutLabel(Scheduler& mainLoop, std::function<void()> changed);
  ~SavingLayoutLabel();
  SavingLayoutLabel(const SavingLayoutLabel&) = delete;
  SavingLayoutLabel& operator=(const SavingLayoutLabel&) = delete;

  // The model's busy label, or "Saving layout…" without one.
  static std::string text(const std::optional<std::string>& busyLabel);

  // The label came on screen: the delay starts (again). Hidden: it stops and the indicator goes.
  void shown();
  void hidden();

  bool showsProgress() const { return showsProgress_; }
  // The indicator is drawn only once the delay passed and never with reduce motion.
  bool showsIndicator(bool reduceMotion) const { return showsProgress_ && !reduceMotion; }

 private:
  Scheduler& mainLoop_;
  std::function<void()> changed_;
  TaskHandle delay_;
  bool showsProgress_ = false;
};

}  // namespace stowmere::ui
