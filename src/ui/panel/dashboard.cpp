/*
 * Decides what the panel shows from the model's state: the status line, at most one attention
 * card, the undo button, the panel's sections and each layout card's header. In each function the
 * order of the checks sets the priority, and unfinished onboarding short-circuits all of them. The
 * anonymous helpers only fill struct fields. layoutCardHeader brings together the profile, the
 * model's display naming, the applied-profile tracker and layoutOptions.
 */
#include "ui/panel/dashboard.h"

#include "model/localization.h"
#include "texts/layout_details.h"

namespace stowmere::ui {
namespace {

bool onboardingComplete(const AppModelState& state) {
  return state.onboardingStep == StowmereOnboardingStep::complete;
}

// The card keeps the default tinted style; setupCard switches it to the setup style.
AttentionCard card(AttentionCard::Kind kind, Tint tint, std::string symbol, std::string message) {
  AttentionCard made;
  made.kind = kind;
  made.tint = tint;
  made.symbol = std::move(symbol);
  made.message = std::move(message);
  return made;
}

// Every setup card is orange, whatever tint its kind might suggest.
AttentionCard setupCard(AttentionCard::Kind kind, std::string symbol, std::string title,
                        std::string message, std::vector<AttentionButton> buttons) {
  auto setup = card(kind, Tint::orange, std::move(symbol), std::move(message));
  setup.style = AttentionCard::Style::setup;
  setup.title = std::move(title);
  setup.buttons = std::move(buttons);
  return setup;
}

LayoutOptionItem optionItem(std::string title, std::string symbol, LayoutOption option) {
  LayoutOptionItem item;
  item.title = std::move(title);
  item.symbol = std::move(symbol);
  item.option = option;
  return item;
}

// Shared by the separate-Desktops card and the Desktop-order card, which both send the user to
// System Settings.
AttentionButton openSettingsButton() {
  return {localized("Open Settings"), ButtonStyle::small, DashboardCommand::openSystemSettings};
}

}  // namespace

StatusLine statusLine(const AppModelState& state) {
  if (!onboardingComplete(state)) {
    return {localized("Finish setup to start using Stowmere"), Tint::orange};
  }
  // Any space-order status other than stable counts here. attentionCard, however, shows the
  // Desktop-order card only for automaticRearrangementEnabled, so another unstable status gives
  // this line while the card falls through to the later checks.
  if (!state.accessibilityTrusted || !state.separateSpacesEnabled ||
      state.spaceOrderSafetyStatus != SpaceOrderSafetyStatus::stable) {
    return {localized("Setup needs attention"), Tint::orange};
  }
  if (!state.runtimeReady) return {localized("Stowmere needs attention"), Tint::orange};
  // Automation is reported only once setup and the runtime are both fine.
  if (state.automationEnabled) return {localized("Automatic layouts on"), Tint::green};
  return {localized("Automatic layouts off"), Tint::secondary};
}

std::optional<AttentionCard> attentionCard(const AppModelState& state) {
  using Kind = AttentionCard::Kind;
  // The onboarding screens take the card's place, so no card shows before onboarding is complete.
  if (!onboardingComplete(state)) return std::nullopt;
  if (!state.accessibilityTrusted) {
    return setupCard(
        Kind::accessibility, "hand.raised.fill", localized("Allow Stowmere to move windows"),
        localized("Stowmere uses Accessibility access to move windows across displays and "
                  "Desktops."),
        {{localized("Allow Access"), ButtonStyle::prominent,
          DashboardCommand::requestAccessibilityAccess},
         {localized("Check Again"), ButtonStyle::borderless, DashboardCommand::checkSetupAgain}});
  }
  if (!state.separateSpacesEnabled) {
    return setupCard(
        Kind::separateSpaces, "rectangle.split.2x1",
        localized("Give each display its own Desktops"),
        localized("Turn on “Displays have separate Spaces” in Desktop & Dock settings."),
        {openSettingsButton()});
  }
  if (state.spaceOrderSafetyStatus == SpaceOrderSafetyStatus::automaticRearrangementEnabled) {
    return setupCard(Kind::spaceOrder, "rectangle.3.group", localized("Keep Desktop order fixed"),
                     localized("Turn off automatic Space rearrangement so saved Desktop numbers "
                               "stay reliable."),
                     {openSettingsButton()});
  }
  if (!state.runtimeReady) {
    auto runtime =
        card(Kind::runtime, Tint::orange, "exclamationmark.triangle.fill", state.runtimeMessage);
    runtime.buttons = {{localized("Refresh"), ButtonStyle::small, DashboardCommand::refresh}};
    return runtime;
  }
  // While saving, the saving label at the bottom is the only progress shown.
  if (state.busyLabel && !state.isSavingLayout) {
    // With no symbol, showsProgress is what makes the view draw a progress indicator in its place.
    auto busy = card(Kind::busy, Tint::accent, "", *state.busyLabel);
    busy.showsProgress = true;
    return busy;
  }
  if (state.notice) {
    const auto icon = noticeSymbol(state.notice->kind);
    // The notice's kind chooses both the symbol and the tint, and only this card can be dismissed.
    auto notice = card(Kind::notice, icon.tint, icon.symbol, state.notice->message);
    notice.dismissible = true;
    return notice;
  }
  return std::nullopt;
}

std::optional<UndoButton> undoButton(const AppModelState& state) {
  // The button needs an undo snapshot. It is still returned while busy, but disabled, so it does
  // not jump in and out of the layout.
  if (!onboardingComplete(state) || !state.undoSnapshot) return std::nullopt;
  return UndoButton{localized("Undo Last Layout"), "arrow.uturn.backward",
                    localized("Return still-open windows to their previous positions. Apps and "
                              "Desktops won’t be closed."),
                    "undo-last-layout", !state.isBusy};
}

// For example, with onboarding complete, no profiles, the form open and no save running, this
// gives list none and bottom newLayoutForm. A running save puts the saving label at the bottom
// even while the form is open.
DashboardSections dashboardSections(const AppModelState& state, bool isCreatingLayout) {
  using List = DashboardSections::List;
  using Bottom = DashboardSections::Bottom;
  if (!onboardingComplete(state)) return {false, List::onboarding, Bottom::none};
  const bool empty = state.profiles.empty();
  DashboardSections sections{true, List::layouts, Bottom::saveButton};
  // With layouts present the list stays layouts whether or not the form is open.
  if (empty) sections.list = isCreatingLayout ? List::none : List::emptyState;
  if (state.isSavingLayout) {
    sections.bottom = Bottom::savingLabel;
  } else if (isCreatingLayout) {
    sections.bottom = Bottom::newLayoutForm;
  } else if (empty) {
    sections.bottom = Bottom::spacer;
  }
  return sections;
}

bool isCurrentlyApplied(const StowmereProfile& profile, const AppliedProfileTracker& tracker,
                        const std::set<std::string>& currentDisplayUUIDs) {
  // Both tracker fields must be present, and all three display sets must be equal. For example, a
  // layout saved for {A, B} with only A connected is not applied. The name comparison is exact, so
  // case counts.
  if (!tracker.profileName || !tracker.displayUUIDs) return false;
  return *tracker.profileName == profile.name && *tracker.displayUUIDs == profile.displayUUIDs() &&
         *tracker.displayUUIDs == currentDisplayUUIDs;
}

std::vector<LayoutOptionItem> layoutOptions(const StowmereProfile& profile,
                                            bool hasPreviousVersion) {
  std::vector<LayoutOptionItem> items;
  items.push_back(optionItem(localized("Update with Current Layout"), "arrow.triangle.2.circlepath",
                             LayoutOption::update));
  if (hasPreviousVersion) {
    items.push_back(optionItem(localized("Recover Previous Version"), "clock.arrow.circlepath",
                               LayoutOption::recover));
  }
  if (profile.autoRestoreEnabled) {
    items.push_back(optionItem(localized("Turn Off Automatic Apply"), "bolt.slash",
                               LayoutOption::turnOffAutomaticApply));
  } else {
    items.push_back(optionItem(localized("Apply Automatically for These Displays"), "bolt.fill",
                               LayoutOption::turnOnAutomaticApply));
  }
  // A divider sets only isDivider; its option keeps the default update, so isDivider is what marks
  // it.
  LayoutOptionItem divider;
  divider.isDivider = true;
  items.push_back(divider);
  items.push_back(optionItem(localized("Rename"), "pencil", LayoutOption::rename));
  auto remove = optionItem(localized("Delete"), "trash", LayoutOption::remove);
  remove.isDestructive = true;
  items.push_back(remove);
  return items;
}

LayoutCardHeader layoutCardHeader(const PanelModel& model, const StowmereProfile& profile,
                                  bool isExpanded) {
  const auto& state = model.state();
  // The naming callback forwards to the model, so display names follow the model's current
  // knowledge of each UUID.
  const texts::DisplayNaming naming =
      [&model](const std::string& uuid, const std::optional<std::string>& savedName,
               std::int64_t number) { return model.displayName(uuid, savedName, number); };
  LayoutCardHeader header;
  header.name = profile.name;
  // Zero or one display gives the single-screen tile.
  header.tileSymbol = profile.displayUUIDs().size() < 2 ? "macbook" : "rectangle.on.rectangle";
  header.displayLine = texts::displayLine(profile, naming);
  header.summaryLine = texts::summaryLine(profile);
  header.isCurrentlyApplied =
      isCurrentlyApplied(profile, model.appliedProfileTracker(), state.currentDisplayUUIDs);
  if (header.isCurrentlyApplied) {
    // When both badges apply, Applied comes before Automatic. Their identifiers end in the profile
    // name so each card's badges can be told apart.
    header.badges.push_back({localized("Applied"),
                             {"checkmark", Tint::green},
                             localized("Currently applied layout"),
                             "profile-applied-" + profile.name});
  }
  if (profile.autoRestoreEnabled) {
    // The empty accessibility label means the badge's title is read instead.
    header.badges.push_back({localized("Automatic"),
                             {"bolt.fill", Tint::secondary},
                             {},
                             "profile-automatic-" + profile.name});
  }
  header.disclosureHelp =
      isExpanded ? localized("Hide layout details") : localized("Show layout details");
  header.disclosureValue =
      isExpanded ? localized("Details expanded") : localized("Details collapsed");
  header.disclosureHint = localized("Shows the layout’s Desktop and app details");
  // Busy disables Apply and the options menu together.
  header.actionsEnabled = !state.isBusy;
  header.optionsAccessibilityLabel = localized("{} options", profile.name);
  // The previous version is looked up by the profile's exact name.
  header.options = layoutOptions(profile, state.profilesWithPreviousVersion.contains(profile.name));
  return header;
}

}  // namespace stowmere::ui
