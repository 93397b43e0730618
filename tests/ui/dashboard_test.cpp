// The dashboard's rules for a given model state: status line, attention card, undo button,
// sections, the currently-applied rule and the layout card header.

#include "ui/panel/dashboard.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_panel_model.h"

namespace stowmere::ui {
namespace {

using testing::FakePanelModel;
using testing::layoutOn;

// A complete, healthy setup with automatic layouts on: the state every row starts from.
AppModelState healthy() {
  // Each flag set here is one that a row below flips back to a failing value, so a row's expected
  // result depends only on its own change. The header test reuses this state and then adds
  // displays on top.
  AppModelState state;
  state.onboardingStep = StowmereOnboardingStep::complete;
  state.accessibilityTrusted = true;
  state.separateSpacesEnabled = true;
  state.spaceOrderSafetyStatus = SpaceOrderSafetyStatus::stable;
  state.runtimeReady = true;
  state.runtimeMessage = "Ready · 2 displays connected";
  state.automationEnabled = true;
  return state;
}

using Change = std::function<void(AppModelState&)>;

// Each row has a description that is printed on failure, a mutation applied to a fresh healthy()
// state, and the line statusLine must return for it.
struct StatusCase {
  const char* description;
  Change change;
  StatusLine line;
};

TEST(StatusLineTest, FollowsTheFirstRuleThatHolds) {
  // The rows together show the precedence. An unfinished onboarding step beats any setup flaw, a
  // setup flaw (trust, shared Desktops, rearranged Desktops) beats a runtime that isn't ready, and
  // that beats automation being off.
  const std::vector<StatusCase> cases = {
      {"healthy", [](auto&) {}, {"Automatic layouts on", Tint::green}},
      {"automation off",
       [](auto& s) { s.automationEnabled = false; },
       {"Automatic layouts off", Tint::secondary}},
      {"runtime not ready",
       [](auto& s) { s.runtimeReady = false; },
       {"Stowmere needs attention", Tint::orange}},
      {"untrusted",
       [](auto& s) { s.accessibilityTrusted = false; },
       {"Setup needs attention", Tint::orange}},
      {"shared Desktops",
       [](auto& s) { s.separateSpacesEnabled = false; },
       {"Setup needs attention", Tint::orange}},
      {"Desktops rearranged",
       [](auto& s) {
         // A not-ready runtime is paired with rearranged Desktops, so this row proves the setup
         // text outranks "Stowmere needs attention".
         s.spaceOrderSafetyStatus = SpaceOrderSafetyStatus::automaticRearrangementEnabled;
         s.runtimeReady = false;
       },
       {"Setup needs attention", Tint::orange}},
      {"onboarding before everything",
       [](auto& s) {
         // Untrusted accessibility would give the setup text on its own. Adding the access
         // onboarding step shows onboarding wins.
         s.onboardingStep = StowmereOnboardingStep::access;
         s.accessibilityTrusted = false;
       },
       {"Finish setup to start using Stowmere", Tint::orange}},
  };
  // Each row copies a fresh healthy() state, so one row's mutation never leaks into the next. The
  // streamed description names the failing row.
  for (const auto& row : cases) {
    auto state = healthy();
    row.change(state);
    EXPECT_EQ(statusLine(state), row.line) << row.description;
  }
}

// kind is nullopt for rows where attentionCard must return no card at all.
struct AttentionCase {
  const char* description;
  Change change;
  std::optional<AttentionCard::Kind> kind;
};

TEST(AttentionCardTest, ShowsOnlyTheMostPressingCard) {
  using Kind = AttentionCard::Kind;
  // Several rows capture this lambda by reference. On its own, the success notice should yield a
  // notice card.
  const auto notice = [](auto& s) { s.notice = UserNotice{UserNotice::Kind::success, "Saved."}; };
  // The expected kinds give the order accessibility, separate Desktops, Desktop order, runtime,
  // busy, notice. Onboarding suppresses every card.
  const std::vector<AttentionCase> cases = {
      {"nothing to say", [](auto&) {}, std::nullopt},
      {"a notice", notice, Kind::notice},
      {"busy hides the notice",
       [&](auto& s) {
         notice(s);
         // With both isBusy and busyLabel set, the busy card outranks the notice.
         s.isBusy = true;
         s.busyLabel = "Opening apps…";
       },
       Kind::busy},
      {"saving shows no busy card",
       [&](auto& s) {
         notice(s);
         s.isBusy = true;
         // isSavingLayout suppresses the busy card even while isBusy is set, so the notice
         // underneath is what shows.
         s.isSavingLayout = true;
         s.busyLabel = "Saving “Work”…";
       },
       Kind::notice},
      {"runtime before busy",
       [](auto& s) {
         s.runtimeReady = false;
         // isBusy stays false here. The busy-label test below shows busyLabel alone makes a busy
         // card, yet the runtime problem still wins.
         s.busyLabel = "Opening apps…";
       },
       Kind::runtime},
      {"Desktop order before runtime",
       [](auto& s) {
         s.runtimeReady = false;
         s.spaceOrderSafetyStatus = SpaceOrderSafetyStatus::automaticRearrangementEnabled;
       },
       Kind::spaceOrder},
      {"separate Desktops before Desktop order",
       [](auto& s) {
         s.separateSpacesEnabled = false;
         s.spaceOrderSafetyStatus = SpaceOrderSafetyStatus::automaticRearrangementEnabled;
       },
       Kind::separateSpaces},
      {"accessibility first",
       [](auto& s) {
         s.accessibilityTrusted = false;
         s.separateSpacesEnabled = false;
       },
       Kind::accessibility},
      {"none during onboarding",
       [](auto& s) {
         // Untrusted accessibility would top the list after onboarding. During the preferences
         // step the result is still no card.
         s.onboardingStep = StowmereOnboardingStep::preferences;
         s.accessibilityTrusted = false;
       },
       std::nullopt},
  };
  for (const auto& row : cases) {
    auto state = healthy();
    row.change(state);
    const auto card = attentionCard(state);
    // The card is reduced to its kind, or nullopt, so absent and present cards are compared by one
    // expectation.
    EXPECT_EQ(card ? std::optional(card->kind) : std::nullopt, row.kind) << row.description;
  }
}

TEST(AttentionCardTest, SetupCardsOfferTheirRemedies) {
  // Each setup card offers its remedy. Accessibility gets a prominent request plus a borderless
  // re-check. Separate Spaces gets a single small button that opens System Settings.
  auto state = healthy();
  state.accessibilityTrusted = false;
  const auto access = attentionCard(state);
  ASSERT_TRUE(access);
  EXPECT_EQ(access->style, AttentionCard::Style::setup);
  EXPECT_EQ(access->symbol, "hand.raised.fill");
  EXPECT_EQ(access->title, "Allow Stowmere to move windows");
  EXPECT_THAT(access->buttons,
              ::testing::ElementsAre(AttentionButton{"Allow Access", ButtonStyle::prominent,
                                                     DashboardCommand::requestAccessibilityAccess},
                                     AttentionButton{"Check Again", ButtonStyle::borderless,
                                                     DashboardCommand::checkSetupAgain}));

  // Trust must be restored first, because the accessibility card outranks separate Spaces and
  // would otherwise still be the one returned.
  state.accessibilityTrusted = true;
  state.separateSpacesEnabled = false;
  const auto spaces = attentionCard(state);
  ASSERT_TRUE(spaces);
  EXPECT_EQ(spaces->message, "Turn on “Displays have separate Spaces” in Desktop & Dock settings.");
  EXPECT_THAT(spaces->buttons,
              ::testing::ElementsAre(AttentionButton{"Open Settings", ButtonStyle::small,
                                                     DashboardCommand::openSystemSettings}));
}

TEST(AttentionCardTest, RuntimeBusyAndNoticeCardsCarryTheModelsTexts) {
  // The runtime card echoes runtimeMessage and offers only refresh, the busy card echoes busyLabel
  // with a progress indicator, and a failure notice echoes its text in red and can be dismissed.
  auto state = healthy();
  state.runtimeReady = false;
  state.runtimeMessage = "Stowmere can’t manage windows right now";
  const auto runtime = attentionCard(state);
  ASSERT_TRUE(runtime);
  EXPECT_EQ(runtime->message, "Stowmere can’t manage windows right now");
  EXPECT_EQ(runtime->symbol, "exclamationmark.triangle.fill");
  ASSERT_EQ(runtime->buttons.size(), 1u);
  EXPECT_EQ(runtime->buttons[0].command, DashboardCommand::refresh);

  // The state is reset between parts. Otherwise the runtime problem above would still outrank the
  // busy and notice cards.
  state = healthy();
  state.busyLabel = "Moving windows into place…";
  const auto busy = attentionCard(state);
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->message, "Moving windows into place…");
  EXPECT_TRUE(busy->showsProgress);
  EXPECT_EQ(busy->tint, Tint::accent);

