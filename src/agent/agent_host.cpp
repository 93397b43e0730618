/*
 * Builds the agent's socket service from three parts: a LineSocketServer on the seat's socket, a
 * SocketBridge linking it to a RequestDispatcher, and model handlers that send notices and
 * decisions to the output. Server events flow from the server through the bridge to the
 * dispatcher. The dispatcher's answers flow back through the bridge, acting as ClientConnections,
 * to the server. The constructor wires these in dependency order. The destructor clears the
 * model's handlers and the output's target.
 */
#include "agent/agent_host.h"

#include <unistd.h>

#include "agent/status_document.h"

namespace stowmere::agent {

// Joins the socket server and the dispatcher: connections' lines go to the dispatcher, its
// answers to the connections.
class AgentHost::SocketBridge final : public LineSocketServer::Handler, public ClientConnections {
 public:
  explicit SocketBridge(LineSocketServer& server) : server_(server) {}
  void serve(RequestDispatcher& dispatcher) {
    // Set before the server can call any handler method, each of which dereferences it.
    dispatcher_ = &dispatcher;
    server_.serve(*this);
  }

  void connected(ClientId client) override { dispatcher_->connected(client); }
  void received(ClientId client, std::string line) override { dispatcher_->received(client, line); }
  void tooLong(ClientId client) override { dispatcher_->tooLong(client); }
  void disconnected(ClientId client) override { dispatcher_->disconnected(client); }
  bool serves(ClientId client) const override { return dispatcher_->serves(client); }

  void send(ClientId client, std::string line) override { server_.send(client, line); }
  void close(ClientId client) override { server_.close(client); }

 private:
  LineSocketServer& server_;
  RequestDispatcher* dispatcher_ = nullptr;
};

AgentHost::AgentHost(ListeningSocket socket, AppModel& model, MainLoop& loop,
                     const WindowSystemChoice& choice, const EnvironmentLookup& environment,
                     AgentOutput& output)
    : model_(model), output_(output) {
  server_ = std::make_unique<LineSocketServer>(
      loop, std::move(socket), peers_, encodeMessage(refusedAnswer()),
      encodeMessage(busyAnswer()), LineSocketServer::Limits{.lineBytes = kMaxRequestBytes});
  // Order matters: the bridge needs the server, the dispatcher needs the bridge as its
  // ClientConnections, and serving starts only once the dispatcher exists.
  bridge_ = std::make_unique<SocketBridge>(*server_);
  dispatcher_ = std::make_unique<RequestDispatcher>(
      model, *bridge_, Hello{kProtocolVersion, ::getpid(), desktopIdentity(choice, environment)},
      [&model, &choice] { return statusDocument(model.state(), choice); }, model.logging());
  bridge_->serve(*dispatcher_);
  output_.publishTo(dispatcher_.get());
  // These handlers capture this, so the destructor clears them before the host's members are
  // destroyed.
  model_.setNoticeHandler([this](const UserNotice& notice) {
    const NoticeEvent event{notice};
    output_.print(event);
    output_.publish(event);
  });
  model_.setDecisionHandler([this](const AutomaticApplyDecision& decision) {
    output_.publish(DecisionEvent{decisionLine(decision)});
  });
}

AgentHost::~AgentHost() {
  model_.setDecisionHandler({});
  model_.setNoticeHandler({});
  output_.publishTo(nullptr);
}

void AgentHost::modelChanged() { dispatcher_->modelChanged(); }
void AgentHost::stop() { dispatcher_->stop(); }

}  // namespace stowmere::agent
