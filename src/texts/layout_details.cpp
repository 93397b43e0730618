/*
 * Builds the display names, size summary and per-Desktop application lists shown for a layout.
 * Every function that lists displays goes through displaysOfLayout for their order. Each passes a
 * 1-based position, the saved name and the UUID to the caller's naming function. Counts go through
 * localized, using a singular key for exactly one and a plural key for everything else.
 */
#include "texts/layout_details.h"

#include <algorithm>
#include <set>

#include "model/localization.h"
#include "texts/text_comparison.h"

namespace stowmere::texts {
namespace {

std::string countText(std::int64_t count, std::string_view one, std::string_view many) {
  // Only exactly 1 takes the singular key; 0 and every other count use the plural form with the
  // number, so 0 gives "{} Desktops" filled with 0.
  return count == 1 ? localized(one) : localized(many, count);
}

// More Desktops than any display offers (macOS allows 16 per display).
constexpr std::int64_t kMostDesktopsListed = 100;

// Application names compare as people read them: case-insensitively, in the user's language.
bool nameOrder(const std::string& a, const std::string& b) { return compareIgnoringCase(a, b) < 0; }

}  // namespace

std::vector<DisplayLayout> displaysOfLayout(const StowmereProfile& profile) {
  // Saved entries are returned as they are, even if the placements name displays that are not
  // among them.
  if (!profile.displayLayouts.empty()) return profile.displayLayouts;
  std::vector<DisplayLayout> derived;
  for (const auto& [uuid, count] : profile.spaceCountsByDisplay()) {  // a std::map: UUIDs ascending
    derived.push_back(DisplayLayout{uuid, count, std::nullopt, std::nullopt});
  }
  return derived;
}

std::string displayLine(const StowmereProfile& profile, const DisplayNaming& naming) {
  const auto displays = displaysOfLayout(profile);
  std::vector<std::string> names;
  std::int64_t number = 0;
  // Incremented before the call, so the first display is number 1.
  for (const auto& display : displays)
    names.push_back(naming(display.uuid, display.localizedName, ++number));
  switch (names.size()) {
    case 0: return localized("No displays saved");
    case 1: return names[0];
    case 2: return names[0] + " + " + names[1];
    default:
      // With five names this gives "A + B + 3 more".
      return names[0] + " + " + names[1] + " + " +
             localized("{} more", static_cast<std::int64_t>(names.size()) - 2);
  }
}

std::string desktopCountText(std::int64_t count) {
  return countText(count, "1 Desktop", "{} Desktops");
}

std::string summaryLine(const StowmereProfile& profile) {
  return countText(static_cast<std::int64_t>(profile.displayUUIDs().size()), "1 display",
                   "{} displays") +
         " · " + desktopCountText(profile.totalSpaceCount()) + " · " +
         countText(static_cast<std::int64_t>(profile.placements.size()), "1 window", "{} windows");
}

std::vector<DisplayDetails> layoutDetails(const StowmereProfile& profile,
                                          const DisplayNaming& naming) {
  std::vector<DisplayDetails> result;
  std::int64_t number = 0;
  for (const auto& display : displaysOfLayout(profile)) {
    ++number;
    std::vector<WindowPlacement> onDisplay;
    for (const auto& placement : profile.placements) {
      // Placements naming a display that is not in displaysOfLayout appear in no block.
      if (placement.displayUUID == display.uuid) onDisplay.push_back(placement);
    }
    // Saved count 3 with a window on Desktop 5 gives 5; a saved count of 0 with no windows gives
    // 1.
    std::int64_t desktops = display.normalSpaceCount;
    for (const auto& placement : onDisplay) desktops = std::max(desktops, placement.spaceOrdinal);
    desktops = std::max<std::int64_t>(desktops, 1);

    // A file can claim any number of Desktops; rows beyond what any desktop has are listed only
    // where windows are saved, so an absurd count never stalls the panel.
    std::set<std::int64_t> ordinals;
    // The set keeps ordinals ascending without duplicates. A claimed count of 1000 with a window
    // on Desktop 250 lists 1 to 100, then 250.
    for (std::int64_t ordinal = 1; ordinal <= std::min(desktops, kMostDesktopsListed); ++ordinal)
      ordinals.insert(ordinal);
    for (const auto& placement : onDisplay) {
      if (placement.spaceOrdinal > kMostDesktopsListed) ordinals.insert(placement.spaceOrdinal);
    }

    DisplayDetails details{
        display.uuid, naming(display.uuid, display.localizedName, number), display.aspectRatio, {}};
    for (const auto ordinal : ordinals) {
      SpaceDetails space;
      space.ordinal = ordinal;
      for (const auto& placement : onDisplay) {
        if (placement.spaceOrdinal == ordinal) space.placements.push_back(placement);
      }
      // A stable sort keeps the saved order among placements of the same application.
      std::stable_sort(space.placements.begin(), space.placements.end(),
                       [](const auto& a, const auto& b) { return nameOrder(a.app, b.app); });
      std::vector<std::string> applications;
      for (const auto& placement : space.placements) {
        // Duplicates are dropped by exact match, while nameOrder ignores case, so "notes" and
        // "Notes" are both listed, next to each other.
        if (std::find(applications.begin(), applications.end(), placement.app) ==
            applications.end()) {
          applications.push_back(placement.app);  // already in name order: placements were sorted
        }
      }
      // A Desktop with placements always has at least one application, so isEmpty is true exactly
      // when it has no placements.
      space.isEmpty = applications.empty();
      if (space.isEmpty) {
        space.applicationsText = localized("Empty");
      } else {
        for (std::size_t i = 0; i < applications.size(); ++i) {
          space.applicationsText += (i == 0 ? "" : ", ") + applications[i];
        }
      }
      details.spaces.push_back(std::move(space));
    }
    result.push_back(std::move(details));
  }
  return result;
}

}  // namespace stowmere::texts
