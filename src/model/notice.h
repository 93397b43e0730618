#pragma once

#include <string>

namespace stowmere {

// The one-line message the panel shows after a command.
struct UserNotice {
  enum class Kind { success, warning, failure, info };

  Kind kind = Kind::info;
  std::string message;  // one or more complete sentences

  friend bool operator==(const UserNotice&, const UserNotice&) = default;
};

}  // namespace stowmere
