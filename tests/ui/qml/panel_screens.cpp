// Shows the panel in its states for scripts/panel-screenshots.sh: the empty panel, the layout
// list with a card open, a confirmation card, and the restore overlay. At each state it prints
// "shot NAME WINDOW-ID" and waits for a line on its input, so the script can take the picture
// with `import` while nothing changes.

#include <cmath>
#include <functional>
#include <iostream>
#include <string>

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "panel_world.h"
#include "ui/panel/dashboard.h"
#include "ui/panel/restore_transition_controller.h"

Q_IMPORT_QML_PLUGIN(StowmerePlugin)

namespace {

using namespace stowmere;

// Runs Qt's loop until `done` holds (or 20 s pass), then a moment more for the views to settle.
void waitUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  poll.start(20);
  loop.exec();
  QEventLoop settle;
  QTimer::singleShot(500, &settle, &QEventLoop::quit);
  settle.exec();
}

void shot(const char* name, const QQuickView& view) {
  std::cout << "shot " << name << ' ' << view.winId() << std::endl;
  std::string answer;
  std::getline(std::cin, answer);
}

void saveLayout(testing::PanelWorld& world, const std::string& name) {
  world.model().setProfileName(name);
  world.model().saveCurrentLayout();
  waitUntil([&] { return !world.model().state().isBusy; });
}

// The overlay's windows for the screenshot: one view the transition's state is written to.
class OverlayScreenshot final : public ui::RestoreOverlayPresenting {
 public:
  explicit OverlayScreenshot(QQmlPropertyMap& overlay) : overlay_(overlay) {}

  std::vector<ui::OverlayScreen> screens() override { return {{1, {0, 0, 640, 400}}}; }
  bool reduceMotion() override { return true; }
  void openPanel(ui::OverlayPanelID, const ui::OverlayScreen&) override {}
  void movePanel(ui::OverlayPanelID, const WindowFrame&) override {}
  void fadePanel(ui::OverlayPanelID, double, Duration) override {}
  void passClicksThrough(ui::OverlayPanelID) override {}
  void closePanel(ui::OverlayPanelID) override {}
  void showState(const ui::RestoreTransitionState& state) override {
    overlay_.insert(QStringLiteral("isComplete"), state.isComplete);
    overlay_.insert(QStringLiteral("showsStatus"), state.showsStatus);
    overlay_.insert(QStringLiteral("title"), QString::fromStdString(state.headline()));
    overlay_.insert(QStringLiteral("status"), QString::fromStdString(state.status));
    overlay_.insert(QStringLiteral("progressAccessibilityLabel"),
                    QString::fromStdString(state.progressAccessibilityLabel));
    overlay_.insert(QStringLiteral("actionTitle"), QString::fromStdString(state.actionTitle));
  }

 private:
  QQmlPropertyMap& overlay_;
};

QQuickView& makeView(QQuickView& view, const char* name) {
  view.engine()->addImportPath(QStringLiteral("qrc:/"));
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.setColor(Qt::white);
  view.setSource(QUrl(QStringLiteral("qrc:/Stowmere/") + QLatin1String(name)));
  return view;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  testing::PanelWorld world;
  auto& bridge = world.bridge();

  QQuickView panel;
  panel.setInitialProperties({{QStringLiteral("panel"), QVariant::fromValue<QObject*>(&bridge)}});
  // The panel is as tall as it asks to be.
  QObject::connect(&bridge, &qt::PanelBridge::wantedHeightChanged, &panel,
                   [&] { panel.resize(400, static_cast<int>(std::ceil(bridge.wantedHeight()))); });
  makeView(panel, "Dashboard.qml");
  panel.resize(400, static_cast<int>(std::ceil(std::max(bridge.wantedHeight(), 1.0))));
  panel.show();

  waitUntil([&] { return panel.isExposed(); });
  shot("panel-empty", panel);

  saveLayout(world, "Office");
  saveLayout(world, "Home");
  world.model().dismissNotice();
  bridge.toggleDetails(QStringLiteral("Office"));
  waitUntil([&] { return bridge.wantedHeight() > 300; });
  shot("panel-list", panel);

  bridge.toggleDetails(QStringLiteral("Office"));
  bridge.choose(QStringLiteral("Home"), static_cast<int>(ui::LayoutOption::remove));
  waitUntil([&] { return !bridge.confirmation().isNull(); });
  shot("panel-confirmation", panel);
  bridge.cancelAction();
  panel.hide();

  // The overlay as one screen shows it while "Office" is applied, once its status line shows.
  QQmlPropertyMap overlay;
  overlay.insert(QStringLiteral("reduceMotion"), true);
  overlay.insert(QStringLiteral("reduceTransparency"), false);
  OverlayScreenshot screenshot(overlay);
  ui::RestoreTransitionController transition(screenshot, world.mainLoop());
  transition.begin("Office", true, [] {});
  waitUntil([&] { return overlay.value(QStringLiteral("showsStatus")).toBool(); });
  QQuickView overlayView;
  overlayView.setInitialProperties(
      {{QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&overlay)}});
  makeView(overlayView, "RestoreOverlay.qml");
  overlayView.resize(640, 400);
  overlayView.show();
  waitUntil([&] { return overlayView.isExposed(); });
  shot("restore-overlay", overlayView);
  return 0;
}
