#pragma once

// How the Qt Quick tests' hosts hand their objects to the test cases: as singletons of the QML
// module `StowmereTest`, which the cases pass on to the views' required properties.

#include <functional>
#include <utility>

#include <QJSEngine>
#include <QtQml/qqml.h>

namespace stowmere::testing {

// Makes what `object` gives (asked when an engine first uses it) the singleton `name` of the QML
// module `StowmereTest`, so that a test case hands a view what its host made:
// `Dashboard { panel: Panel }`. The object stays the host's.
template <typename T>
void registerTestSingleton(const char* name, std::function<T*()> object) {
  qmlRegisterSingletonType<T>("StowmereTest", 1, 0, name,
                              [object = std::move(object)](QQmlEngine*, QJSEngine*) -> QObject* {
                                T* given = object();
                                QJSEngine::setObjectOwnership(given, QJSEngine::CppOwnership);
                                return given;
                              });
}

}  // namespace stowmere::testing
