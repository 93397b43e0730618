#pragma once

// What the agent tells its user: each notice and each notification one line on standard output
// (one JSON object with --json), and the same as events to the clients that follow it. The
// notifications are also posted on the desktop where it has a notification server.

#include <memory>
#include <ostream>
#include <string>

#include "agent/agent_protocol.h"
#include "agent/agent_requests.h"
#include "app/notifications.h"

namespace stowmere::agent {

class AgentOutput {
 public:
  AgentOutput(std::ostream& out, bool json);
  ~AgentOutput();
  AgentOutput(const AgentOutput&) = delete;
  AgentOutput& operator=(const AgentOutput&) = delete;

  // One line on the output.
  void print(const Event& event);
  // To the clients that follow the agent, while something publishes to them.
  void publish(const Event& event);
  void publishTo(EventPublishing* followers) { followers_ = followers; }
  // The agent's notifications: printed ("TITLE: BODY"), published, and posted on the desktop.
  UserNotificationDelivering& notifications();
  // Also posts the notifications on the desktop (its notification server), besides printing
  // them; nothing stops that. The service must outlive its use here.
  void alsoDeliverTo(UserNotificationDelivering* desktop) { desktop_ = desktop; }

 private:
  class Notifications;

  std::ostream& out_;
  bool json_;
  EventPublishing* followers_ = nullptr;
  UserNotificationDelivering* desktop_ = nullptr;
  std::unique_ptr<Notifications> notifications_;
};

// An event as one line: a notice's message, a notification's "TITLE: BODY", a progress label, or
// an automatic decision's log line.
std::string eventLine(const Event& event);

// A notice or notification text on one line: the support code a notice keeps on a line of its own
// follows the message after " · ".
std::string oneLine(std::string text);

}  // namespace stowmere::agent
