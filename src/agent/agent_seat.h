#pragma once

// The agent's place, taken before the application is built: the one-agent locks (one for its
// layout folder, whose socket clients find it by, and one for its desktop) and the listening
// socket. A command started meanwhile waits in the socket's backlog instead of running beside the
// agent.

#include <filesystem>
#include <optional>
#include <string>

#include "model/errors.h"
#include "platform/environment.h"
#include "platform/posix/instance_lock.h"
#include "platform/posix/unix_line_socket.h"

namespace stowmere::agent {

struct AgentSeat {
  InstanceLock lock;
  std::optional<InstanceLock> desktopLock;
  ListeningSocket socket;
};

// Another agent holds the layout folder or the desktop.
class AgentRunningError final : public DescribedFailure {
 public:
  using DescribedFailure::DescribedFailure;
};

// Takes the seat for the layout folder and the desktop (as `desktopIdentity` names it; nothing
// when none was chosen), or throws AgentRunningError: “Stowmere is already running (process N).”
// when another agent holds either, whatever its layout folder. A socket left there by an agent
// that crashed is replaced; a live agent's never is, as the lock is held.
AgentSeat claimAgentSeat(const EnvironmentLookup& environment, const std::filesystem::path& folder,
                         const std::optional<std::string>& desktop);

}  // namespace stowmere::agent
