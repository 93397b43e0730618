#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace stowmere {

// A random (version 4) UUID, written in the standard upper-case form
// (E621E1F8-C36C-495A-93FC-0C247A3E6E5F).
struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  static Uuid random();
  std::string toString() const;
  friend bool operator==(const Uuid&, const Uuid&) = default;
};

}  // namespace stowmere
