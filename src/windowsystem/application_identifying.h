#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace stowmere {

// Which application a process belongs to.
class ApplicationIdentifying {
 public:
  virtual ~ApplicationIdentifying() = default;
  // The bundle identifier of the running application with this process identifier; nothing when
  // there is none or it has no bundle identifier.
  virtual std::optional<std::string> bundleIdentifierForProcess(std::int32_t processIdentifier) = 0;
};

}  // namespace stowmere
