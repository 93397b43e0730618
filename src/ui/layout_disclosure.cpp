/*
 * Implements the card's rule that details load on expand and drop on leaving the screen while
 * collapsed, plus the animation length and the clipped size the details reveal.
 */
#include "ui/layout_disclosure.h"

#include <algorithm>

namespace stowmere::ui {

void LayoutDisclosureCard::toggle() {
  // Collapsing does not unload the details; they stay loaded until leftScreen is called while the
  // card is collapsed.
  if (!isExpanded_) detailsLoaded_ = true;
  isExpanded_ = !isExpanded_;
}

void LayoutDisclosureCard::leftScreen() {
  if (!isExpanded_) detailsLoaded_ = false;
}

Duration disclosureAnimationDuration(bool reduceMotion) {
  return reduceMotion ? Duration::zero() : std::chrono::milliseconds(280);
}

PanelSize layoutDetailsRevealSize(std::optional<double> proposedWidth,
                                  const std::optional<PanelSize>& details, double progress) {
  if (!details) return {proposedWidth.value_or(0), 0};
  const double width = proposedWidth.value_or(details->width);
  if (!(progress > 0)) return {width, 0};  // also a NaN progress hides the details
  // For example, progress 0.5 with details 400 high gives 200, and progress 1.5 is capped to 400.
  return {width, std::min(progress, 1.0) * details->height};
}

}  // namespace stowmere::ui
