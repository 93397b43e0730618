#pragma once

// The texts that describe a layout in the layout list and its details: which displays it covers
// and under what names, the one-line summary of its size, and each display's Desktops with the
// applications saved on them. Pure functions of the layout and the model's display names.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/profile.h"

namespace stowmere::texts {

// The name to show for a display: (UUID, saved name, 1-based position) → text. The model's
// `displayName` is the one the application uses.
using DisplayNaming = std::function<std::string(
    const std::string& uuid, const std::optional<std::string>& savedName, std::int64_t number)>;

// The layout's displays in saved order; a layout without display entries gets one per display
// its placements name (UUIDs ascending, no saved name, no aspect ratio).
std::vector<DisplayLayout> displaysOfLayout(const StowmereProfile& profile);

// "No displays saved", "A", "A + B", or "A + B + N more".
std::string displayLine(const StowmereProfile& profile, const DisplayNaming& naming);
// "2 displays · 3 Desktops · 7 windows".
std::string summaryLine(const StowmereProfile& profile);
// "1 Desktop" / "N Desktops".
std::string desktopCountText(std::int64_t count);

struct SpaceDetails {
  std::int64_t ordinal = 0;
  std::string applicationsText;  // "Calendar, Notes", or "Empty"
  bool isEmpty = false;
  std::vector<WindowPlacement> placements;  // ordered by application name
  friend bool operator==(const SpaceDetails&, const SpaceDetails&) = default;
};

struct DisplayDetails {
  std::string uuid;
  std::string title;
  std::optional<double> aspectRatio;
  std::vector<SpaceDetails> spaces;  // Desktops 1, 2, …
  friend bool operator==(const DisplayDetails&, const DisplayDetails&) = default;
};

// One block per display of `displaysOfLayout`, each with every Desktop up to the larger of its
// saved count and the highest Desktop a placement uses (at least one). Past Desktop 100, more than
// any display offers, only Desktops with windows are listed.
std::vector<DisplayDetails> layoutDetails(const StowmereProfile& profile,
                                          const DisplayNaming& naming);

}  // namespace stowmere::texts
