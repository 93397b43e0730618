// The X11 row of a build without the X11 window system (XCB not found): `--window-system x11`
// says it isn't in this build.

#include "app/composition.h"

namespace stowmere {

BackendConnection x11Backend() { return {}; }

}  // namespace stowmere
