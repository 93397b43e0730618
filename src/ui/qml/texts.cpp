/*
 * Lets QML views fetch localized text, passing strings through std::string both ways.
 */
#include "ui/qml/texts.h"

#include "model/localization.h"

namespace stowmere::qml {

QString Texts::localized(const QString& english) const {
  return QString::fromStdString(stowmere::localized(english.toStdString()));
}

}  // namespace stowmere::qml
