#pragma once

// The agent: one per user and layout folder, holding its lock, serving command-line clients on
// its socket and telling whoever follows it each notice, notification, progress label and
// automatic decision. `stowmere run` is this with its output on standard output; the panel app is
// this with its views on top. What the agent tells its user it also prints: each notice and each
// notification one line on standard output (one JSON object with --json); each automatic decision
// is a line of its log on standard error.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include "agent/agent_protocol.h"
#include "agent/agent_requests.h"
#include "app/app_model.h"
#include "app/notifications.h"
#include "app/window_system_backends.h"
#include "model/errors.h"
#include "platform/environment.h"
#include "platform/logging.h"
#include "platform/main_loop.h"
#include "platform/posix/instance_lock.h"
#include "platform/posix/unix_line_socket.h"

namespace stowmere::agent {

// The agent's place, taken before the application is built: the one-agent lock and the listening
// socket. A command started meanwhile waits in the socket's backlog instead of running beside
// the agent.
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

// What the agent tells its user: printed, and published to the clients that follow it while a
// host serves them. Also the agent's notifications (printed as they are posted: "TITLE: BODY")
// and its log (standard error; automatic decisions are published too).
class AgentOutput {
 public:
  AgentOutput(std::ostream& out, bool json);
  ~AgentOutput();
  AgentOutput(const AgentOutput&) = delete;
  AgentOutput& operator=(const AgentOutput&) = delete;

  void print(const Event& event);
  void publish(const Event& event);
  UserNotificationDelivering& notifications();
  Logging& logging();
  // Also posts the notifications on the desktop (its notification server), besides printing
  // them; nothing stops that. The service must outlive its use here.
  void alsoDeliverTo(UserNotificationDelivering* desktop) { desktop_ = desktop; }

 private:
  friend class AgentHost;
  class Notifications;
  class Log;

  std::ostream& out_;
  bool json_;
  RequestDispatcher* dispatcher_ = nullptr;
  UserNotificationDelivering* desktop_ = nullptr;
  std::unique_ptr<Notifications> notifications_;
  std::unique_ptr<Log> log_;
};

// Serves the seat's socket for a running model: its requests go to the model's commands, one at
// a time. The seat's lock stays with the caller, held until the application has ended.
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

  AgentOutput& output_;
  SocketPeerCredentials peers_;
  std::unique_ptr<LineSocketServer> server_;
  std::unique_ptr<SocketBridge> bridge_;
  std::unique_ptr<RequestDispatcher> dispatcher_;
};

// Ends the agent on SIGINT or SIGTERM, or when its user quits it, without leaving anything
// half-done: a running apply is cancelled through its token and `end` is called once the model is
// idle; a second request calls it at once (the background runner still waits for the cancelled
// apply). `stopping` is called at the first request.
class AgentShutdown {
 public:
  AgentShutdown(MainLoop& loop, AppModel& model, std::function<void()> stopping,
                std::function<void()> end);
  AgentShutdown(const AgentShutdown&) = delete;
  AgentShutdown& operator=(const AgentShutdown&) = delete;

  // What a signal does.
  void requestStop();
  // Called after every change of the model's state.
  void modelChanged();

 private:
  AppModel& model_;
  std::function<void()> stopping_;
  std::function<void()> end_;
  bool requested_ = false;
  bool waiting_ = false;
};

// The desktop a window system choice works on, as the agent's greeting names it:
// "sim:/absolute/world.json", "x11:DISPLAY", "macos"; nothing when none was chosen.
std::optional<std::string> desktopIdentity(const WindowSystemChoice& choice,
                                           const EnvironmentLookup& environment);

// What `status --json` prints (without a notice): the runtime, the setup conditions, the
// displays and the window system. The agent answers a status request with it.
nlohmann::json statusDocument(const AppModelState& state, const WindowSystemChoice& choice);

// An event as one line: a notice's message, a notification's "TITLE: BODY", a progress label, or
// an automatic decision's log line.
std::string eventLine(const Event& event);

// A notice or notification text on one line: the support code a notice keeps on a line of its own
// follows the message after " · ".
std::string oneLine(std::string text);

}  // namespace stowmere::agent
