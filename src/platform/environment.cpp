/*
 * Gives an EnvironmentLookup over the real process environment, copying each value out of getenv.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace stowmere {

EnvironmentLookup processEnvironment() {
  return [](std::string_view name) -> std::optional<std::string> {
    // The copy supplies the terminating NUL that a string_view need not have.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

}  // namespace stowmere
