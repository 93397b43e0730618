/*
 * Lists every fuzz target by the name of its corpus and regression folders, together with its
 * check; targets() exposes the array as a span.
 */
#include "checks.h"

namespace stowmere::fuzz {
namespace {

constexpr Target kTargets[] = {
    {"layout_file", checkLayoutFile},
    {"world_file", checkWorldFile},
    {"url", checkUrl},
    {"profile_name", checkProfileName},
    {"finder_reply", checkFinderReply},
    {"telemetry_properties", checkTelemetryProperties},
    {"agent_request", checkAgentRequest},
};

}  // namespace

std::span<const Target> targets() { return kTargets; }

}  // namespace stowmere::fuzz
