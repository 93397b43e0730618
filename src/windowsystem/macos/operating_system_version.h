#pragma once

// The version of the running operating system, for choices that depend on what it offers.

namespace stowmere {

struct OperatingSystemVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;
  friend bool operator==(const OperatingSystemVersion&, const OperatingSystemVersion&) = default;
};

class OperatingSystemVersionReading {
 public:
  virtual ~OperatingSystemVersionReading() = default;
  virtual OperatingSystemVersion operatingSystemVersion() = 0;
};

}  // namespace stowmere
