#pragma once

#include <functional>
#include <string>

namespace stowmere::testing {

// The user-facing text of the failure `call` raises, or "(no failure)" when it raises none.
std::string failureOf(const std::function<void()>& call);

}  // namespace stowmere::testing
