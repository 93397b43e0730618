#pragma once

// The dashboard's rules: what the panel shows for the model's state. The status line under the
// title, the one attention card that matters most, the undo button, which sections the panel is
// made of, and each layout card's header with its badges and options. Functions of the model's
// state; the views draw what they return.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model_context.h"
#include "automation/applied_profile_tracker.h"
#include "ui/panel/panel_model.h"
#include "ui/panel_style.h"

namespace stowmere::ui {

struct StatusLine {
  std::string text;  // "Automatic layouts on"
  Tint dot = Tint::secondary;
  friend bool operator==(const StatusLine&, const StatusLine&) = default;
};

// The first that holds: setup not finished, a setup condition unmet, the runtime not ready,
// automatic layouts on, off.
StatusLine statusLine(const AppModelState& state);

// The commands of the dashboard's buttons that take no layout.
enum class DashboardCommand {
  requestAccessibilityAccess,
  checkSetupAgain,  // re-read the setup and keep polling while it is incomplete
  openSystemSettings,
  refresh,
  dismissNotice,
};

enum class ButtonStyle { prominent, borderless, small };

struct AttentionButton {
  std::string title;
  ButtonStyle style = ButtonStyle::small;
  DashboardCommand command = DashboardCommand::refresh;
  friend bool operator==(const AttentionButton&, const AttentionButton&) = default;
};

// The card above the layouts that asks for the user's attention; at most one shows.
struct AttentionCard {
  enum class Kind { accessibility, separateSpaces, spaceOrder, runtime, busy, notice };
  // How the card is drawn: the orange setup card with a title; a card tinted in `tint`.
  enum class Style { setup, tinted };

  Kind kind = Kind::notice;
  Style style = Style::tinted;
  Tint tint = Tint::orange;
  std::string symbol;   // empty for the busy card, which shows a progress indicator instead
  std::string title;    // setup cards only
  std::string message;  // the line under the title, or the card's only text
  std::vector<AttentionButton> buttons;
  bool showsProgress = false;
  bool dismissible = false;  // the notice's "xmark" button, labelled "Dismiss message"
  friend bool operator==(const AttentionCard&, const AttentionCard&) = default;
};

// By priority: accessibility not trusted, separate Desktops off, Desktop order rearranged
// automatically, runtime not ready, busy (but not saving), a notice. Nothing before onboarding is
// complete, and nothing when none holds.
std::optional<AttentionCard> attentionCard(const AppModelState& state);

struct UndoButton {
  std::string title;  // "Undo Last Layout"
  std::string symbol;
  std::string help;
  std::string accessibilityIdentifier;
  bool enabled = true;
  friend bool operator==(const UndoButton&, const UndoButton&) = default;
};

// Present while the last apply can be undone (and onboarding is complete); disabled while busy.
std::optional<UndoButton> undoButton(const AppModelState& state);

// What fills the panel under its header.
struct DashboardSections {
  enum class List { onboarding, layouts, emptyState, none };
  enum class Bottom { none, savingLabel, newLayoutForm, spacer, saveButton };
  // Attention card, undo button and the "Layouts" heading: once onboarding is complete.
  bool showsOverview = false;
  List list = List::onboarding;
  Bottom bottom = Bottom::none;
  friend bool operator==(const DashboardSections&, const DashboardSections&) = default;
};

// Until onboarding is complete only the onboarding screens. Then the layouts, or the empty-state
// card (left out while there are no layouts and the new-layout form is open, so the form takes
// its place); below them the saving label while saving, else the form while open, else a spacer
// without layouts (the empty-state card has the save button), else the "Save New Layout" button.
DashboardSections dashboardSections(const AppModelState& state, bool isCreatingLayout);

// The layout is the one the windows were last put in, for these very displays: the tracker names
// it (exactly), and its display set equals the layout's and the displays connected now.
bool isCurrentlyApplied(const StowmereProfile& profile, const AppliedProfileTracker& tracker,
                        const std::set<std::string>& currentDisplayUUIDs);

// An item of a layout card's options menu.
enum class LayoutOption {
  update,
  recover,
  turnOnAutomaticApply,
  turnOffAutomaticApply,
  rename,
  remove,
};

struct LayoutOptionItem {
  bool isDivider = false;
  std::string title;
  std::string symbol;
  LayoutOption option = LayoutOption::update;
  bool isDestructive = false;
  friend bool operator==(const LayoutOptionItem&, const LayoutOptionItem&) = default;
};

struct LayoutBadge {
  std::string title;  // "Applied", "Automatic"
  TintedSymbol symbol;
  std::string accessibilityLabel;  // empty: the title
  std::string accessibilityIdentifier;
  friend bool operator==(const LayoutBadge&, const LayoutBadge&) = default;
};

// The header of a layout card.
struct LayoutCardHeader {
  std::string name;
  std::string tileSymbol;   // "macbook" for fewer than two displays, else "rectangle.on.rectangle"
  std::string displayLine;  // "Built-in Display + DELL U2720Q"
  std::string summaryLine;  // "2 displays · 3 Desktops · 7 windows"
  bool isCurrentlyApplied = false;  // the "Applied" badge and the green border
  std::vector<LayoutBadge> badges;
  std::string disclosureHelp;   // "Hide layout details" / "Show layout details"
  std::string disclosureValue;  // "Details expanded" / "Details collapsed"
  std::string disclosureHint;
  bool actionsEnabled = true;             // "Apply" and the options menu; not while busy
  std::string optionsAccessibilityLabel;  // "Work options"
  std::vector<LayoutOptionItem> options;
  friend bool operator==(const LayoutCardHeader&, const LayoutCardHeader&) = default;
};

LayoutCardHeader layoutCardHeader(const PanelModel& model, const StowmereProfile& profile,
                                  bool isExpanded);

// The options menu of a layout: "Update with Current Layout", "Recover Previous Version" (only
// with a previous version kept), the automatic-apply switch, divider, "Rename", "Delete".
std::vector<LayoutOptionItem> layoutOptions(const StowmereProfile& profile,
                                            bool hasPreviousVersion);

}  // namespace stowmere::ui
