#pragma once

// The dashboard's bridge to the application: it exposes the panel's state to QML as properties
// (the status line, the attention card, undo, the layout cards, the confirmation card, the
// new-layout form, the saving label …) and forwards the views' actions to the dashboard's
// controller and the model. Every rule sits in the panel logic (ui/panel/); this only converts its
// values to Qt's and back.
//
// The model takes one change handler: whoever owns it calls `modelChanged()` from there (the app
// forwards it with its own work). Main loop only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "app/app_model.h"
#include "platform/scheduler.h"
#include "ui/layout_disclosure.h"
#include "ui/panel/dashboard_controller.h"
#include "ui/panel/panel_model.h"
#include "ui/panel_sizing.h"
#include "ui/qt/card_list_model.h"
#include "ui/saving_layout_label.h"

namespace stowmere::qt {

class PanelBridge : public QObject {
  Q_OBJECT
  // {text, dot}: the line under the title and its dot's colour name.
  Q_PROPERTY(QVariantMap statusLine READ statusLine NOTIFY statusLineChanged)
  // {showsOverview, list, bottom}: which parts fill the panel (a DashboardList and a
  // DashboardBottom value, ui/qml/dashboard_values.h).
  Q_PROPERTY(QVariantMap sections READ sections NOTIFY sectionsChanged)
  // The attention card, or null: its kind, style and buttons' styles are AttentionKind,
  // AttentionStyle and AttentionButtonStyle values.
  Q_PROPERTY(QVariant attention READ attention NOTIFY attentionChanged)
  // The undo button, or null.
  Q_PROPERTY(QVariant undo READ undo NOTIFY undoChanged)
  // The layout cards in the model's order, under the role `card`.
  Q_PROPERTY(QObject* profiles READ profiles CONSTANT)
  // The dashboard's menu items.
  Q_PROPERTY(QVariantList menuItems READ menuItems NOTIFY menuItemsChanged)
  Q_PROPERTY(int openSettingsCommand READ openSettingsCommand CONSTANT)
  Q_PROPERTY(bool isBusy READ isBusy NOTIFY busyChanged)
  Q_PROPERTY(QString savingLabel READ savingLabel NOTIFY savingChanged)
  Q_PROPERTY(bool savingShowsIndicator READ savingShowsIndicator NOTIFY savingChanged)
  Q_PROPERTY(QString profileName READ profileName NOTIFY formChanged)
  Q_PROPERTY(bool canSaveNewLayout READ canSaveNewLayout NOTIFY formChanged)
  // The confirmation card of the action waiting, or null.
  Q_PROPERTY(QVariant confirmation READ confirmation NOTIFY confirmationChanged)
  Q_PROPERTY(QString renameText READ renameText NOTIFY confirmationChanged)
  Q_PROPERTY(
      QString renameValidationMessage READ renameValidationMessage NOTIFY confirmationChanged)
  Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY confirmationChanged)
  // The platform's reduce-motion setting: animations become instant.
  Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
  // The height the panel asks for: its sections' sum, at most the ceiling.
  Q_PROPERTY(double wantedHeight READ wantedHeight NOTIFY wantedHeightChanged)

 public:
  PanelBridge(AppModel& model, Scheduler& mainLoop, QObject* parent = nullptr);
  ~PanelBridge() override;

  // Reads the model's state again; call it from the model's change handler.
  void modelChanged();

  // The content this dashboard is for: its ceiling and the generation its height reports carry.
  void setContentConfiguration(ui::PanelContentConfiguration configuration);

  QVariantMap statusLine() const { return statusLine_; }
  QVariantMap sections() const { return sections_; }
  QVariant attention() const { return attention_; }
  QVariant undo() const { return undo_; }
  QObject* profiles() { return &profiles_; }
  QVariantList menuItems() const { return menuItems_; }
  int openSettingsCommand() const;
  bool isBusy() const;
  QString savingLabel() const;
  bool savingShowsIndicator() const;
  QString profileName() const;
  bool canSaveNewLayout() const;
  QVariant confirmation() const { return confirmation_; }
  QString renameText() const;
  QString renameValidationMessage() const;
  bool canConfirm() const;
  bool reduceMotion() const { return reduceMotion_; }
  void setReduceMotion(bool on);
  double wantedHeight() const { return wantedHeight_; }

  // The panel came on screen.
  Q_INVOKABLE void panelAppeared();
  // A section's natural height: "top", "list" or "bottom".
  Q_INVOKABLE void reportSectionHeight(const QString& section, double height);

  // The attention card's buttons (the logic's command numbers) and the notice's dismiss button.
  Q_INVOKABLE void perform(int dashboardCommand);
  Q_INVOKABLE void dismissNotice();
  // An item of the dashboard's menu.
  Q_INVOKABLE void performMenuCommand(int panelCommand);
  Q_INVOKABLE void undoLastLayout();

  // A layout card's buttons, by the layout's name.
  Q_INVOKABLE void apply(const QString& name);
  Q_INVOKABLE void choose(const QString& name, int layoutOption);
  Q_INVOKABLE void toggleDetails(const QString& name);
  Q_INVOKABLE void cardLeftScreen(const QString& name);

  // The confirmation card.
  Q_INVOKABLE void setRenameText(const QString& text);
  Q_INVOKABLE void confirm();
  Q_INVOKABLE void confirmWithReturn();
  Q_INVOKABLE void cancelAction();

  // The new-layout form.
  Q_INVOKABLE void startNewLayout();
  Q_INVOKABLE void setNewLayoutName(const QString& name);
  Q_INVOKABLE void saveNewLayout();
  Q_INVOKABLE void cancelNewLayout();

 Q_SIGNALS:
  void statusLineChanged();
  void sectionsChanged();
  void attentionChanged();
  void undoChanged();
  void menuItemsChanged();
  void busyChanged();
  void savingChanged();
  void formChanged();
  void confirmationChanged();
  void reduceMotionChanged();
  void wantedHeightChanged();
  // A text field is to take the keyboard (a DashboardField value, ui/qml/dashboard_values.h).
  void focusRequested(int field);
  // The panel's height report for its content generation (see ui::PanelSizeController).
  void contentHeightChanged(qint64 generation, double height);
  // Close the panel and open the settings window on its General section.
  void settingsRequested();
  // Send what telemetry has queued, then quit.
  void quitRequested();

 private:
  void update();
  void updateCards();
  QVariantMap cardOf(const StowmereProfile& profile) const;
  const StowmereProfile* profileNamed(const QString& name) const;
  ui::LayoutDisclosureCard& disclosureOf(const std::string& name);

  ui::AppModelPanel model_;
  ui::DashboardController controller_;
  ui::SavingLayoutLabel savingLabel_;
  std::map<std::string, ui::LayoutDisclosureCard> disclosures_;
  CardListModel profiles_;
  ui::PanelSectionHeights heights_;
  ui::PanelContentConfiguration configuration_;
  QVariantMap statusLine_;
  QVariantMap sections_;
  QVariant attention_;
  QVariant undo_;
  QVariantList menuItems_;
  QVariant confirmation_;
  bool savingShown_ = false;
  bool reduceMotion_ = false;
  double wantedHeight_ = 0;
};

}  // namespace stowmere::qt
