#pragma once

// The settings window and the diagnostics prompt as Qt windows. Each is a QQuickView created when
// its controller opens it and dropped when it closes, so the next opening builds it afresh (their
// state is the model's). The views take the setup bridge as their required property `setup`, which
// the caller hands over with `setProperties`.

#include <memory>

#include <QObject>
#include <QQuickView>
#include <QUrl>
#include <QVariantMap>

#include "ui/panel/diagnostics_prompt.h"
#include "ui/panel/settings.h"
#include "ui/panel/window_place.h"

class QQmlEngine;

namespace stowmere::qt {

// The windows' titles, by which scripts and window managers find them.
inline constexpr const char* kSettingsWindowTitle = "Stowmere Settings";
inline constexpr const char* kDiagnosticsPromptTitle = "Stowmere";

class SettingsWindow final : public QObject, public ui::SettingsWindowPresenting {
  Q_OBJECT

 public:
  // `source` is the settings view (SettingsWindow.qml); the window opens where `place` remembers
  // it closed, or centred.
  SettingsWindow(QQmlEngine& engine, QUrl source, ui::WindowPlaceMemory& place);
  ~SettingsWindow() override;

  // The controller told when the user closes the window; set before it first opens.
  void setController(ui::SettingsWindowController& controller) { controller_ = &controller; }
  // The view's required properties (`setup`); set before it first opens.
  void setProperties(QVariantMap properties) { properties_ = std::move(properties); }

  void open() override;
  // The view follows the bridge's selection by itself.
  void selectionChanged() override {}
  void bringToFront() override;

  // The window while it exists, for tests.
  QQuickView* window() const { return window_.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void closed();

  QQmlEngine& engine_;
  QUrl source_;
  QVariantMap properties_;
  ui::SettingsWindowController* controller_ = nullptr;
  std::unique_ptr<QQuickView> window_;
  ui::WindowPlaceMemory& place_;
};

class DiagnosticsPromptWindow final : public QObject, public ui::DiagnosticsPromptPresenting {
  Q_OBJECT

 public:
  // `source` is the prompt's view (DiagnosticsPrompt.qml).
  DiagnosticsPromptWindow(QQmlEngine& engine, QUrl source);
  ~DiagnosticsPromptWindow() override;

  // The controller the window's close button answers through; set before it first opens.
  void setController(ui::DiagnosticsPromptController& controller) { controller_ = &controller; }
  // The view's required properties (`setup`); set before it first opens.
  void setProperties(QVariantMap properties) { properties_ = std::move(properties); }

  void open() override;
  void close() override;

  QQuickView* window() const { return window_.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QQmlEngine& engine_;
  QUrl source_;
  QVariantMap properties_;
  ui::DiagnosticsPromptController* controller_ = nullptr;
  std::unique_ptr<QQuickView> window_;
};

}  // namespace stowmere::qt
