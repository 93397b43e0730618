/*
 * Takes the agent's seat: the layout folder's lock first, then the desktop's lock when a desktop
 * is named, and only then opens the listening socket. A second agent therefore throws before it
 * could touch a socket that a live agent still holds.
 */
#include "agent/agent_seat.h"

#include <variant>

#include "model/localization.h"
#include "platform/locations.h"

namespace stowmere::agent {
namespace {

InstanceLock claim(const std::filesystem::path& lockFile) {
  auto acquired = InstanceLock::acquire(lockFile);
  if (const auto* holder = std::get_if<std::int64_t>(&acquired)) {
    // A holder of zero or less names no process, so the message without a process number is used.
    throw AgentRunningError(*holder > 0
                                ? localized("Stowmere is already running (process {}).", *holder)
                                : localized("Stowmere is already running."));
  }
  return std::move(std::get<InstanceLock>(acquired));
}

}  // namespace

AgentSeat claimAgentSeat(const EnvironmentLookup& environment, const std::filesystem::path& folder,
                         const std::optional<std::string>& desktop) {
  auto lock = claim(agentLockPath(environment, folder));
  std::optional<InstanceLock> desktopLock;
  if (desktop) desktopLock.emplace(claim(agentDesktopLockPath(environment, *desktop)));
  return {std::move(lock), std::move(desktopLock),
          ListeningSocket::open(agentSocketPath(environment, folder))};
}

}  // namespace stowmere::agent
