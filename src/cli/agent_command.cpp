// `stowmere run`: the agent. It builds the application as the panel does, with its monitors, and
// stays on the main loop, asleep until the system has news (a display connected, a wake, an
// unlock) or a command-line client asks something on its socket. What it tells a user it prints:
// each notice and each notification one line on standard output; each automatic decision is a
// line of its log on standard error. Clients that follow it get all of that, and every progress
// label, as events.

#include <CLI/CLI.hpp>
#include <csignal>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <unistd.h>

#include "app/agent_protocol.h"
#include "app/agent_requests.h"
#include "app/notifications.h"
#include "cli/agent_client.h"
#include "cli/command.h"
#include "cli/model_session.h"
#include "model/localization.h"
#include "platform/linux/unix_line_socket.h"
#include "platform/locations.h"
#include "platform/posix/instance_lock.h"

namespace stowmere::cli {
namespace {

// The agent's events: printed on standard output (notices and notifications), and told to the
// clients that follow it while the dispatcher serves them.
class AgentEvents {
 public:
  AgentEvents(std::ostream& out, bool json) : out_(out), json_(json) {}

  void print(const agent::Event& event) {
    out_ << (json_ ? agent::eventToJson(event).dump(-1, ' ', false,
                                                    nlohmann::json::error_handler_t::replace)
                   : eventLine(event));
    out_ << std::endl;  // a reader of the pipe sees each line as it comes
  }
  void publish(const agent::Event& event) {
    if (dispatcher_ != nullptr) dispatcher_->publish(event);
  }
  void serve(agent::RequestDispatcher* dispatcher) { dispatcher_ = dispatcher; }

 private:
  std::ostream& out_;
  bool json_;
  agent::RequestDispatcher* dispatcher_ = nullptr;
};

// The agent's user notifications, printed as they are posted: "TITLE: BODY", or with --json
// {"notification": {"title", "body"}}.
class PrintedNotifications final : public UserNotificationDelivering {
 public:
  explicit PrintedNotifications(AgentEvents& events) : events_(events) {}

  void deliver(const std::string& title, const std::string& body) override {
    const agent::NotificationEvent event{title, body};
    events_.print(event);
    events_.publish(event);
  }
  void requestAuthorization() override {}

 private:
  AgentEvents& events_;
};

// The log on standard error, whose automatic decisions followers are told too.
class AgentLogging final : public Logging {
 public:
  explicit AgentLogging(AgentEvents& events) : events_(events) {}
  void error(std::string_view category, std::string_view message) override {
    log_.error(category, message);
  }
  void info(std::string_view category, std::string_view message) override {
    log_.info(category, message);
    if (category == "AutomaticApply") events_.publish(agent::DecisionEvent{std::string(message)});
  }

 private:
  AgentEvents& events_;
  StandardErrorLogging log_;
};

// Joins the socket server and the dispatcher: connections' lines go to the dispatcher, its
// answers to the connections.
class SocketBridge final : public LineSocketServer::Handler, public agent::ClientConnections {
 public:
  explicit SocketBridge(LineSocketServer& server) : server_(server) {}
  void serve(agent::RequestDispatcher& dispatcher) {
    dispatcher_ = &dispatcher;
    server_.serve(*this);
  }

  void connected(agent::ClientId client) override { dispatcher_->connected(client); }
  void received(agent::ClientId client, std::string line) override {
    dispatcher_->received(client, line);
  }
  void tooLong(agent::ClientId client) override { dispatcher_->tooLong(client); }
  void disconnected(agent::ClientId client) override { dispatcher_->disconnected(client); }

  void send(agent::ClientId client, std::string line) override { server_.send(client, line); }
  void close(agent::ClientId client) override { server_.close(client); }

 private:
  LineSocketServer& server_;
  agent::RequestDispatcher* dispatcher_ = nullptr;
};

ExitStatus run(const CommandContext& context) {
  std::optional<InstanceLock> lock;
  std::optional<ListeningSocket> socket;
  try {
    const auto folder = profilesFolder(context);
    auto acquired = InstanceLock::acquire(agentLockPath(context.environment, folder));
    if (const auto* holder = std::get_if<std::int64_t>(&acquired)) {
      return reportFailure(
          context, *holder > 0 ? localized("Stowmere is already running (process {}).", *holder)
                               : localized("Stowmere is already running."));
    }
    lock.emplace(std::move(std::get<InstanceLock>(acquired)));
    // Listening before the application is built: a command started meanwhile waits in the
    // socket's backlog instead of running beside the agent. A socket left there by an agent that
    // crashed is replaced; a live agent's never is, as the lock is held.
    socket.emplace(ListeningSocket::open(agentSocketPath(context.environment, folder)));
  } catch (const Failure& failure) {
    return reportFailure(context, failure.errorDescription());
  }

  AgentEvents events(context.streams.out, context.options.json);
  PrintedNotifications notifications(events);
  AgentLogging logging(events);
  ServiceReplacements replacements;
  replacements.notifications = &notifications;
  replacements.logging = &logging;
  return inSession(
      context, WindowSystemNeed::required,
      [&](ModelSession& session) {
        SocketPeerCredentials peers;
        LineSocketServer server(session.loop(), std::move(*socket), peers,
                                agent::encodeMessage(agent::refusedAnswer()),
                                {.lineBytes = agent::kMaxRequestBytes});
        SocketBridge bridge(server);
        agent::RequestDispatcher dispatcher(
            session.model(), bridge,
            agent::Hello{agent::kProtocolVersion, ::getpid(),
                         desktopIdentity(session.windowSystemChoice(), context.environment)},
            [&session] { return statusDocument(session.state(), session.windowSystemChoice()); },
            logging);
        bridge.serve(dispatcher);
        events.serve(&dispatcher);
        session.onChange([&dispatcher] { dispatcher.modelChanged(); });
        // The dispatcher tells followers of notices itself, as it sees every change.
        session.onNotice(
            [&events](const UserNotice& notice) { events.print(agent::NoticeEvent{notice}); });
        context.streams.err << session.state().runtimeMessage << '\n';
        session.runAgent([&dispatcher] { dispatcher.stop(); });
        // The session outlives the dispatcher: nothing may reach it any more.
        session.onChange({});
        events.serve(nullptr);
        return ExitStatus::success;
      },
      true, replacements);
}

}  // namespace

CommandRegistration addAgentCommand(CLI::App& app) {
  return {app.add_subcommand("run", "stay running as the agent"), run};
}

}  // namespace stowmere::cli
