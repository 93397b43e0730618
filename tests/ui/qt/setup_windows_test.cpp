// The settings window and the diagnostics prompt as Qt windows on the offscreen platform, driven
// by their controllers: one window at a time, made when opened and dropped when closed, and the
// prompt's close button answering "Not now" once.

#include "ui/qt/setup_windows.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QScreen>

#include "../fake_panel_model.h"
#include "offscreen_qml.h"

namespace stowmere::qt {
namespace {

// A stand-in for the real views: a content of a known height.
constexpr const char* kView = R"(
import QtQuick
Rectangle { implicitWidth: 460; implicitHeight: 300 }
)";

class SetupWindowsTest : public ::testing::Test {
 protected:
  // Lets the windows' deferred deletions run.
  static void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  testing::OffscreenQml qt_;
  QQmlEngine engine_;
  QUrl view_ = qt_.write("View.qml", kView);
  ui::testing::FakePanelModel model_;
};

TEST_F(SetupWindowsTest, SettingsOpenOneWindowOnTheSectionAndADroppedOneOpensWhereItWas) {
  InMemoryPreferences preferences;
  ui::WindowPlaceMemory place(preferences, std::string(ui::kSettingsWindowPlaceKey));
  SettingsWindow window(engine_, view_, place);
  ui::SettingsWindowController controller(model_, window);
  window.setController(controller);
  EXPECT_EQ(window.window(), nullptr);

  controller.show(ui::SettingsSection::general);
  QPointer<QQuickView> first = window.window();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->title(), "Stowmere Settings");
  EXPECT_EQ(first->size(), QSize(780, 580));
  EXPECT_EQ(first->minimumSize(), QSize(740, 520));
  EXPECT_TRUE(first->isVisible());

  // Shown again on another section: the same window.
  controller.show(ui::SettingsSection::privacy);
  EXPECT_EQ(window.window(), first);
  EXPECT_EQ(controller.selection(), ui::SettingsSection::privacy);

  first->setGeometry(40, 50, 800, 600);
  first->close();
  settle();
  EXPECT_FALSE(controller.hasWindow());
  EXPECT_EQ(window.window(), nullptr);
  EXPECT_TRUE(first.isNull());

  controller.show(ui::SettingsSection::updates);
  ASSERT_NE(window.window(), nullptr);
  EXPECT_EQ(window.window()->geometry(), QRect(40, 50, 800, 600));
  EXPECT_TRUE(controller.hasWindow());
  window.window()->close();
  settle();

  // The next run opens it there too.
  SettingsWindow nextRun(engine_, view_, place);
  ui::SettingsWindowController nextController(model_, nextRun);
  nextRun.setController(nextController);
  nextController.show(ui::SettingsSection::general);
  ASSERT_NE(nextRun.window(), nullptr);
  EXPECT_EQ(nextRun.window()->geometry(), QRect(40, 50, 800, 600));
  nextRun.window()->close();
  settle();

  // A place on a screen that is gone is not used: the window opens centred on the screen there is.
  preferences.setValue(ui::kSettingsWindowPlaceKey, std::string("-5000 50 800 600"));
  nextController.show(ui::SettingsSection::general);
  ASSERT_NE(nextRun.window(), nullptr);
  const auto area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(nextRun.window()->geometry().center(), area.center());
  EXPECT_EQ(nextRun.window()->size(), QSize(780, 580));
}

TEST_F(SetupWindowsTest, ThePromptIsAsTallAsItsContentAndItsCloseButtonAnswersNotNowOnce) {
  DiagnosticsPromptWindow window(engine_, view_);
  ui::DiagnosticsPromptController controller(window);
  window.setController(controller);
  std::vector<bool> answers;

  controller.show([&answers](bool share) { answers.push_back(share); });
  QPointer<QQuickView> shown = window.window();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->title(), "Stowmere");
  EXPECT_EQ(shown->size(), QSize(460, 300));
  EXPECT_TRUE(shown->isVisible());
  // Shown again while open: the same window, the first handler.
  controller.show([&answers](bool) { answers.push_back(true); });
  EXPECT_EQ(window.window(), shown);

  shown->close();
  settle();
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_FALSE(controller.isShown());
  EXPECT_EQ(window.window(), nullptr);
  EXPECT_TRUE(shown.isNull());

  // Taken away without an answer, then asked again in a new window.
  controller.show([&answers](bool share) { answers.push_back(share); });
  ASSERT_NE(window.window(), nullptr);
  controller.close();
  settle();
  EXPECT_EQ(window.window(), nullptr);
  EXPECT_EQ(answers, std::vector<bool>{false});
}

}  // namespace
}  // namespace stowmere::qt
