// `stowmere-app`: the panel app (Stowmere.app's executable on a Mac). It is the agent of `stowmere
// run` — the same application, the same socket, lock, automatic apply and printed lines — with the
// tray icon, the panel and the restore overlay on top. The agent's sd-event loop runs inside Qt's.

#include <CLI/CLI.hpp>
#include <csignal>
#include <exception>
#include <iostream>
#include <optional>

#include <QApplication>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

#include "agent/agent_host.h"
#include "agent/agent_seat.h"
#include "agent/agent_shutdown.h"
#include "agent/status_document.h"
#include "app/application_session.h"
#include "app/command_line_options.h"
#include "app/composition.h"
#include "app/launch_at_login.h"
#include "model/errors.h"
#include "platform/logging.h"
#include "ui/panel/menu_bar_controller.h"
#include "ui/panel/panel_model.h"
#include "ui/panel/restore_transition_controller.h"
#include "ui/qt/main_loop_driver.h"
#include "ui/qt/overlay_windows.h"
#include "ui/qt/panel_bridge.h"
#include "ui/qt/qml_self_test.h"
#include "ui/qt/setup_bridge.h"
#include "ui/qt/setup_windows.h"
#include "ui/qt/tray_status_item.h"
#ifdef STOWMERE_QT_X11
#include "ui/qt/x11/x11_overlay_desktop.h"
#endif

Q_IMPORT_QML_PLUGIN(StowmerePlugin)

namespace stowmere::qt {
namespace {

struct AppOptions : LocationOptions {
  bool selfTest = false;
};

// Usage errors exit with 2, as the command-line tool's do; nothing else is parsed.
std::optional<int> parseOptions(const QStringList& arguments, AppOptions& options) {
  CLI::App parser{"Stowmere's panel: the agent with a tray icon, its panel and the overlay.",
                  "stowmere-app"};
  addLocationOptions(parser, options);
  parser.add_flag("--self-test", options.selfTest)->group("");  // hidden
  parser.set_version_flag("--version", "stowmere-app " STOWMERE_VERSION, "print the version and exit");
  std::vector<std::string> reversed;                            // CLI11 reads them backwards
  for (auto it = arguments.rbegin(); it != std::prev(arguments.rend()); ++it) {
    reversed.push_back(it->toStdString());
  }
  try {
    parser.parse(std::move(reversed));
  } catch (const CLI::Success& answered) {  // --help or --version
    return parser.exit(answered, std::cout, std::cerr);
  } catch (const CLI::ParseError& error) {
    std::cerr << "stowmere-app: " << error.what() << "\nRun “stowmere-app --help” for usage.\n";
    return 2;
  }
  return std::nullopt;
}

// Prints each new progress label on standard error, as `stowmere run` does (the agent host
// prints the notices).
class PrintedProgress {
 public:
  explicit PrintedProgress(AppModel& model) : model_(model) {}

  void modelChanged() {
    const auto& state = model_.state();
    if (state.busyLabel && state.busyLabel != lastLabel_) std::cerr << *state.busyLabel << '\n';
    lastLabel_ = state.busyLabel;
  }

