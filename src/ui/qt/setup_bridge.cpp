/*
 * Turns the values of the onboarding, settings and diagnostics-prompt logic into QVariant maps and
 * lists for QML, and routes the views' commands back to the model, the settings window controller
 * and the prompt controller. update() rebuilds every cached map from the model's state and emits a
 * group's signal only when a value differs. modelChanged(), a newly set update controller and the
 * Updates section's actions all end there. SelectionTracking sits between the settings controller
 * and the platform window so that selection changes reach the views. The constructor hands members
 * to each other, which works because they are declared in the order they are needed.
 */
#include "ui/qt/setup_bridge.h"

#include "ui/panel/dashboard.h"
#include "ui/panel/onboarding_screens.h"
#include "ui/panel_style.h"
#include "ui/qt/tint_names.h"

namespace stowmere::qt {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// An empty optional becomes an invalid QVariant, so the view gets no value rather than an empty
// string.
QVariant optionalText(const std::optional<std::string>& value) {
  return value ? QVariant(text(*value)) : QVariant();
}

QString stepName(StowmereOnboardingStep step) {
  switch (step) {
    case StowmereOnboardingStep::welcome: return "welcome";
    case StowmereOnboardingStep::access: return "access";
    case StowmereOnboardingStep::preferences: return "preferences";
    case StowmereOnboardingStep::complete: return "complete";
  }
  // Reached only with a value outside the four enumerators, and such a step reads as complete.
  return "complete";
}

// One switch as the views draw it; its option travels as a number, the form setOption takes back.
QVariantMap switchRow(const ui::SettingsSwitchRow& row) {
  return {{"title", text(row.title)},
          {"explanation", text(row.explanation)},
          {"isOn", row.isOn},
          {"option", static_cast<int>(row.option)}};
}

// Each requirement keeps its met flag beside its state icon and accessibility label, the action's
// command is a number for run(), and checkAgain is null when the screen has none.
QVariantMap accessMap(const ui::AccessScreen& screen) {
  QVariantList requirements;
  for (const auto& requirement : screen.requirements) {
    requirements.push_back(QVariantMap{{"symbol", text(requirement.symbol)},
                                       {"title", text(requirement.title)},
                                       {"stateLine", text(requirement.stateLine)},
                                       {"met", requirement.met},
                                       {"stateSymbol", text(requirement.stateIcon.symbol)},
                                       {"stateTint", tintName(requirement.stateIcon.tint)},
                                       {"stateLabel", text(requirement.stateAccessibilityLabel)}});
  }
  return {{"title", text(screen.title)},
          {"message", text(screen.message)},
          {"requirements", requirements},
          {"action", QVariantMap{{"guidance", text(screen.action.guidance)},
                                 {"button", text(screen.action.button)},
                                 {"isLarge", screen.action.isLarge},
                                 {"command", static_cast<int>(screen.action.command)}}},
          {"checkAgain", optionalText(screen.checkAgain)}};
}

// The rows have switchRow's shape plus a symbol, and approveLoginItem is null when the screen has
// none.
QVariantMap preferencesMap(const ui::PreferencesScreen& screen) {
  QVariantList rows;
  for (const auto& row : screen.rows) {
    rows.push_back(QVariantMap{{"symbol", text(row.symbol)},
                               {"title", text(row.title)},
                               {"explanation", text(row.explanation)},
                               {"isOn", row.isOn},
                               {"option", static_cast<int>(row.option)}});
  }
  return {{"title", text(screen.title)},
          {"message", text(screen.message)},
          {"rows", rows},
          {"approveLoginItem", optionalText(screen.approveLoginItem)},
          {"finish", text(screen.finish)}};
}

// One map per group, each holding its rows in switchRow's shape.
QVariantList groupsList(const std::vector<ui::SettingsGroup>& groups) {
  QVariantList list;
  for (const auto& group : groups) {
    QVariantList rows;
    for (const auto& row : group.rows) rows.push_back(switchRow(row));
    list.push_back(QVariantMap{{"title", text(group.title)},
                               {"rows", rows},
                               {"loginItemApproval", optionalText(group.loginItemApproval)}});
  }
  return list;
}

QVariantMap updatesMap(const ui::UpdatesSettings& settings) {
  QVariant preferences;
  // Without preferences, the map's preferences entry stays a null QVariant.
  if (settings.preferences) {
    const auto& shown = *settings.preferences;
    preferences = QVariantMap{{"title", text(shown.checkAutomaticallyTitle)},
                              {"explanation", text(shown.checkAutomaticallyExplanation)},
                              {"isOn", shown.automaticallyChecks},
                              {"checkButton", text(shown.checkButton)},
                              {"checkEnabled", shown.checkEnabled},
                              {"unavailableMessage", optionalText(shown.unavailableMessage)}};
  }
  return {{"installedVersion", text(settings.installedVersion)},
          {"preferences", preferences},
          {"unavailableLabel", optionalText(settings.unavailableLabel)}};
}

QVariantMap privacyMap(const ui::PrivacySettings& settings) {
  QVariantList links;
  for (const auto& link : settings.links) {
    links.push_back(QVariantMap{
        {"symbol", text(link.symbol)}, {"title", text(link.title)}, {"url", text(link.url)}});
  }
  return {
      {"dataTitle", text(settings.dataTitle)},
      {"dataMessage", text(settings.dataMessage)},
      {"shareDiagnostics",
       settings.shareDiagnostics ? QVariant(switchRow(*settings.shareDiagnostics)) : QVariant()},
      {"diagnosticsUnavailable", optionalText(settings.diagnosticsUnavailable)},
      {"links", links}};
}

// The notice as the dashboard's notice card (AttentionCard.qml) reads it.
QVariant noticeCard(const std::optional<UserNotice>& notice) {
  if (!notice) return {};
  const auto icon = ui::noticeSymbol(notice->kind);
  // A notice card always has the notice kind, tinted style, no title, no buttons, no progress and
  // a dismiss button; only its tint, symbol and message come from the notice.
  return QVariantMap{{"kind", static_cast<int>(ui::AttentionCard::Kind::notice)},
                     {"style", static_cast<int>(ui::AttentionCard::Style::tinted)},
                     {"tint", tintName(icon.tint)},
                     {"symbol", text(icon.symbol)},
                     {"title", QString()},
                     {"message", text(notice->message)},
                     {"buttons", QVariantList()},
                     {"showsProgress", false},
                     {"dismissible", true}};
}

}  // namespace