  state = healthy();
  state.notice = UserNotice{UserNotice::Kind::failure, "“Work” couldn’t be found."};
  const auto notice = attentionCard(state);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->message, "“Work” couldn’t be found.");
  EXPECT_EQ(notice->symbol, "xmark.circle.fill");
  EXPECT_EQ(notice->tint, Tint::red);
  EXPECT_TRUE(notice->dismissible);
}

// Each notice kind maps to one symbol and tint pair.
TEST(NoticeSymbolTest, IsChosenByKind) {
  EXPECT_EQ(noticeSymbol(UserNotice::Kind::success),
            (TintedSymbol{"checkmark.circle.fill", Tint::green}));
  EXPECT_EQ(noticeSymbol(UserNotice::Kind::warning),
            (TintedSymbol{"exclamationmark.triangle.fill", Tint::orange}));
  EXPECT_EQ(noticeSymbol(UserNotice::Kind::failure),
            (TintedSymbol{"xmark.circle.fill", Tint::red}));
  EXPECT_EQ(noticeSymbol(UserNotice::Kind::info), (TintedSymbol{"info.circle.fill", Tint::blue}));
}

TEST(UndoButtonTest, ShowsWhileASnapshotExistsAndWaitsWhileBusy) {
  // The button appears once any snapshot exists and is disabled, not hidden, while busy. It is
  // absent before onboarding completes, even when a snapshot exists.
  auto state = healthy();
  EXPECT_EQ(undoButton(state), std::nullopt);
  // A default-constructed snapshot is enough: presence decides, not content.
  state.undoSnapshot = RestoreUndoSnapshot{};
  auto button = undoButton(state);
  ASSERT_TRUE(button);
  EXPECT_EQ(button->title, "Undo Last Layout");
  EXPECT_EQ(button->help,
            "Return still-open windows to their previous positions. Apps and Desktops won’t be "
            "closed.");
  EXPECT_EQ(button->accessibilityIdentifier, "undo-last-layout");
  EXPECT_TRUE(button->enabled);
  state.isBusy = true;
  EXPECT_FALSE(undoButton(state)->enabled);
  // The snapshot and busy flag are still set, so the nullopt comes from the welcome step alone.
  state.onboardingStep = StowmereOnboardingStep::welcome;
  EXPECT_EQ(undoButton(state), std::nullopt);
}

