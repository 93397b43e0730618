#include "checks.h"

namespace stowmere::fuzz {
namespace {

Finding checkLayoutFileSkippingKnownFaults(std::string_view input) {
  return checkLayoutFile(input, KnownFaults::skipped);
}

Finding checkWorldFileSkippingKnownFaults(std::string_view input) {
  return checkWorldFile(input, KnownFaults::skipped);
}

constexpr Target kTargets[] = {
    {"layout_file", checkLayoutFileSkippingKnownFaults},
    {"world_file", checkWorldFileSkippingKnownFaults},
    {"url", checkUrl},
    {"profile_name", checkProfileName},
    {"finder_reply", checkFinderReply},
};

}  // namespace

std::span<const Target> targets() { return kTargets; }

}  // namespace stowmere::fuzz
