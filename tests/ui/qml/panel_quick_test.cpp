// The panel's Qt Quick tests: the real dashboard over the real model on a simulated desktop
// (panel_world.h). The QML test cases (tst_*.qml) drive the dashboard by its identifiers.

#include <memory>

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include "panel_world.h"
#include "test_singleton.h"

Q_IMPORT_QML_PLUGIN(StowmerePlugin)

namespace {

// The overlay's transition as the shell exposes it to RestoreOverlay.qml; the tests set it and
// count the cancels.
class TestOverlay : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isComplete MEMBER isComplete NOTIFY changed)
  Q_PROPERTY(bool showsStatus MEMBER showsStatus NOTIFY changed)
  Q_PROPERTY(QString title MEMBER title NOTIFY changed)
  Q_PROPERTY(QString status MEMBER status NOTIFY changed)
  Q_PROPERTY(QString progressAccessibilityLabel MEMBER progressAccessibilityLabel NOTIFY changed)
  Q_PROPERTY(QString actionTitle MEMBER actionTitle NOTIFY changed)
  Q_PROPERTY(bool reduceMotion MEMBER reduceMotion NOTIFY changed)
  Q_PROPERTY(bool reduceTransparency MEMBER reduceTransparency NOTIFY changed)
  Q_PROPERTY(int cancels MEMBER cancels NOTIFY changed)

 public:
  Q_INVOKABLE void cancel() {
    ++cancels;
    Q_EMIT changed();
  }

  bool isComplete = false;
  bool showsStatus = false;
  QString title = QStringLiteral("Preparing your layout…");
  QString status = QStringLiteral("Applying “Work”…");
  QString progressAccessibilityLabel = QStringLiteral("Applying layout");
  QString actionTitle = QStringLiteral("Cancel");
  bool reduceMotion = false;
  bool reduceTransparency = false;
  int cancels = 0;

 Q_SIGNALS:
  void changed();
};

// Each test file gets a new world and overlay; its cases find them as the singletons `Panel` and
// `Overlay` of `StowmereTest`.
class Setup : public QObject {
  Q_OBJECT

 public:
  Setup() {
    using stowmere::qt::PanelBridge;
    using stowmere::testing::registerTestSingleton;
    registerTestSingleton<PanelBridge>("Panel", [this] { return &world_->bridge(); });
    registerTestSingleton<TestOverlay>("Overlay", [this] { return overlay_.get(); });
  }

 public Q_SLOTS:
  void qmlEngineAvailable(QQmlEngine* engine) {
    // The static module's files are under qrc:/Stowmere/.
    engine->addImportPath(QStringLiteral("qrc:/"));
    world_ = std::make_unique<stowmere::testing::PanelWorld>();
    overlay_ = std::make_unique<TestOverlay>();
  }
  void cleanupTestCase() {
    world_.reset();
    overlay_.reset();
  }

 private:
  std::unique_ptr<stowmere::testing::PanelWorld> world_;
  std::unique_ptr<TestOverlay> overlay_;
};

}  // namespace

QUICK_TEST_MAIN_WITH_SETUP(panel_quick_test, Setup)

#include "panel_quick_test.moc"
