// The setup screens, the settings window and the diagnostics prompt in Qt Quick over the real
// model on a simulated desktop, with its preferences in a real file. The QML test cases
// (tst_setup_*.qml) drive the views by their identifiers and read the preferences file back.

#include <memory>

#include <QQmlEngine>
#include <QVariantList>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include "app/application_session.h"
#include "app/preferences.h"
#include "support/temporary_folder.h"
#include "ui/qml/panel_world.h"
#include "ui/qml/test_singleton.h"
#include "ui/qt/panel_bridge.h"
#include "ui/qt/main_loop_driver.h"
#include "ui/qt/setup_bridge.h"
#include "update_test_settings.h"
#include "updates/app_update_controller.h"
#include "updates/testing/fake_software_updates.h"

Q_IMPORT_QML_PLUGIN(StowmerePlugin)

namespace stowmere::testing {
namespace {

// The settings window's platform side: it counts what the controller asks of it.
class RecordingSettingsWindow final : public ui::SettingsWindowPresenting {
 public:
  void open() override { ++opens; }
  void selectionChanged() override {}
  void bringToFront() override { ++broughtToFront; }
  int opens = 0;
  int broughtToFront = 0;
};

class RecordingPromptWindow final : public ui::DiagnosticsPromptPresenting {
 public:
  void open() override { isOpen = true; }
  void close() override { isOpen = false; }
  bool isOpen = false;
};

// A new user's first launch: the demo desktop, no preferences file, the login item's autostart
// folder inside the test's folder. The model's main loop runs inside Qt's.
class SetupWorld : public QObject {
  Q_OBJECT
  Q_PROPERTY(int settingsOpens READ settingsOpens NOTIFY changed)
  Q_PROPERTY(bool promptOpen READ promptOpen NOTIFY changed)
  Q_PROPERTY(QVariantList answers READ answers NOTIFY changed)
  // What the update framework was told, once `offerUpdates` gave the window a configured build.
  Q_PROPERTY(int updateChecks READ updateChecks NOTIFY changed)
  Q_PROPERTY(bool updaterChecksAutomatically READ updaterChecksAutomatically NOTIFY changed)

 public:
  SetupWorld() {
    const auto home = folder_.path().string();
    session_ = std::make_unique<ApplicationSession>(
        demoDesktopSession(folder_.path()), ServiceReplacements{}, [home](std::string_view name) -> std::optional<std::string> {
          if (name == "HOME") return home;
          if (name == "XDG_CONFIG_HOME") return home + "/xdg-config";
          return processEnvironment()(name);
        });
    driver_ = std::make_unique<qt::MainLoopDriver>(
        session_->loop(), [](const std::exception_ptr& error) { std::rethrow_exception(error); });
    panel_ = std::make_unique<qt::PanelBridge>(model(), session_->loop());
    setup_ = std::make_unique<qt::SetupBridge>(model(), session_->loop(),
                                               qt::SetupWindows{settingsWindow_, promptWindow_},
                                               qt::SetupBuild{"", "https://stowmere.app", true});
    model().setChangeHandler([this] {
      panel_->modelChanged();
      setup_->modelChanged();
    });
    model().dismissNotice();
  }
  ~SetupWorld() override {
    model().setChangeHandler({});
    if (setup_) setup_->setUpdateSettings(nullptr);
  }

  AppModel& model() { return session_->model(); }
  qt::PanelBridge& panel() { return *panel_; }
  qt::SetupBridge& setup() { return *setup_; }

  int settingsOpens() const { return settingsWindow_.opens; }
  bool promptOpen() const { return promptWindow_.isOpen; }
  QVariantList answers() const { return answers_; }

  // The preferences file as it is on disk; empty while there is none.
  Q_INVOKABLE QString preferencesFile() const {
    const auto path = folder_.path() / "config" / std::string(JsonFilePreferences::kFileName);
    if (!std::filesystem::exists(path)) return {};
    return QString::fromStdString(readFile(path));
  }
  // Whether the login item's autostart entry exists.
  Q_INVOKABLE bool hasAutostartEntry() const {
    const auto folder = folder_.path() / "xdg-config" / "autostart";
    return std::filesystem::exists(folder) && !std::filesystem::is_empty(folder);
  }
  Q_INVOKABLE void showSettings(const QString& section) {
    if (const auto named = ui::settingsSectionNamed(section.toStdString())) {
      setup_->showSettings(*named);
      Q_EMIT changed();
    }
  }
  // Asks the question as the app does once the moment has come; the answers are recorded.
  Q_INVOKABLE void askForDiagnostics() {
    setup_->diagnosticsPrompt().show([this](bool share) {
      answers_.push_back(share);
      Q_EMIT changed();
    });
    Q_EMIT changed();
  }
  Q_INVOKABLE void closePrompt() {
    setup_->diagnosticsPrompt().close();
    Q_EMIT changed();
  }
  // From now on the settings show a build that updates itself, through a fake framework.
  Q_INVOKABLE void offerUpdates() {
    updates_ = std::make_unique<AppUpdateController>(testing::updatableBuild(), updatePreferences_,
                                                     session_->loop(), &framework_);
    updates_->setChangeHandler([this] {
      setup_->updatesChanged();
      Q_EMIT changed();
    });
    updates_->start([this] { return model().state().isBusy; });
    updateSettings_ = std::make_unique<ui::AppUpdateSettings>(*updates_);
    setup_->setUpdateSettings(updateSettings_.get());
    Q_EMIT changed();
  }
  // The framework can't check for a moment (a check already runs), or can again.
  Q_INVOKABLE void setUpdaterCanCheck(bool can) { framework_.updater()->setCanCheck(can); }
  int updateChecks() const { return framework_.updater() ? framework_.updater()->checks : 0; }
  bool updaterChecksAutomatically() const {
    return framework_.updater() && framework_.updater()->automaticallyChecks;
  }

 Q_SIGNALS:
  void changed();

 private:
  TemporaryFolder folder_;
  RecordingSettingsWindow settingsWindow_;
  RecordingPromptWindow promptWindow_;
  std::unique_ptr<ApplicationSession> session_;
  std::unique_ptr<qt::MainLoopDriver> driver_;
  std::unique_ptr<qt::PanelBridge> panel_;
  std::unique_ptr<qt::SetupBridge> setup_;
  QVariantList answers_;
  InMemoryPreferences updatePreferences_;
  FakeSoftwareUpdates framework_;
  std::unique_ptr<AppUpdateController> updates_;
  std::unique_ptr<ui::AppUpdateSettings> updateSettings_;
};

// Each test file gets a new world; its cases find it and its bridges as the singletons `World`,
// `Panel` and `Setup` of `StowmereTest`.
class Setup : public QObject {
  Q_OBJECT

 public:
  Setup() {
    registerTestSingleton<SetupWorld>("World", [this] { return world_.get(); });
    registerTestSingleton<qt::PanelBridge>("Panel", [this] { return &world_->panel(); });
    registerTestSingleton<qt::SetupBridge>("Setup", [this] { return &world_->setup(); });
  }

 public Q_SLOTS:
  void qmlEngineAvailable(QQmlEngine* engine) {
    // The static module's files are under qrc:/Stowmere/.
    engine->addImportPath(QStringLiteral("qrc:/"));
    world_ = std::make_unique<SetupWorld>();
  }
  void cleanupTestCase() { world_.reset(); }

 private:
  std::unique_ptr<SetupWorld> world_;
};

}  // namespace
}  // namespace stowmere::testing

QUICK_TEST_MAIN_WITH_SETUP(setup_quick_test, stowmere::testing::Setup)

#include "setup_quick_test.moc"
