#pragma once

// The application's texts for the views: `Texts.localized("Save New Layout")` in QML looks the
// English text up in the one catalog the rest of the application uses.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace stowmere::qml {

class Texts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit Texts(QObject* parent = nullptr) : QObject(parent) {}

  Q_INVOKABLE QString localized(const QString& english) const;
};

}  // namespace stowmere::qml
