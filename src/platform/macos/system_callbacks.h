#pragma once

// Calls from the system's callbacks (notification blocks, completion handlers) into our handlers.
// A C++ exception must never unwind through the system's Objective-C frames: one that escapes a
// handler stops the process right here, where the crash report shows the handler, instead of
// leaving the system's state undefined.

#include <utility>

namespace stowmere {

template <typename Handler, typename... Arguments>
void callFromSystem(const Handler& handler, Arguments&&... arguments) noexcept {
  handler(std::forward<Arguments>(arguments)...);
}

}  // namespace stowmere