void SetupBridge::SelectionTracking::open() {
  // The views are told the section may have changed before the call reaches the platform window;
  // bringToFront is relayed without a signal.
  Q_EMIT bridge_.selectedSectionChanged();
  window_.open();
}

void SetupBridge::SelectionTracking::selectionChanged() {
  Q_EMIT bridge_.selectedSectionChanged();
  window_.selectionChanged();
}

// Members are built in declaration order: settings_ needs model_ and tracking_, and observation_
// needs prompt_, all of which are declared before them.
SetupBridge::SetupBridge(AppModel& model, Scheduler& mainLoop, SetupWindows windows,
                         SetupBuild build, QObject* parent)
    : QObject(parent),
      model_(model),
      appModel_(model),
      build_(std::move(build)),
      tracking_(*this, windows.settings),
      settings_(model_, tracking_),
      prompt_(windows.prompt),
      observation_(
          mainLoop,
          [this]() -> std::optional<ui::DiagnosticsPromptState> {
            // The observation reads whether a choice exists and whether to ask; the second lambda
            // stores the answer given through the prompt.
            return ui::DiagnosticsPromptState{appModel_.hasDiagnosticsChoice(),
                                              appModel_.shouldAskForDiagnostics()};
          },
          prompt_, [this](bool share) { appModel_.setDiagnosticsSharingEnabled(share); }) {
  // Fills every cached value so the properties read correctly before the first model change.
  update();
}

SetupBridge::~SetupBridge() = default;

void SetupBridge::modelChanged() {
  update();
  // After the views' values are refreshed, the diagnostics observation is given the new state.
  observation_.modelChanged();
}

void SetupBridge::startDiagnosticsObservation() { observation_.start(); }

// Null is accepted: update() then builds the Updates section with no update state, and the switch
// and button reach no controller.
void SetupBridge::setUpdateSettings(ui::UpdateSettingsControlling* updates) {
  updateSettings_ = updates;
  update();
}

void SetupBridge::setAutomaticallyChecks(bool on) {
  // Re-reading afterwards lets the Updates section show whatever state the controller now reports.
  if (updateSettings_ != nullptr) updateSettings_->setAutomaticallyChecks(on);
  update();
}

void SetupBridge::checkForUpdates() {
  if (updateSettings_ != nullptr) updateSettings_->checkForUpdates();
  update();
}

void SetupBridge::showSettings(ui::SettingsSection section) { settings_.show(section); }

