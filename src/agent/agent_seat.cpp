#include "agent/agent_seat.h"

#include <variant>

#include "model/localization.h"
#include "platform/locations.h"

namespace stowmere::agent {

AgentSeat claimAgentSeat(const EnvironmentLookup& environment,
                         const std::filesystem::path& folder) {
  auto acquired = InstanceLock::acquire(agentLockPath(environment, folder));
  if (const auto* holder = std::get_if<std::int64_t>(&acquired)) {
    throw AgentRunningError(*holder > 0
                                ? localized("Stowmere is already running (process {}).", *holder)
                                : localized("Stowmere is already running."));
  }
  auto lock = std::move(std::get<InstanceLock>(acquired));
  return {std::move(lock), ListeningSocket::open(agentSocketPath(environment, folder))};
}

}  // namespace stowmere::agent
