#pragma once

// The command line's side of the agent's socket. When an agent runs for the layout folder and
// the desktop a command works on, `apply` (with its dry run), `save`, `update`, `undo` and
// `status` go through it, so that only one operation runs at a time and the agent's undo snapshot
// and applied layout stay right; the command prints the agent's answer exactly as it prints its
// own result in-process.
// `events` follows the agent.

#include <functional>
#include <optional>
#include <string>

#include "agent/agent_protocol.h"
#include "app/window_system_backends.h"
#include "cli/command.h"

namespace stowmere::cli {

// Sends `request` to the agent of the command's layout folder and prints its progress labels on
// standard error as they arrive and its result through `print`. Nothing when no agent runs there,
// or when it works on another desktop than the command: the command then runs in-process.
std::optional<ExitStatus> throughAgent(
    const CommandContext& context, const agent::Request& request,
    const std::function<ExitStatus(const agent::Result&)>& print);

}  // namespace stowmere::cli
