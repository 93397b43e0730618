#pragma once

// The agent's side of its socket: what command-line clients ask of the running agent goes
// through the model's own commands, as the panel's buttons do, so the agent's undo snapshot and
// applied layout stay right, and each request is answered from its command's own outcome. One
// operation runs at a time: a request that comes while the model is busy (another client's, an
// automatic apply) waits its turn, in the order they came, except that a client's next request lets
// every other client's waiting one go first; a few may wait per client and in all, and one beyond
// is answered "busy" at once. `status` is answered at once from the model's state. A request the agent has received runs
// to its end even if its client goes away; only the answer is then dropped. Clients that asked for
// events are told every notice, notification, progress label and automatic decision as it
// happens.

#include <cstdint>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "agent/agent_protocol.h"
#include "app/app_model.h"
#include "platform/logging.h"

namespace stowmere::agent {

using ClientId = std::uint64_t;

// The agent's connections, as the dispatcher answers them.
class ClientConnections {
 public:
  virtual ~ClientConnections() = default;
  // Sends one line (without its line feed); a client that is gone is ignored.
  virtual void send(ClientId client, std::string line) = 0;
  // Closes the connection once what was sent to it has gone out.
  virtual void close(ClientId client) = 0;
};

// Tells every client that follows the agent.
class EventPublishing {
 public:
  virtual ~EventPublishing() = default;
  virtual void publish(const Event& event) = 0;
};

class RequestDispatcher final : public EventPublishing {
 public:
  // `status` builds the document a status request is answered with; `log` gets one line per
  // request, so the agent's log says who moved the windows.
  RequestDispatcher(AppModel& model, ClientConnections& clients, Hello hello,
                    std::function<nlohmann::json()> status, Logging& log);
  RequestDispatcher(const RequestDispatcher&) = delete;
  RequestDispatcher& operator=(const RequestDispatcher&) = delete;

  void connected(ClientId client);
  void received(ClientId client, std::string_view line);
  // The client sent a line longer than the protocol allows: it is told so, and closed.
  void tooLong(ClientId client);
  void disconnected(ClientId client);
  // Whether the client waits for something from the agent: a request's answer, or events. A
  // connection that doesn't may be closed when it falls silent or room is needed for another.
  bool serves(ClientId client) const;
  // Called after every change of the model's state: the running request's progress labels, and
  // the next waiting request once the model is idle.
  void modelChanged();
  void publish(const Event& event) override;
  // The agent is ending: waiting and new requests are refused; the running one still gets its
  // result.
  void stop();

 private:
  struct Waiting {
    ClientId client = 0;
    Request request;
  };
  struct Running {
    ClientId client = 0;
    std::optional<std::string> label;  // the last progress label it was sent
  };

  void handle(ClientId client, std::string_view line);
  void startNext();
  void start(Waiting waiting);
  // The running request's command completed: its client is answered from the outcome.
  void finished(ClientId client, Command command, const CommandOutcome& outcome);
  void answer(ClientId client, const Message& message);

  AppModel& model_;
  ClientConnections& clients_;
  Hello hello_;
  std::function<nlohmann::json()> status_;
  Logging& log_;
  std::deque<Waiting> waiting_;
  std::optional<Running> running_;
  std::set<ClientId> connected_;
  std::set<ClientId> followers_;
  bool starting_ = false;  // a request's command is being called
  bool stopping_ = false;
  std::optional<ClientId> lastStarted_;  // whose request ran last, for taking turns
  std::optional<std::string> labelSeen_;
};

}  // namespace stowmere::agent
