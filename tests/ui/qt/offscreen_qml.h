#pragma once

// Qt on its offscreen platform for one test (no display needed: it has one screen), and the QML
// files the test writes for its windows to show.

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>

namespace stowmere::qt::testing {

class OffscreenQml {
 public:
  OffscreenQml() { EXPECT_TRUE(folder_.isValid()); }

  // Writes `text` as the file `name` in the test's folder.
  QUrl write(const QString& name, const char* text) {
    const auto path = folder_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    return QUrl::fromLocalFile(path);
  }

 private:
  static inline int argc_ = 1;
  static inline char name_[] = "qt_shell_tests";
  static inline char* argv_[] = {name_, nullptr};
  bool offscreen_ = qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app_{argc_, argv_};
  QTemporaryDir folder_;
};

}  // namespace stowmere::qt::testing