TEST(DashboardSectionsTest, ComposeThePanelForItsState) {
  using List = DashboardSections::List;
  using Bottom = DashboardSections::Bottom;
  // creating is the open new-layout form, and sections is the expected {first flag, list, bottom}.
  // The first flag is false only in the onboarding row.
  struct Case {
    const char* description;
    bool hasLayouts;
    bool creating;
    bool saving;
    bool onboarded;
    DashboardSections sections;
  };
  // In these rows, saving always puts savingLabel at the bottom, and an open form with no layouts
  // leaves List::none. No layouts and no form gives the empty state above a spacer. During
  // onboarding, the creating and saving flags don't matter.
  const std::vector<Case> cases = {
      {"onboarding", true, true, true, false, {false, List::onboarding, Bottom::none}},
      {"layouts", true, false, false, true, {true, List::layouts, Bottom::saveButton}},
      {"layouts and the form",
       true,
       true,
       false,
       true,
       {true, List::layouts, Bottom::newLayoutForm}},
      {"no layouts", false, false, false, true, {true, List::emptyState, Bottom::spacer}},
      {"no layouts, the form takes the list's place",
       false,
       true,
       false,
       true,
       {true, List::none, Bottom::newLayoutForm}},
      {"saving replaces the form",
       false,
       true,
       true,
       true,
       {true, List::none, Bottom::savingLabel}},
      {"saving with layouts", true, false, true, true, {true, List::layouts, Bottom::savingLabel}},
  };
  for (const auto& row : cases) {
    auto state = healthy();
    // One layout is enough to count as having layouts. Its displays play no part here.
    if (row.hasLayouts) state.profiles = {layoutOn("Work", {"A"})};
    state.isSavingLayout = row.saving;
    // welcome comes before complete, so this one assignment turns the row into the onboarding
    // case.
    if (!row.onboarded) state.onboardingStep = StowmereOnboardingStep::welcome;
    // creating is passed in as an argument. It is not read from the state.
    EXPECT_EQ(dashboardSections(state, row.creating), row.sections) << row.description;
  }
}

