#pragma once

// The agent's place, taken before the application is built: the one-agent lock and the listening
// socket. A command started meanwhile waits in the socket's backlog instead of running beside the
// agent.

#include <filesystem>

#include "model/errors.h"
#include "platform/environment.h"
#include "platform/posix/instance_lock.h"
#include "platform/posix/unix_line_socket.h"

namespace stowmere::agent {

struct AgentSeat {
  InstanceLock lock;
  ListeningSocket socket;
};

// Another agent holds the layout folder.
class AgentRunningError final : public DescribedFailure {
 public:
  using DescribedFailure::DescribedFailure;
};

// Takes the seat for the layout folder, or throws AgentRunningError: “Stowmere is already running
// (process N).” when another agent holds it. A socket left there by an agent that crashed is
// replaced; a live agent's never is, as the lock is held.
AgentSeat claimAgentSeat(const EnvironmentLookup& environment, const std::filesystem::path& folder);

}  // namespace stowmere::agent
