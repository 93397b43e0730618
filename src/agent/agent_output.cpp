/*
 * Writes each agent event as one line on a stream, as compact JSON or as the plain text of
 * eventLine, and forwards it to the following clients once a publisher is set. The nested
 * Notifications adapter turns each notification into a NotificationEvent that is printed, then
 * published, then handed to the desktop service when alsoDeliverTo gave one.
 */
#include "agent/agent_output.h"

#include <type_traits>
#include <variant>

namespace stowmere::agent {

class AgentOutput::Notifications final : public UserNotificationDelivering {
 public:
  explicit Notifications(AgentOutput& output) : output_(output) {}

  void deliver(const std::string& title, const std::string& body) override {
    const NotificationEvent event{title, body};
    output_.print(event);
    output_.publish(event);
    // The desktop gets it last, so the printed line and the published event come first.
    if (output_.desktop_ != nullptr) output_.desktop_->deliver(title, body);
  }
  void requestAuthorization() override {
    if (output_.desktop_ != nullptr) output_.desktop_->requestAuthorization();
  }

 private:
  AgentOutput& output_;
};

AgentOutput::AgentOutput(std::ostream& out, bool json)
    : out_(out), json_(json), notifications_(std::make_unique<Notifications>(*this)) {}

AgentOutput::~AgentOutput() = default;

void AgentOutput::print(const Event& event) {
  // dump(-1) puts no indentation or line break in the JSON, and the replace handler substitutes
  // invalid UTF-8 instead of throwing.
  out_ << (json_ ? eventToJson(event).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                 : eventLine(event));
  out_ << std::endl;  // a reader of the pipe sees each line as it comes
}

void AgentOutput::publish(const Event& event) {
  if (followers_ != nullptr) followers_->publish(event);
}

UserNotificationDelivering& AgentOutput::notifications() { return *notifications_; }

std::string oneLine(std::string text) {
  // The next search starts at the inserted " · ", which holds no line feed, so the loop always
  // moves forward: "Quit\nE42" becomes "Quit · E42".
  for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
    text.replace(at, 1, " · ");
  return text;
}

std::string eventLine(const Event& event) {
  return std::visit(
      [](const auto& value) -> std::string {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, NoticeEvent>) {
          return oneLine(value.notice.message);
        } else if constexpr (std::is_same_v<T, NotificationEvent>) {
          return oneLine(value.title) + ": " + oneLine(value.body);
        } else if constexpr (std::is_same_v<T, ProgressEvent>) {
          // A progress label is passed as it is, without oneLine.
          return value.label;
        } else {
          // The only alternative left here is DecisionEvent.
          return "[AutomaticApply] " + value.message;
        }
      },
      event);
}

}  // namespace stowmere::agent