 private:
  AppModel& model_;
  std::optional<std::string> lastLabel_;
};

int runApp(const AppOptions& options) {
  ApplicationSession session(processEnvironment());
  std::optional<agent::AgentSeat> seat;
  try {
    const auto desktop = agent::desktopIdentity(
        chooseWindowSystem(options.windowSystem, session.environment(), windowSystemBackends()),
        session.environment());
    seat.emplace(agent::claimAgentSeat(
        session.environment(), profilesFolder(options.dataDir, session.environment()), desktop));
  } catch (const Failure& failure) {
    std::cerr << failure.errorDescription() << '\n';
    return 1;
  }

  QQmlEngine engine;
  engine.addImportPath("qrc:/");
#ifdef STOWMERE_QT_X11
  const auto overlayDesktop = X11OverlayDesktop::forApplication();
#else
  const std::unique_ptr<OverlayDesktopIntegrating> overlayDesktop;
#endif
  // Less motion and less transparency as the desktop's settings ask, where a portal tells them.
  const auto displayOptions = connectDisplayOptions(session.loop());
  OverlayWindows overlay(engine, QUrl("qrc:/Stowmere/RestoreOverlay.qml"), overlayDesktop.get(),
                         displayOptions.get());
  ui::RestoreTransitionController transition(overlay, session.loop());
  overlay.setController(transition);

  // Notifications go to the desktop's notification server where the session has one, and are
  // printed either way.
  const auto desktopNotifications = connectDesktopNotifications(session.loop());
  agent::AgentOutput output(std::cout, false);
  output.alsoDeliverTo(desktopNotifications.get());
  ServiceReplacements replacements;
  replacements.notifications = &output.notifications();
  replacements.transition = &transition;
  // Open at Login starts this app, by its own path (or by its name where the path can't be put
  // in an autostart entry).
  const auto loginCommand =
      execArgument(QCoreApplication::applicationFilePath().toStdString()).value_or("stowmere-app");
  auto configuration = configurationFor(options);
  configuration.runsAsAgent = true;
  configuration.agentCommand = loginCommand;
  session.start(std::move(configuration), replacements);
  auto& model = session.model();
  // Like `stowmere run`, the app acts on windows: without a layout folder or a window system it
  // has nothing to do, and says why.
  if (!model.hasProfileStore() || !model.hasWindowSystem()) {
    std::cerr << model.state().runtimeMessage << '\n';
    return 1;
  }
  // Start-up notices describe the start, not anything the user did.
  model.dismissNotice();

  int status = 0;
  std::exception_ptr failure;
  {
    agent::AgentHost host(std::move(seat->socket), model, session.loop(),
                          session.windowSystemChoice(), session.environment(), output);
    agent::AgentShutdown shutdown(
        session.loop(), model, [&host] { host.stop(); }, [] { QCoreApplication::quit(); });

    PanelBridge bridge(model, session.loop());
    ui::AppModelPanel panelModel(model);
    auto& telemetry = session.application().telemetry();
    ui::WindowPlaceMemory settingsPlace(session.application().preferences(),
                                        std::string(ui::kSettingsWindowPlaceKey));
    SettingsWindow settingsWindow(engine, QUrl("qrc:/Stowmere/SettingsWindow.qml"), settingsPlace);
    DiagnosticsPromptWindow promptWindow(engine, QUrl("qrc:/Stowmere/DiagnosticsPrompt.qml"));
    SetupBridge setup(model, session.loop(), {settingsWindow, promptWindow},
                      {STOWMERE_VERSION, "https://stowmere.app", telemetry.isConfigured()});
    settingsWindow.setProperties({{"setup", QVariant::fromValue<QObject*>(&setup)}});
    promptWindow.setProperties({{"setup", QVariant::fromValue<QObject*>(&setup)}});
    TrayStatusItem tray(engine, QUrl("qrc:/Stowmere/Dashboard.qml"),
                        {{"panel", QVariant::fromValue<QObject*>(&bridge)},
                         {"setup", QVariant::fromValue<QObject*>(&setup)}},
                        {[&bridge](const ui::PanelContentConfiguration& content) {
                           bridge.setContentConfiguration(content);
                         },
                         [&bridge] { return bridge.wantedHeight(); }});
    // The Updates section follows the update controller (unconfigured where the system's package
    // manager updates the app).
    auto& updates = session.application().updates();
    ui::AppUpdateSettings updateSettings(updates);
    setup.setUpdateSettings(&updateSettings);
    updates.setChangeHandler([&setup] { setup.updatesChanged(); });
    settingsWindow.setController(setup.settingsWindow());
    promptWindow.setController(setup.diagnosticsPrompt());
    ui::MenuBarController menuBar(panelModel, tray, tray, session.loop(),
                                  {[&setup] { setup.showSettings(ui::SettingsSection::general); },
                                   [&telemetry, &shutdown] {
                                     telemetry.flush();
                                     shutdown.requestStop();
                                   }});
    tray.setController(menuBar);
    QObject::connect(
        &bridge, &PanelBridge::contentHeightChanged,
        [&menuBar](qint64 generation, double height) { menuBar.reportHeight(generation, height); });
    QObject::connect(&bridge, &PanelBridge::settingsRequested,
                     [&menuBar] { menuBar.showGeneralSettings(); });
    QObject::connect(&bridge, &PanelBridge::quitRequested,
                     [&menuBar] { menuBar.perform(ui::PanelCommand::quit); });

    PrintedProgress progress(model);
    model.setChangeHandler([&] {
      progress.modelChanged();
      host.modelChanged();
      shutdown.modelChanged();
      bridge.modelChanged();
      setup.modelChanged();
    });
    bridge.modelChanged();
    setup.startDiagnosticsObservation();
    std::cerr << model.state().runtimeMessage << '\n';

    MainLoopDriver driver(session.loop(), [&failure](std::exception_ptr thrown) {
      failure = thrown;
      QCoreApplication::exit(1);
    });
    menuBar.install();
    tray.show();
    status = QCoreApplication::exec();
    setup.diagnosticsPrompt().close();
    menuBar.teardown();
    model.setChangeHandler({});
    updates.setChangeHandler({});
  }
  // The model uses the overlay and the printed output until it ends.
  session.end();
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const Failure& thrown) {
      std::cerr << thrown.errorDescription() << '\n';
    } catch (const std::exception& thrown) {
      std::cerr << "stowmere-app: " << thrown.what() << '\n';
    }
    return 1;
  }
  return status;
}

}  // namespace
}  // namespace stowmere::qt

int main(int argc, char** argv) {
  // SIGINT and SIGTERM are the agent's to handle on its loop (as `stowmere run` does): blocked
  // before Qt starts threads of its own, which would otherwise take them and end the process.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  QApplication application(argc, argv);
  QApplication::setApplicationName("Stowmere");
  QApplication::setDesktopFileName("app.stowmere.Stowmere");  // its installed desktop entry
  // The panel and the overlay come and go; the app lives in the tray until it is quit.
  QApplication::setQuitOnLastWindowClosed(false);
  stowmere::qt::AppOptions options;
  if (const auto usage = stowmere::qt::parseOptions(QApplication::arguments(), options))
    return *usage;
  if (options.selfTest) return stowmere::qt::loadEveryQmlFile(std::cout, std::cerr) ? 0 : 1;
  return stowmere::qt::runApp(options);
}
