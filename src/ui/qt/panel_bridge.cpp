/*
 * Turns the application model's state and the dashboard controller into Qt properties, QVariant
 * maps and a card list for the panel's QML, and passes the views' actions back to the controller.
 * update recomputes every derived value from the model, emits a property's signal only when assign
 * reports a change, and then rebuilds the layout cards. Per-layout disclosure state lives in
 * disclosures_, keyed by layout name, and is dropped when that layout disappears. Section heights
 * reported by the views are merged into a wanted panel height, which is announced together with
 * the content configuration's generation.
 */
#include "ui/qt/panel_bridge.h"

#include <algorithm>

#include "model/localization.h"
#include "texts/layout_details.h"
#include "ui/panel/dashboard.h"
#include "ui/qt/tint_names.h"
#include "ui/space_preview.h"

namespace stowmere::qt {

namespace {

// Converts from std::string as UTF-8.
QString text(const std::string& value) { return QString::fromStdString(value); }

// The panel logic's enumerations go to the views as their numbers, which QML names through
// ui/qml/dashboard_values.h (`DashboardList.Layouts`, `AttentionKind.Runtime` …).
template <typename Enum>
int valueOf(Enum value) {
  return static_cast<int>(value);
}

// Names the options menu's items by, for their identifiers.
QString optionKey(ui::LayoutOption option) {
  // The returned strings are the identifiers the views use; remove maps to "delete".
  switch (option) {
    case ui::LayoutOption::update: return "update";
    case ui::LayoutOption::recover: return "recover";
    case ui::LayoutOption::turnOnAutomaticApply: return "turnOnAutomaticApply";
    case ui::LayoutOption::turnOffAutomaticApply: return "turnOffAutomaticApply";
    case ui::LayoutOption::rename: return "rename";
    case ui::LayoutOption::remove: return "delete";
  }
  // Reached only for a value outside the listed enumerators, which then falls back to "update".
  return "update";
}

// Flattens an attention card into a map; each button carries its style and command as integers,
// like the other enumerations.
QVariantMap attentionMap(const ui::AttentionCard& card) {
  QVariantList buttons;
  for (const auto& button : card.buttons) {
    buttons.push_back(QVariantMap{{"title", text(button.title)},
                                  {"style", valueOf(button.style)},
                                  {"command", static_cast<int>(button.command)}});
  }
  return {{"kind", valueOf(card.kind)},
          {"style", valueOf(card.style)},
          {"tint", tintName(card.tint)},
          {"symbol", text(card.symbol)},
          {"title", text(card.title)},
          {"message", text(card.message)},
          {"buttons", buttons},
          {"showsProgress", card.showsProgress},
          {"dismissible", card.dismissible}};
}

// A window without a label gets an empty string, so the view always receives a string for label.
QVariantMap previewMap(const ui::PreviewDrawing& drawing) {
  QVariantList windows;
  for (const auto& window : drawing.windows) {
    windows.push_back(QVariantMap{{"x", window.frame.x},
                                  {"y", window.frame.y},
                                  {"width", window.frame.width},
                                  {"height", window.frame.height},
                                  {"fillOpacity", window.fillOpacity},
                                  {"label", text(window.label.value_or(""))}});
  }
  return {{"width", drawing.size.width},
          {"height", drawing.size.height},
          {"windows", windows},
          {"accessibilityLabel", text(drawing.accessibilityLabel)},
          {"accessibilityValue", text(drawing.accessibilityValue)}};
}

// Sets `target` and tells whether it changed.
template <typename Value>
bool assign(Value& target, Value value) {
  // The comparison comes first so callers can skip their signal when nothing changed; the value is
  // moved in only when it differs.
  if (target == value) return false;
  target = std::move(value);
  return true;
}

// Any name other than these three gives nullopt, and reportSectionHeight then leaves the stored
// heights as they are.
std::optional<ui::PanelSection> sectionNamed(const QString& name) {
  if (name == "top") return ui::PanelSection::top;
  if (name == "list") return ui::PanelSection::list;
  if (name == "bottom") return ui::PanelSection::bottom;
  return std::nullopt;
}

}  // namespace

// The controller reports through these callbacks: a change reruns update, a focus request passes
// the field as an int, and settings and quit become signals.
PanelBridge::PanelBridge(AppModel& model, Scheduler& mainLoop, QObject* parent)
    : QObject(parent),
      model_(model),
      controller_(model_, mainLoop,
                  {.changed = [this] { update(); },
                   .focus =
                       [this](ui::DashboardField field) {
                         Q_EMIT focusRequested(static_cast<int>(field));
                       },
                   .openGeneralSettings = [this] { Q_EMIT settingsRequested(); },
                   .quit = [this] { Q_EMIT quitRequested(); }}),
      savingLabel_(mainLoop, [this] { Q_EMIT savingChanged(); }) {
  // Fills every property once, so the views have values before the first model change.
  update();
}

PanelBridge::~PanelBridge() = default;

void PanelBridge::modelChanged() { update(); }

void PanelBridge::setContentConfiguration(ui::PanelContentConfiguration configuration) {
  configuration_ = configuration;
  // The new content's generation hears the height at once.
  wantedHeight_ = ui::wantedPanelHeight(heights_, configuration_.maximumHeight);
  // Both signals fire even when the height is unchanged, unlike reportSectionHeight, which stays
  // quiet when nothing changed.
  Q_EMIT wantedHeightChanged();
  Q_EMIT contentHeightChanged(configuration_.generation, wantedHeight_);
}

void PanelBridge::update() {
  // Each block below derives one value from the same state and emits its signal only when assign
  // sees a difference.
  const auto& state = model_.state();

  const auto line = ui::statusLine(state);
  if (assign(statusLine_, QVariantMap{{"text", text(line.text)}, {"dot", tintName(line.dot)}}))
    Q_EMIT statusLineChanged();

  const auto shown = controller_.sections();
  if (assign(sections_, QVariantMap{{"showsOverview", shown.showsOverview},
                                    {"list", valueOf(shown.list)},
                                    {"bottom", valueOf(shown.bottom)}}))
    Q_EMIT sectionsChanged();
  // The saving label's delay runs while it is on screen.
  const bool saving = shown.bottom == ui::DashboardSections::Bottom::savingLabel;
  // The saving label hears only the switches between shown and hidden, not every update.
  if (saving != savingShown_) {
    savingShown_ = saving;
    if (saving) {
      savingLabel_.shown();
    } else {
      savingLabel_.hidden();
    }
  }

  const auto card = ui::attentionCard(state);
  // When there is no card the property becomes an empty QVariant instead of a map.
  if (assign(attention_, card ? QVariant(attentionMap(*card)) : QVariant()))
    Q_EMIT attentionChanged();

  const auto undoButton = ui::undoButton(state);
  QVariant undoValue;
  if (undoButton) {
    undoValue = QVariantMap{{"title", text(undoButton->title)},
                            {"symbol", text(undoButton->symbol)},
                            {"help", text(undoButton->help)},
                            {"identifier", text(undoButton->accessibilityIdentifier)},
                            {"enabled", undoButton->enabled}};
  }
  if (assign(undo_, undoValue)) Q_EMIT undoChanged();

  QVariantList items;
  // The menu depends only on whether automation is enabled.
  for (const auto& item : ui::dashboardMenu(state.automationEnabled)) {
    QVariantMap entry{{"isSeparator", item.isSeparator},
                      {"title", text(item.title)},
                      {"symbol", text(item.symbol)},
                      {"shortcut", text(item.shortcut)},
                      {"enabled", item.enabled},
                      {"command", static_cast<int>(item.command)},
                      {"identifier", text(item.accessibilityIdentifier)}};
    // checked is left out for items with no checked state, so the view can tell an unchecked item
    // from one that has no check at all.
    if (item.checked) entry.insert("checked", *item.checked);
    items.push_back(entry);
  }
  if (assign(menuItems_, items)) Q_EMIT menuItemsChanged();

  QVariant confirmationValue;
  // The confirmation card comes from the controller, not the model state, and becomes an empty
  // QVariant when there is none.
  if (const auto confirmationCard = controller_.confirmationCard()) {
    confirmationValue =
        QVariantMap{{"symbol", text(confirmationCard->symbol)},
                    {"tint", tintName(confirmationCard->tint)},
                    {"title", text(confirmationCard->title)},
                    {"message", text(confirmationCard->message)},
                    {"primaryTitle", text(confirmationCard->primaryTitle)},
                    {"primaryIsDestructive", confirmationCard->primaryIsDestructive},
                    {"hasNameField", confirmationCard->hasNameField},
                    {"namePlaceholder", text(confirmationCard->namePlaceholder)}};
  }
  // The result is ignored because the signal below is always emitted.
  assign(confirmation_, confirmationValue);
  // The rename text and its message change with every key; their bindings are cheap.
  Q_EMIT confirmationChanged();
  // These properties are read straight from the model or controller and have no stored copy to
  // compare, so their signals fire on every update.
  Q_EMIT busyChanged();
  Q_EMIT savingChanged();
  Q_EMIT formChanged();

  updateCards();
}

void PanelBridge::updateCards() {
  const auto& profiles = model_.state().profiles;
  // Cards of layouts that are gone forget their state.
  std::erase_if(disclosures_, [&](const auto& entry) {
    return std::none_of(profiles.begin(), profiles.end(), [&](const StowmereProfile& profile) {
      return profile.name == entry.first;
    });
  });
  std::vector<CardListModel::Card> cards;
  cards.reserve(profiles.size());
  // Cards are keyed by layout name, so an unchanged sequence of names keeps the delegates and
  // updates only the maps that differ.
  for (const auto& profile : profiles) cards.push_back({text(profile.name), cardOf(profile)});
  profiles_.setCards(std::move(cards));
}

QVariantMap PanelBridge::cardOf(const StowmereProfile& profile) const {
  const auto found = disclosures_.find(profile.name);
  // A layout that was never disclosed uses a default card, and nothing is inserted into the map.
  const auto disclosure = found == disclosures_.end() ? ui::LayoutDisclosureCard{} : found->second;
  const auto header = ui::layoutCardHeader(model_, profile, disclosure.isExpanded());

  QVariantList badges;
  // An empty accessibility label falls back to the badge title.
  for (const auto& badge : header.badges) {
    badges.push_back(QVariantMap{
        {"title", text(badge.title)},
        {"symbol", text(badge.symbol.symbol)},
        {"tint", tintName(badge.symbol.tint)},
        {"accessibilityLabel",
         text(badge.accessibilityLabel.empty() ? badge.title : badge.accessibilityLabel)},
        {"identifier", text(badge.accessibilityIdentifier)}});
  }
  QVariantList options;
  // Each option carries its numeric value, which choose casts back to LayoutOption, and a string
  // key from optionKey.
  for (const auto& option : header.options) {
    options.push_back(QVariantMap{{"isDivider", option.isDivider},
                                  {"title", text(option.title)},
                                  {"symbol", text(option.symbol)},
                                  {"option", static_cast<int>(option.option)},
                                  {"key", optionKey(option.option)},
                                  {"isDestructive", option.isDestructive}});
  }

  // The details are drawn only once loaded; until then the card carries none.
  QVariantList details;
  if (disclosure.detailsLoaded()) {
    // The naming function asks the model for each display's name, given its UUID, saved name and
    // number.
    const texts::DisplayNaming naming =
        [this](const std::string& uuid, const std::optional<std::string>& savedName,
               std::int64_t number) { return model_.displayName(uuid, savedName, number); };
    for (const auto& display : texts::layoutDetails(profile, naming)) {
      QVariantList spaces;
      for (const auto& space : display.spaces) {
        // Each space is drawn from its placements at the display's aspect ratio.
        const auto drawing = ui::previewDrawing(
            {space.placements, display.aspectRatio, space.applicationsText, 104});
        spaces.push_back(QVariantMap{{"ordinal", static_cast<qint64>(space.ordinal)},
                                     {"title", text(localized("Desktop {}", space.ordinal))},
                                     {"applicationsText", text(space.applicationsText)},
                                     {"isEmpty", space.isEmpty},
                                     {"preview", previewMap(drawing)}});
      }
      // desktopCount is the text for the number of spaces listed for this display.
      details.push_back(QVariantMap{
          {"uuid", text(display.uuid)},
          {"title", text(display.title)},
          {"desktopCount",
           text(texts::desktopCountText(static_cast<std::int64_t>(display.spaces.size())))},
          {"spaces", spaces}});
    }
  }

  return {{"name", text(header.name)},
          {"tileSymbol", text(header.tileSymbol)},
          {"displayLine", text(header.displayLine)},
          {"summaryLine", text(header.summaryLine)},
          {"isCurrentlyApplied", header.isCurrentlyApplied},
          {"badges", badges},
          {"disclosureHelp", text(header.disclosureHelp)},
          {"disclosureValue", text(header.disclosureValue)},
          {"disclosureHint", text(header.disclosureHint)},
          {"actionsEnabled", header.actionsEnabled},
          {"optionsAccessibilityLabel", text(header.optionsAccessibilityLabel)},
          {"options", options},
          {"isExpanded", disclosure.isExpanded()},
          {"detailsLoaded", disclosure.detailsLoaded()},
          {"details", details}};
}

// The name is converted to std::string and the first layout with that name wins; an unknown name
// gives null, which makes the actions below do nothing.
const StowmereProfile* PanelBridge::profileNamed(const QString& name) const {
  const auto wanted = name.toStdString();
  const auto& profiles = model_.state().profiles;
  const auto found = std::find_if(profiles.begin(), profiles.end(),
                                  [&](const StowmereProfile& p) { return p.name == wanted; });
  return found == profiles.end() ? nullptr : &*found;
}

ui::LayoutDisclosureCard& PanelBridge::disclosureOf(const std::string& name) {
  // try_emplace creates a default disclosure on first use and returns the existing one after that.
  return disclosures_.try_emplace(name).first->second;
}

// Gives QML the settings command's number so it can pass it to performMenuCommand.
int PanelBridge::openSettingsCommand() const {
  return static_cast<int>(ui::PanelCommand::openSettings);
}

bool PanelBridge::isBusy() const { return model_.state().isBusy; }

// The label text is derived from the model's busy label each time it is read.
QString PanelBridge::savingLabel() const {
  return text(ui::SavingLayoutLabel::text(model_.state().busyLabel));
}

bool PanelBridge::savingShowsIndicator() const {
  // Whether the indicator shows depends on the saving label's delay and on reduce motion.
  return savingLabel_.showsIndicator(reduceMotion_);
}

QString PanelBridge::profileName() const { return text(model_.state().profileName); }

bool PanelBridge::canSaveNewLayout() const { return controller_.canSaveNewLayout(); }

QString PanelBridge::renameText() const { return text(controller_.renameText()); }

QString PanelBridge::renameValidationMessage() const {
  // When there is no validation message, an empty string is returned.
  return text(controller_.renameValidationMessage().value_or(""));
}

bool PanelBridge::canConfirm() const { return controller_.canConfirm(); }

void PanelBridge::setReduceMotion(bool on) {
  // Only a real change notifies; savingChanged also fires because the saving indicator depends on
  // reduce motion.
  if (!assign(reduceMotion_, on)) return;
  Q_EMIT reduceMotionChanged();
  Q_EMIT savingChanged();
}

void PanelBridge::panelAppeared() { controller_.panelAppeared(); }

void PanelBridge::reportSectionHeight(const QString& section, double height) {
  // An unknown section name merges nothing, but the wanted height is still recomputed.
  if (const auto key = sectionNamed(section))
    heights_ = ui::mergedSectionHeights(heights_, {{*key, height}});
  // An unchanged height emits nothing here.
  if (!assign(wantedHeight_, ui::wantedPanelHeight(heights_, configuration_.maximumHeight))) return;
  Q_EMIT wantedHeightChanged();
  Q_EMIT contentHeightChanged(configuration_.generation, wantedHeight_);
}

void PanelBridge::perform(int dashboardCommand) {
  // The integer from QML is cast directly to DashboardCommand.
  controller_.perform(static_cast<ui::DashboardCommand>(dashboardCommand));
}

void PanelBridge::dismissNotice() { controller_.perform(ui::DashboardCommand::dismissNotice); }

void PanelBridge::performMenuCommand(int panelCommand) {
  controller_.perform(static_cast<ui::PanelCommand>(panelCommand));
}

void PanelBridge::undoLastLayout() { controller_.undoLastLayout(); }

void PanelBridge::apply(const QString& name) {
  if (const auto* profile = profileNamed(name)) controller_.apply(*profile);
}

void PanelBridge::choose(const QString& name, int layoutOption) {
  if (const auto* profile = profileNamed(name))
    controller_.choose(*profile, static_cast<ui::LayoutOption>(layoutOption));
}

void PanelBridge::toggleDetails(const QString& name) {
  // A name with no matching layout is ignored, so no disclosure entry is created for it.
  if (!profileNamed(name)) return;
  disclosureOf(name.toStdString()).toggle();
  // Only the cards are rebuilt, because disclosure state affects nothing else that update derives.
  updateCards();
}

void PanelBridge::cardLeftScreen(const QString& name) {
  // Leaving the screen matters only for cards that already have disclosure state; other names are
  // ignored.
  const auto found = disclosures_.find(name.toStdString());
  if (found == disclosures_.end()) return;
  found->second.leftScreen();
  updateCards();
}

void PanelBridge::setRenameText(const QString& value) {
  // The controller keeps the rename text, and it is read back through renameText.
  controller_.setRenameText(value.toStdString());
}

void PanelBridge::confirm() { controller_.confirm(); }

void PanelBridge::confirmWithReturn() { controller_.confirmWithReturn(); }

void PanelBridge::cancelAction() { controller_.cancelAction(); }

void PanelBridge::startNewLayout() { controller_.startNewLayout(); }

void PanelBridge::setNewLayoutName(const QString& name) {
  controller_.setNewLayoutName(name.toStdString());
}

void PanelBridge::saveNewLayout() { controller_.saveNewLayout(); }

void PanelBridge::cancelNewLayout() { controller_.cancelNewLayout(); }

}  // namespace stowmere::qt
