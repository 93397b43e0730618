/*
 * Loads every QML file under qrc:/Stowmere/ on one engine, printing each file that compiles to out
 * and each error to err.
 */
#include "ui/qt/qml_self_test.h"

#include <algorithm>

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStringList>

namespace stowmere::qt {

bool loadEveryQmlFile(std::ostream& out, std::ostream& err) {
  QQmlEngine engine;
  engine.addImportPath("qrc:/");
  QStringList files;
  QDirIterator it(":/Stowmere", {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files.push_back(it.next());
  // Sorted so the report lists the files in the same order on every run.
  std::sort(files.begin(), files.end());
  if (files.isEmpty()) {
    err << "stowmere-app: no QML files under qrc:/Stowmere/\n";
    return false;
  }
  bool loaded = true;
  for (const auto& file : files) {
    // The iterator yields paths such as :/Stowmere/X.qml, and the prefix turns one into
    // qrc:/Stowmere/X.qml.
    QQmlComponent component(&engine, QUrl("qrc" + file));
    if (component.isError()) {
      loaded = false;
      for (const auto& error : component.errors()) {
        err << error.toString().toStdString() << '\n';
      }
    } else {
      out << "loaded " << file.toStdString() << '\n';
    }
  }
  return loaded;
}

}  // namespace stowmere::qt
