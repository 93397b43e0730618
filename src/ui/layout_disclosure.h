#pragma once

// The expandable layout card: its details are built the first time it is expanded and dropped
// again when it scrolls away collapsed, so a long list holds details only for the cards in use.
// The details grow from the header's height to their own through `layoutDetailsRevealSize`.

#include <optional>

#include "platform/clock.h"
#include "ui/panel_sizing.h"

namespace stowmere::ui {

class LayoutDisclosureCard {
 public:
  // Cards of layouts the dashboard names as initially expanded start expanded, details loaded.
  explicit LayoutDisclosureCard(bool initiallyExpanded = false)
      : isExpanded_(initiallyExpanded), detailsLoaded_(initiallyExpanded) {}

  bool isExpanded() const { return isExpanded_; }
  // Whether the details area exists (hidden while collapsed).
  bool detailsLoaded() const { return detailsLoaded_; }
  // How much of the details shows: 1 expanded, 0 collapsed; it animates between the two.
  double revealProgress() const { return isExpanded_ ? 1.0 : 0.0; }

  // The disclosure button: a collapsed card loads its details, then the card flips.
  void toggle();
  // The card scrolled out of view: a collapsed card drops its details, an expanded one keeps them.
  void leftScreen();

  friend bool operator==(const LayoutDisclosureCard&, const LayoutDisclosureCard&) = default;

 private:
  bool isExpanded_;
  bool detailsLoaded_;
};

// The expand and collapse animation (ease in and out): 0.28 s, none with reduce motion.
Duration disclosureAnimationDuration(bool reduceMotion);

// The size of the revealed details: the proposed width (else the details' own width, else 0) by
// `progress` (at most 1) of the details' height; 0 high when `progress` is 0 or less or there are
// no details. The details are laid out at full height from the top and clipped.
PanelSize layoutDetailsRevealSize(std::optional<double> proposedWidth,
                                  const std::optional<PanelSize>& details, double progress);

}  // namespace stowmere::ui
