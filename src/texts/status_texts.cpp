/*
 * Builds the short texts the views show for apply progress, apply and dry-run summaries, windows a
 * save left out, support codes and setup conditions, each a plain function of its arguments passed
 * through localized. restoreSummary and planSummary share notPlacedText for the not-placed clause.
 * setupConditions builds the three conditions in a fixed order, and shownSetupConditions decides
 * which of them are listed.
 */
#include "texts/status_texts.h"

#include "model/localization.h"

namespace stowmere::texts {

// A phase outside the three cases yields an empty label.
std::string phaseLabel(RestoreProgress::Phase phase) {
  switch (phase) {
    case RestoreProgress::Phase::spaces: return localized("Preparing Desktops…");
    case RestoreProgress::Phase::applications: return localized("Opening apps…");
    case RestoreProgress::Phase::windows: return localized("Moving windows into place…");
  }
  return {};
}

namespace {

// Only exactly 1 takes the singular; 0 and every other count use the plural form with the number.
std::string notPlacedText(std::int64_t notPlaced) {
  return notPlaced == 1 ? localized("1 window couldn’t be placed")
                        : localized("{} windows couldn’t be placed", notPlaced);
}

}  // namespace

// The not-placed clause is always included, so a full success reads "3 windows placed; 0 windows
// couldn’t be placed."
std::string restoreSummary(std::int64_t placed, std::int64_t notPlaced) {
  const auto placedText =
      placed == 1 ? localized("1 window placed") : localized("{} windows placed", placed);
  return placedText + "; " + notPlacedText(notPlaced) + ".";
}

// Each window is named by its app alone when its title is empty, otherwise as app plus quoted
// title. For example, Conky with no title and mpv "Movie" give "Conky is on all Desktops; mpv
// “Movie” is full screen".
std::string leftOutSummary(const std::vector<LeftOutWindow>& windows) {
  if (windows.empty()) return {};
  std::string reasons;
  for (const auto& window : windows) {
    if (!reasons.empty()) reasons += "; ";
    const auto named =
        window.title.empty() ? window.app : localized("{} “{}”", window.app, window.title);
    // Any reason other than onAllDesktops gets the full-screen wording.
    reasons += window.reason == LeftOutWindow::Reason::onAllDesktops
                   ? localized("{} is on all Desktops", named)
                   : localized("{} is full screen", named);
  }
  return windows.size() == 1 ? localized("1 window was left out: {}.", reasons)
                             : localized("{} windows were left out: {}.", windows.size(), reasons);
}

std::string planSummary(const std::string& name, std::int64_t placed, std::int64_t notPlaced) {
  const auto windows = placed == 1 ? localized("1 window") : localized("{} windows", placed);
  // The not-placed clause is dropped only when the count is exactly 0.
  if (notPlaced == 0) {
    return localized("Applying “{}” would place {}. Nothing was changed.", name, windows);
  }
  return localized("Applying “{}” would place {}; {}. Nothing was changed.", name, windows,
                   notPlacedText(notPlaced));
}

std::string supportCodeMessage(const std::string& message, const std::optional<std::string>& code) {
  // An empty code still adds the Support Code line; only an absent one leaves the message
  // unchanged.
  if (!code) return message;
  return message + "\n" + localized("Support Code: {}", *code);
}

std::vector<SetupCondition> setupConditions(bool accessibilityTrusted, bool separateSpacesEnabled,
                                            bool spaceOrderStable) {
  // The key strings double as JSON keys, and the order here is the order the conditions are listed
  // in.
  return {
      {"accessibilityTrusted", localized("Move and resize windows"), accessibilityTrusted,
       accessibilityTrusted ? localized("Accessibility access is ready")
                            : localized("Accessibility access is required")},
      {"separateSpacesEnabled", localized("Separate Desktops on each display"),
       separateSpacesEnabled,
       separateSpacesEnabled ? localized("Display Desktops are ready")
                             : localized("Turn on “Displays have separate Spaces”")},
      {"spaceOrderStable", localized("Keep Desktop order fixed"), spaceOrderStable,
       spaceOrderStable
           ? localized("Automatic Space rearrangement is off")
           : localized("Turn off “Automatically rearrange Spaces based on most recent use”")},
  };
}

std::vector<SetupCondition> shownSetupConditions(std::vector<SetupCondition> conditions,
                                                 const std::optional<std::string>& windowSystem) {
  // The comparison is exact, so "X11" or an absent window system keeps every condition. The vector
  // arrives by value, so only this copy loses its met entries.
  if (windowSystem == "x11") {
    std::erase_if(conditions, [](const SetupCondition& condition) { return condition.met; });
  }
  return conditions;
}

std::string windowSystemLine(const std::optional<std::string>& name, const std::string& reason) {
  // The reason is shown only when a window system was named.
  if (!name) return localized("Window system: none");
  return localized("Window system: {} ({})", *name, reason);
}

std::string windowManagerLine(const std::string& name) {
  return localized("Window manager: {}", name);
}

}  // namespace stowmere::texts
