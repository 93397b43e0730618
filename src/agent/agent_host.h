#pragma once

// The agent: one per user and layout folder, holding its seat (agent_seat.h), serving
// command-line clients on its socket and telling whoever follows it each notice, notification,
// progress label and automatic decision. `stowmere run` is this with its output on standard
// output; the panel app is this with its views on top. What the agent tells its user it also
// prints (agent_output.h): each notice and each notification one line on standard output; each
// automatic decision is a line of its log on standard error.

#include <memory>

#include "agent/agent_output.h"
#include "agent/agent_requests.h"
#include "app/app_model.h"
#include "app/window_system_backends.h"
#include "platform/environment.h"
#include "platform/main_loop.h"
#include "platform/posix/unix_line_socket.h"

namespace stowmere::agent {

// Serves the seat's socket for a running model: its requests go to the model's commands, one at
// a time, and each is answered from its command's outcome. The model's notices are printed and
// published, its automatic decisions published, while the host lives. The seat's lock stays with
// the caller, held until the application has ended.
class AgentHost {
 public:
  AgentHost(ListeningSocket socket, AppModel& model, MainLoop& loop,
            const WindowSystemChoice& choice, const EnvironmentLookup& environment,
            AgentOutput& output);
  ~AgentHost();
  AgentHost(const AgentHost&) = delete;
  AgentHost& operator=(const AgentHost&) = delete;

  // Called after every change of the model's state.
  void modelChanged();
  // The agent is ending: waiting and new requests are refused.
  void stop();

 private:
  class SocketBridge;

  AppModel& model_;
  AgentOutput& output_;
  SocketPeerCredentials peers_;
  std::unique_ptr<LineSocketServer> server_;
  std::unique_ptr<SocketBridge> bridge_;
  std::unique_ptr<RequestDispatcher> dispatcher_;
};

}  // namespace stowmere::agent