// trackedName and trackedDisplays fill the tracker's two optionals. connected is the set of
// displays plugged in now.
struct AppliedCase {
  const char* description;
  std::optional<std::string> trackedName;
  std::optional<std::set<std::string>> trackedDisplays;
  std::set<std::string> connected;
  bool applied;
};

TEST(CurrentlyAppliedTest, NeedsTheSameNameAndTheSameDisplaysAsSavedAndConnected) {
  const auto work = layoutOn("Work", {"A", "B"});
  const std::set<std::string> ab = {"A", "B"};
  // A layout counts as applied only when the tracked name matches exactly (case matters) and the
  // tracked displays exist and equal both the layout's displays and the connected set. A subset or
  // a superset on either side fails.
  const std::vector<AppliedCase> cases = {
      {"applied here", "Work", ab, ab, true},
      {"nothing tracked", std::nullopt, std::nullopt, ab, false},
      {"tracked without displays", "Work", std::nullopt, ab, false},
      {"another layout", "Home", ab, ab, false},
      {"name differs in case", "work", ab, ab, false},
      {"applied to other displays", "Work", std::set<std::string>{"A"}, ab, false},
      {"a display was unplugged since", "Work", ab, {"A"}, false},
      {"a display was added since", "Work", ab, {"A", "B", "C"}, false},
  };
  for (const auto& row : cases) {
    // A fresh tracker for each row keeps earlier rows' records out.
    AppliedProfileTracker tracker;
    tracker.profileName = row.trackedName;
    tracker.displayUUIDs = row.trackedDisplays;
    EXPECT_EQ(isCurrentlyApplied(work, tracker, row.connected), row.applied) << row.description;
  }
}

// The menu is flattened to titles, with dividers written as "—", so a whole menu compares as one
// vector.
std::vector<std::string> optionTitles(const std::vector<LayoutOptionItem>& items) {
  std::vector<std::string> titles;
  for (const auto& item : items) titles.push_back(item.isDivider ? "—" : item.title);
  return titles;
}

