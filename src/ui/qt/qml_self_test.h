#pragma once

// The hidden `--self-test` of the panel app: compiles every QML file the app carries (all of
// qrc:/Stowmere/), so a view that no longer loads fails the build's tests instead of the user's
// panel.

#include <ostream>

namespace stowmere::qt {

// Reports each file's errors on `err`; true when every file loaded and there was at least one.
bool loadEveryQmlFile(std::ostream& out, std::ostream& err);

}  // namespace stowmere::qt
