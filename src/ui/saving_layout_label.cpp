/*
 * Decides when the saving button's progress indicator may appear. shown() cancels any pending
 * task, clears the flag and posts a 300 ms main-loop task that sets showsProgress_ and calls
 * changed_. hidden() and the destructor cancel that task.
 */
#include "ui/saving_layout_label.h"

#include "model/localization.h"

namespace stowmere::ui {

SavingLayoutLabel::SavingLayoutLabel(Scheduler& mainLoop, std::function<void()> changed)
    : mainLoop_(mainLoop), changed_(std::move(changed)) {}

SavingLayoutLabel::~SavingLayoutLabel() { delay_.cancel(); }

std::string SavingLayoutLabel::text(const std::optional<std::string>& busyLabel) {
  return busyLabel ? *busyLabel : localized("Saving layout…");
}

void SavingLayoutLabel::shown() {
  delay_.cancel();
  showsProgress_ = false;
  delay_ = mainLoop_.postAfter(std::chrono::milliseconds(300), [this] {
    showsProgress_ = true;
    if (changed_) changed_();
  });
}

void SavingLayoutLabel::hidden() {
  delay_.cancel();
  showsProgress_ = false;
}

}  // namespace stowmere::ui
