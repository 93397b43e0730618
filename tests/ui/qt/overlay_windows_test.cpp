// The overlay's windows on Qt's offscreen platform, driven by the transition controller in virtual
// time: what the controller asks for becomes real windows, and what the user does in them (Cancel,
// Escape) reaches the controller.

#include "ui/qt/overlay_windows.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>

#include "offscreen_qml.h"
#include "platform/testing/manual_scheduler.h"
#include "platform/testing/virtual_clock.h"

namespace stowmere::qt {
namespace {

using namespace std::chrono_literals;

// A stand-in for RestoreOverlay.qml that shows what the real view reads of `overlay`.
constexpr const char* kOverlayView = R"(
import QtQuick
Item {
  required property QtObject overlay
  property string title: overlay.title
  property string status: overlay.status
  property bool showsStatus: overlay.showsStatus
  property bool isComplete: overlay.isComplete
  function pressCancel() { overlay.cancel() }
}
)";

class OverlayWindowsTest : public ::testing::Test {
 protected:
  OverlayWindowsTest() {
    overlay_ = std::make_unique<OverlayWindows>(engine_, qt_.write("Overlay.qml", kOverlayView));
    controller_ = std::make_unique<ui::RestoreTransitionController>(*overlay_, loop_);
    // The controller needs the overlay to exist, so the overlay gets its controller only
    // afterwards; both directions are set before any test begins a transition.
    overlay_->setController(*controller_);
  }

  QQuickItem* root(QQuickView* window) { return window->rootObject(); }

  // Declared first so the Qt application exists before the engine and windows are made and
  // outlives them.
  testing::OffscreenQml qt_;
  QQmlEngine engine_;
  VirtualClock clock_;
  ManualScheduler loop_{clock_};
  std::unique_ptr<OverlayWindows> overlay_;
  std::unique_ptr<ui::RestoreTransitionController> controller_;
  // Counts calls to the cancel callback each test hands to begin.
  int cancelled_ = 0;
};

TEST_F(OverlayWindowsTest, EachScreenGetsAFramelessTopWindowCoveringItOnceTheDelayHasPassed) {
  controller_->begin("Work", [this] { ++cancelled_; });
  // Nothing opens at begin; windows appear only once virtual time passes the delay.
  EXPECT_TRUE(overlay_->windows().empty());
  loop_.advanceBy(450ms);
  const auto windows = overlay_->windows();
  // There is one window per screen, and the offscreen platform has one screen, so the front window
  // is the primary screen's.
  ASSERT_EQ(windows.size(), QGuiApplication::screens().size());
  auto* window = windows.front();
  EXPECT_EQ(window->title(), "Stowmere Overlay");
  EXPECT_EQ(window->geometry(), QGuiApplication::primaryScreen()->geometry());
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->flags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(window->flags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(window->flags() & Qt::WindowTransparentForInput);
  ASSERT_NE(root(window), nullptr);
  EXPECT_EQ(root(window)->property("title").toString(), "Preparing your layout…");
  EXPECT_EQ(root(window)->property("status").toString(), "Applying “Work”…");
  EXPECT_FALSE(root(window)->property("showsStatus").toBool());
  // 450 + 1050 = 1500 ms after begin, the status line is shown.
  loop_.advanceBy(1050ms);
  EXPECT_TRUE(root(window)->property("showsStatus").toBool());
}

TEST_F(OverlayWindowsTest, AFinishedApplyLetsClicksThroughAndTheWindowsGo) {
  controller_->begin("Work", [this] { ++cancelled_; });
  loop_.advanceBy(450ms);
  auto* window = overlay_->windows().front();
  controller_->finish(true, false);
  // Once finished, the window lets input through at once, while it is still open.
  EXPECT_TRUE(window->flags() & Qt::WindowTransparentForInput);
  EXPECT_TRUE(root(window)->property("isComplete").toBool());
  EXPECT_EQ(root(window)->property("title").toString(), "Layout ready");
  loop_.advanceBy(2s);
  EXPECT_TRUE(overlay_->windows().empty());
  // Finishing is not cancelling, so the cancel callback never ran.
  EXPECT_EQ(cancelled_, 0);
}

TEST_F(OverlayWindowsTest, CancelAndEscapeReachTheControllerOnce) {
  // The same steps run with the Cancel button and then with Escape; the count is reset and the
  // windows are gone at the end of each pass, so the second pass opens new ones.
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Cancel");
    cancelled_ = 0;
    controller_->begin("Work", [this] { ++cancelled_; });
    loop_.advanceBy(450ms);
    auto* window = overlay_->windows().front();
    // Pressing twice checks that a second press does not reach the controller again.
    for (int press = 0; press < 2; ++press) {
      if (escape) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &key);
      } else {
        // Calls the view's QML function, which calls overlay.cancel().
        QMetaObject::invokeMethod(root(window), "pressCancel");
      }
    }
    EXPECT_EQ(cancelled_, 1);
    loop_.advanceBy(2s);
    EXPECT_TRUE(overlay_->windows().empty());
  }
}

}  // namespace
}  // namespace stowmere::qt