TEST(LayoutOptionsTest, OfferRecoverOnlyWithAPreviousVersionAndTheAutomaticSwitch) {
  auto work = layoutOn("Work", {"A"});
  // With no previous version and automatic apply off, there is no recover item, and the switch
  // offers to turn automatic apply on.
  EXPECT_EQ(optionTitles(layoutOptions(work, false)),
            (std::vector<std::string>{"Update with Current Layout",
                                      "Apply Automatically for These Displays", "—", "Rename",
                                      "Delete"}));
  work.autoRestoreEnabled = true;
  // Passing true shows the recover item. With autoRestoreEnabled set, the switch item flips to
  // turning automatic apply off.
  const auto items = layoutOptions(work, true);
  EXPECT_EQ(optionTitles(items),
            (std::vector<std::string>{"Update with Current Layout", "Recover Previous Version",
                                      "Turn Off Automatic Apply", "—", "Rename", "Delete"}));
  // The indices follow the list above: 1 is recover, 2 is the automatic switch, and 5 is Delete,
  // the only item checked as destructive.
  EXPECT_EQ(items[1].symbol, "clock.arrow.circlepath");
  EXPECT_EQ(items[2].symbol, "bolt.slash");
  EXPECT_EQ(items[2].option, LayoutOption::turnOffAutomaticApply);
  EXPECT_TRUE(items[5].isDestructive);
  // A profile with no displays and automatic apply off has the turn-on item at index 1, with the
  // filled bolt.
  EXPECT_EQ(layoutOptions(layoutOn("Home", {}), false)[1].symbol, "bolt.fill");
}

TEST(LayoutCardHeaderTest, DescribesTheLayoutAndItsState) {
  FakePanelModel model;
  model.modelState = healthy();
  // The connected displays match the layout's A and B, and Work is listed as having a previous
  // version.
  model.modelState.currentDisplayUUIDs = {"A", "B"};
  model.modelState.profilesWithPreviousVersion = {"Work"};
  auto work = layoutOn("Work", {"A", "B"});
  work.autoRestoreEnabled = true;
  // The record matches both the layout and the connected displays, so the header reports the
  // layout as applied and carries the Applied badge first.
  model.tracker.record("Work", {"A", "B"});

  const auto header = layoutCardHeader(model, work, false);
  EXPECT_EQ(header.tileSymbol, "rectangle.on.rectangle");
  // The display names are joined with " + " in the layout's order.
  EXPECT_EQ(header.displayLine, "A + B");
  EXPECT_EQ(header.summaryLine, "2 displays · 2 Desktops · 0 windows");
  EXPECT_TRUE(header.isCurrentlyApplied);
  ASSERT_EQ(header.badges.size(), 2u);
  EXPECT_EQ(header.badges[0], (LayoutBadge{"Applied",
                                           {"checkmark", Tint::green},
                                           "Currently applied layout",
                                           "profile-applied-Work"}));
  EXPECT_EQ(header.badges[1].title, "Automatic");
  EXPECT_EQ(header.badges[1].symbol, (TintedSymbol{"bolt.fill", Tint::secondary}));
  EXPECT_EQ(header.disclosureHelp, "Show layout details");
  EXPECT_EQ(header.disclosureValue, "Details collapsed");
  EXPECT_EQ(header.optionsAccessibilityLabel, "Work options");
  // The header's menu must be exactly the one layoutOptions builds with the previous-version flag
  // true, since Work is in profilesWithPreviousVersion.
  EXPECT_EQ(header.options, layoutOptions(work, true));
  EXPECT_TRUE(header.actionsEnabled);

  // isBusy disables the card's actions. The tracker still records Work, so Laptop is not applied
  // and, with automatic apply off, gets no badges.
  model.modelState.isBusy = true;
  model.modelState.currentDisplayUUIDs = {"A"};
  const auto single = layoutOn("Laptop", {"A"});
  const auto other = layoutCardHeader(model, single, true);
  // A single-display layout gets the laptop tile, and the last check shows a layout with no
  // displays does too.
  EXPECT_EQ(other.tileSymbol, "macbook");
  EXPECT_FALSE(other.isCurrentlyApplied);
  EXPECT_TRUE(other.badges.empty());
  EXPECT_EQ(other.disclosureHelp, "Hide layout details");
  EXPECT_EQ(other.disclosureValue, "Details expanded");
  EXPECT_FALSE(other.actionsEnabled);
  // Laptop is not listed with a previous version, so index 1 is the automatic switch rather than
  // recover.
  EXPECT_EQ(optionTitles(other.options)[1], "Apply Automatically for These Displays");
  EXPECT_EQ(layoutCardHeader(model, layoutOn("None", {}), false).tileSymbol, "macbook");
}

}  // namespace
}  // namespace stowmere::ui
