#pragma once

// The panel logic's choices as QML enumerations: which list and which bottom fill the dashboard,
// what kind of attention card shows, how it is drawn and how its buttons look, and which text
// field is to take the keyboard. Each value is
// the panel logic's own (ui/panel/dashboard.h), so the bridge hands them over as they are and the
// views compare them with `DashboardList.Layouts`, `AttentionKind.Runtime` and so on. QML wants
// enumerators to begin with a capital letter, hence the second spelling.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "ui/panel/dashboard.h"
#include "ui/panel/dashboard_controller.h"

namespace stowmere::qml {

namespace DashboardList {
Q_NAMESPACE
QML_ELEMENT
using List = ui::DashboardSections::List;
enum Value {
  Onboarding = static_cast<int>(List::onboarding),
  Layouts = static_cast<int>(List::layouts),
  EmptyState = static_cast<int>(List::emptyState),
  None = static_cast<int>(List::none),
};
Q_ENUM_NS(Value)
}  // namespace DashboardList

namespace DashboardBottom {
Q_NAMESPACE
QML_ELEMENT
using Bottom = ui::DashboardSections::Bottom;
enum Value {
  None = static_cast<int>(Bottom::none),
  SavingLabel = static_cast<int>(Bottom::savingLabel),
  NewLayoutForm = static_cast<int>(Bottom::newLayoutForm),
  Spacer = static_cast<int>(Bottom::spacer),
  SaveButton = static_cast<int>(Bottom::saveButton),
};
Q_ENUM_NS(Value)
}  // namespace DashboardBottom

namespace AttentionKind {
Q_NAMESPACE
QML_ELEMENT
using Kind = ui::AttentionCard::Kind;
enum Value {
  Accessibility = static_cast<int>(Kind::accessibility),
  SeparateSpaces = static_cast<int>(Kind::separateSpaces),
  SpaceOrder = static_cast<int>(Kind::spaceOrder),
  Runtime = static_cast<int>(Kind::runtime),
  Busy = static_cast<int>(Kind::busy),
  Notice = static_cast<int>(Kind::notice),
};
Q_ENUM_NS(Value)
}  // namespace AttentionKind

namespace AttentionStyle {
Q_NAMESPACE
QML_ELEMENT
using Style = ui::AttentionCard::Style;
enum Value {
  Setup = static_cast<int>(Style::setup),
  Tinted = static_cast<int>(Style::tinted),
};
Q_ENUM_NS(Value)
}  // namespace AttentionStyle

namespace AttentionButtonStyle {
Q_NAMESPACE
QML_ELEMENT
using Style = ui::ButtonStyle;
enum Value {
  Prominent = static_cast<int>(Style::prominent),
  Borderless = static_cast<int>(Style::borderless),
  Small = static_cast<int>(Style::small),
};
Q_ENUM_NS(Value)
}  // namespace AttentionButtonStyle

namespace DashboardField {
Q_NAMESPACE
QML_ELEMENT
using Field = ui::DashboardField;
enum Value {
  RenameField = static_cast<int>(Field::renameField),
  NewLayoutName = static_cast<int>(Field::newLayoutName),
};
Q_ENUM_NS(Value)
}  // namespace DashboardField

}  // namespace stowmere::qml
