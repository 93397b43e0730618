/*
 * Turns a restore plan into the lines a dry run prints. planLines walks the placements in order
 * and asks plannedTarget whether each one gets a window, either one already found or one its app
 * still has to open. Those go through placementLine; any other outcome prints the message of the
 * event plannedEvent derives for it. Then come a "Desktops to create:" block and an "Apps to
 * open:" block, each heading added only when its list is non-empty.
 */
#include "texts/restore_plan_texts.h"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "model/localization.h"
#include "restore/restore_planning.h"
#include "restore/window_verification.h"

namespace stowmere::texts {
namespace {

// Names the rule that matched a found window to its target; a reason value outside these four
// cases yields an empty string.
std::string matchText(WindowMatchReason reason) {
  switch (reason) {
    case WindowMatchReason::folder: return localized("found by its folder");
    case WindowMatchReason::title: return localized("found by its title");
    case WindowMatchReason::ordinal: return localized("found by its place among the app’s windows");
    case WindowMatchReason::firstFree: return localized("the app’s first free window");
  }
  return {};
}

// Builds "window → where: why". An opened window does not exist yet, so it is named by the saved
// title; a found window is named by its current title and window ID.
std::string placementLine(const RestorePlan::Placement& placement, const PlannedTarget& planned) {
  const auto& target = planned.target;
  const auto window = planned.opened ? localized("{} “{}”", target.appName, placement.saved.title)
                                     : localized("{} “{}” (window {})", target.appName,
                                                 target.windowTitle, target.windowID);
  // The Desktop counts as new when plannedTarget found a desktop creation covering its ordinal on
  // that display.
  const auto desktop =
      planned.newDesktop
          ? localized("Display {}, new Desktop {}", target.displayIndex, target.spaceOrdinal)
          : localized("Display {}, Desktop {}", target.displayIndex, target.spaceOrdinal);
  // Without a target frame the line gives only the display and Desktop, with no position or size.
  const auto frame = targetFrame(target);
  const auto where = frame ? localized("{} at {}, {}, {} × {}", desktop, frame->x, frame->y,
                                       frame->width, frame->height)
                           : desktop;
  const auto why =
      planned.opened ? localized("a window {} opens", target.appName) : matchText(target.match);
  return localized("{} → {}: {}", window, where, why);
}

}  // namespace

// The returned PlannedTarget holds a reference into the placement's outcome, so the placement must
// outlive it.
std::optional<PlannedTarget> plannedTarget(const RestorePlan& plan,
                                           const RestorePlan::Placement& placement) {
  const auto& outcome = placement.outcome.outcome;
  const auto* found = std::get_if<PendingWindowRestore>(&outcome);
  const auto* opened = std::get_if<PreparedRestore::OpenedWindow>(&outcome);
  if (found == nullptr && opened == nullptr) return std::nullopt;
  const auto& target = found ? *found : opened->target;
  // A target lands on a new Desktop when a creation on the same display, matched by UUID, has
  // fewer existing Desktops than the target's ordinal. For example, with 2 existing, ordinal 3 is
  // new and ordinal 2 is not.
  const bool newDesktop = std::any_of(
      plan.desktops.begin(), plan.desktops.end(), [&](const RestorePlan::DesktopCreation& d) {
        return d.display.uuid == target.display.uuid && target.spaceOrdinal > d.existing;
      });
  return PlannedTarget{target, opened != nullptr, newDesktop};
}

// A found window and an opened window both become a placed event for their target; every other
// outcome already carries its own event, which is returned as it is.
RestoreEvent plannedEvent(const RestorePlan::Placement& placement) {
  return std::visit(
      [](const auto& outcome) -> RestoreEvent {
        using T = std::decay_t<decltype(outcome)>;
        if constexpr (std::is_same_v<T, PendingWindowRestore>) {
          return placedEvent(outcome);
        } else if constexpr (std::is_same_v<T, PreparedRestore::OpenedWindow>) {
          return placedEvent(outcome.target);
        } else {
          return outcome.event;
        }
      },
      placement.outcome.outcome);
}

std::vector<std::string> planLines(const RestorePlan& plan, const DisplayNaming& naming) {
  std::vector<std::string> lines;
  for (const auto& placement : plan.placements) {
    const auto planned = plannedTarget(plan, placement);
    // Placements that get no window, such as skipped, failed or informational ones, fall back to
    // their event's message.
    lines.push_back(planned ? placementLine(placement, *planned) : plannedEvent(placement).message);
  }
  if (!plan.desktops.empty()) lines.push_back(localized("Desktops to create:"));
  for (const auto& desktop : plan.desktops) {
    const auto& display = desktop.display;
    // The count is what must be added. For example, needed 4 with 2 existing prints "2 (now 2)".
    // The naming call passes no saved name, so the display is named from its UUID and index.
    lines.push_back("  " + localized("Display {} ({}): {} (now {})", display.index,
                                     naming(display.uuid, std::nullopt, display.index),
                                     desktop.needed - desktop.existing, desktop.existing));
  }
  if (!plan.applications.empty()) lines.push_back(localized("Apps to open:"));
  for (const auto& application : plan.applications) {
    lines.push_back("  " +
                    (application.reopensFolders
                         ? localized("{} ({}): its saved folders", application.app,
                                     application.bundleIdentifier)
                         : localized("{} ({})", application.app, application.bundleIdentifier)));
  }
  return lines;
}

}  // namespace stowmere::texts