void SetupBridge::update() {
  const auto& state = model_.state();
  // Signalled only on a real change: the views rebuild their rows when told.
  const auto changed = [](auto& target, auto value) {
    if (target == value) return false;
    target = std::move(value);
    return true;
  };
  // Each comparison is its own statement or leads its ||, so every cache is refreshed even when an
  // earlier one already changed; a step change together with a preferences change updates both
  // caches and emits onboardingChanged once.
  const bool stepChanged = changed(step_, state.onboardingStep);
  const bool accessChanged = changed(access_, accessMap(ui::accessScreen(state)));
  if (changed(preferences_, preferencesMap(ui::preferencesScreen(state))) || accessChanged ||
      stepChanged) {
    Q_EMIT onboardingChanged();
  }

  if (changed(notice_, noticeCard(state.notice))) Q_EMIT noticeChanged();

  const bool groupsChanged = changed(generalGroups_, groupsList(ui::generalSettings(state)));
  // With no update controller, the Updates section is built without an update state.
  const auto updateState =
      updateSettings_ != nullptr ? updateSettings_->updateState() : std::nullopt;
  const bool updatesChanged =
      changed(updates_, updatesMap(ui::updatesSettings(state, build_.shortVersion, updateState)));
  // privacy leads the || for the same reason: placed after updatesChanged, it would be skipped
  // whenever that was already true.
  if (changed(privacy_, privacyMap(ui::privacySettings(state, build_.diagnosticsAvailable,
                                                       build_.website))) ||
      updatesChanged || groupsChanged) {
    Q_EMIT settingsChanged();
  }
}

QString SetupBridge::step() const { return stepName(step_); }

QVariant SetupBridge::stepHeader() const {
  const auto header = ui::onboardingStepHeader(step_);
  // Null when the logic gives no header for this step.
  if (!header) return {};
  QVariantList filled;
  // The header's bars become a list of bools, one per bar.
  for (const bool bar : header->filled) filled.push_back(bar);
  return QVariantMap{{"filled", filled},
                     {"label", text(header->label)},
                     {"accessibilityLabel", text(header->accessibilityLabel)}};
}

QVariantMap SetupBridge::welcome() const {
  // Built fresh on each read from nothing in the model, which is why the property is constant.
  const auto screen = ui::welcomeScreen();
  return {{"title", text(screen.title)},
          {"message", text(screen.message)},
          {"button", text(screen.button)},
          {"footnote", text(screen.footnote)},
          {"command", static_cast<int>(ui::OnboardingCommand::advance)}};
}

QVariantMap SetupBridge::commands() const {
  using Command = ui::OnboardingCommand;
  // The names the views use for the numbers run() takes.
  return {{"advance", static_cast<int>(Command::advance)},
          {"checkAgain", static_cast<int>(Command::checkAgain)},
          {"openLoginItemSettings", static_cast<int>(Command::openLoginItemSettings)}};
}

QVariantList SetupBridge::sections() const {
  QVariantList list;
  for (const auto& section : ui::settingsSections()) {
    // name is the section's raw value, the same string selectedSection reports and selectSection
    // looks up.
    list.push_back(QVariantMap{{"name", text(std::string(ui::rawValue(section.section)))},
                               {"symbol", text(section.symbol)},
                               {"title", text(section.title)},
                               {"subtitle", text(section.subtitle)},
                               {"identifier", text(section.accessibilityIdentifier)}});
  }
  return list;
}

QString SetupBridge::selectedSection() const {
  return text(std::string(ui::rawValue(settings_.selection())));
}

QString SetupBridge::versionLine() const { return text(ui::versionLine(build_.shortVersion)); }

QVariantMap SetupBridge::prompt() const {
  const auto texts = ui::diagnosticsPromptTexts();
  // The privacy link, as settings form it.
  const auto privacy = ui::privacySettings(model_.state(), false, build_.website);
  QString privacyUrl;
  // Takes the URL of the link whose title matches the prompt's privacy-policy text; with no match
  // it stays empty, and with several the last one wins.
  for (const auto& link : privacy.links) {
    if (link.title == texts.privacyPolicy) privacyUrl = text(link.url);
  }
  return {{"windowTitle", text(texts.windowTitle)},
          {"title", text(texts.title)},
          {"explanation", text(texts.explanation)},
          {"optional", text(texts.optional)},
          {"privacyPolicy", text(texts.privacyPolicy)},
          {"privacyPolicyUrl", privacyUrl},
          {"notNow", text(texts.notNow)},
          {"share", text(texts.share)}};
}

void SetupBridge::run(int onboardingCommand) {
  // The number comes from commands or a screen's action map and is cast back to the command.
  ui::runOnboardingCommand(model_, static_cast<ui::OnboardingCommand>(onboardingCommand));
}

void SetupBridge::setOption(int setupOption, bool on) {
  ui::setSetupOption(model_, static_cast<ui::SetupOption>(setupOption), on);
}

void SetupBridge::dismissNotice() { model_.dismissNotice(); }

void SetupBridge::selectSection(const QString& section) {
  // A name that matches no section is ignored.
  if (const auto named = ui::settingsSectionNamed(section.toStdString())) settings_.select(*named);
}

void SetupBridge::choose(bool share) { prompt_.choose(share); }

void SetupBridge::promptKeyPressed(bool escape) {
  // true stands for Escape and false for Return.
  prompt_.keyPressed(escape ? ui::DiagnosticsPromptController::Key::escape
                            : ui::DiagnosticsPromptController::Key::returnKey);
}

}  // namespace stowmere::qt
