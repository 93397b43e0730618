#include "agent/agent_host.h"

#include <csignal>
#include <filesystem>
#include <type_traits>
#include <unistd.h>
#include <variant>

#include "model/localization.h"
#include "platform/locations.h"
#include "texts/status_texts.h"

namespace stowmere::agent {

AgentSeat claimAgentSeat(const EnvironmentLookup& environment,
                         const std::filesystem::path& folder) {
  auto acquired = InstanceLock::acquire(agentLockPath(environment, folder));
  if (const auto* holder = std::get_if<std::int64_t>(&acquired)) {
    throw AgentRunningError(*holder > 0
                                ? localized("Stowmere is already running (process {}).", *holder)
                                : localized("Stowmere is already running."));
  }
  auto lock = std::move(std::get<InstanceLock>(acquired));
  return {std::move(lock), ListeningSocket::open(agentSocketPath(environment, folder))};
}

class AgentOutput::Notifications final : public UserNotificationDelivering {
 public:
  explicit Notifications(AgentOutput& output) : output_(output) {}

  void deliver(const std::string& title, const std::string& body) override {
    const NotificationEvent event{title, body};
    output_.print(event);
    output_.publish(event);
    if (output_.desktop_ != nullptr) output_.desktop_->deliver(title, body);
  }
  void requestAuthorization() override {
    if (output_.desktop_ != nullptr) output_.desktop_->requestAuthorization();
  }

 private:
  AgentOutput& output_;
};

class AgentOutput::Log final : public Logging {
 public:
  explicit Log(AgentOutput& output) : output_(output) {}
  void error(std::string_view category, std::string_view message) override {
    log_.error(category, message);
  }
  void info(std::string_view category, std::string_view message) override {
    log_.info(category, message);
    if (category == "AutomaticApply") output_.publish(DecisionEvent{std::string(message)});
  }

 private:
  AgentOutput& output_;
  StandardErrorLogging log_;
};

AgentOutput::AgentOutput(std::ostream& out, bool json)
    : out_(out),
      json_(json),
      notifications_(std::make_unique<Notifications>(*this)),
      log_(std::make_unique<Log>(*this)) {}

AgentOutput::~AgentOutput() = default;

void AgentOutput::print(const Event& event) {
  out_ << (json_ ? eventToJson(event).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                 : eventLine(event));
  out_ << std::endl;  // a reader of the pipe sees each line as it comes
}

void AgentOutput::publish(const Event& event) {
  if (dispatcher_ != nullptr) dispatcher_->publish(event);
}

UserNotificationDelivering& AgentOutput::notifications() { return *notifications_; }
Logging& AgentOutput::logging() { return *log_; }

// Joins the socket server and the dispatcher: connections' lines go to the dispatcher, its
// answers to the connections.
class AgentHost::SocketBridge final : public LineSocketServer::Handler, public ClientConnections {
 public:
  explicit SocketBridge(LineSocketServer& server) : server_(server) {}
  void serve(RequestDispatcher& dispatcher) {
    dispatcher_ = &dispatcher;
    server_.serve(*this);
  }

  void connected(ClientId client) override { dispatcher_->connected(client); }
  void received(ClientId client, std::string line) override { dispatcher_->received(client, line); }
  void tooLong(ClientId client) override { dispatcher_->tooLong(client); }
  void disconnected(ClientId client) override { dispatcher_->disconnected(client); }

  void send(ClientId client, std::string line) override { server_.send(client, line); }
  void close(ClientId client) override { server_.close(client); }

 private:
  LineSocketServer& server_;
  RequestDispatcher* dispatcher_ = nullptr;
};

AgentHost::AgentHost(ListeningSocket socket, AppModel& model, MainLoop& loop,
                     const WindowSystemChoice& choice, const EnvironmentLookup& environment,
                     AgentOutput& output)
    : output_(output) {
  server_ = std::make_unique<LineSocketServer>(
      loop, std::move(socket), peers_, encodeMessage(refusedAnswer()),
      LineSocketServer::Limits{.lineBytes = kMaxRequestBytes});
  bridge_ = std::make_unique<SocketBridge>(*server_);
  dispatcher_ = std::make_unique<RequestDispatcher>(
      model, *bridge_, Hello{kProtocolVersion, ::getpid(), desktopIdentity(choice, environment)},
      [&model, &choice] { return statusDocument(model.state(), choice); }, output.logging());
  bridge_->serve(*dispatcher_);
  output_.dispatcher_ = dispatcher_.get();
}

AgentHost::~AgentHost() { output_.dispatcher_ = nullptr; }

void AgentHost::modelChanged() { dispatcher_->modelChanged(); }
void AgentHost::stop() { dispatcher_->stop(); }

AgentShutdown::AgentShutdown(MainLoop& loop, AppModel& model, std::function<void()> stopping,
                             std::function<void()> end)
    : model_(model), stopping_(std::move(stopping)), end_(std::move(end)) {
  loop.watchSignals({SIGINT, SIGTERM}, [this](int) { requestStop(); });
}

void AgentShutdown::requestStop() {
  if (!requested_ && stopping_) stopping_();
  // A second request while an apply winds down ends at once; the background runner still waits
  // for the cancelled apply when the application ends.
  if (requested_ || !model_.state().isBusy) {
    end_();
    return;
  }
  requested_ = true;
  if (const auto token = model_.activeRestoreCancellation()) model_.cancelActiveRestore(token);
  waiting_ = true;  // modelChanged ends it once the model is idle
}

void AgentShutdown::modelChanged() {
  if (waiting_ && !model_.state().isBusy) {
    waiting_ = false;
    end_();
  }
}

std::optional<std::string> desktopIdentity(const WindowSystemChoice& choice,
                                           const EnvironmentLookup& environment) {
  if (!choice.request) return std::nullopt;
  const auto& identifier = choice.request->backend.identifier;
  if (choice.request->backend.takesPath) {
    return identifier + ":" +
           std::filesystem::absolute(choice.request->path).lexically_normal().string();
  }
  if (identifier == "x11") return "x11:" + environment("DISPLAY").value_or("");
  return identifier;
}

nlohmann::json statusDocument(const AppModelState& state, const WindowSystemChoice& choice) {
  nlohmann::json displays = nlohmann::json::array();
  for (const auto& [uuid, name] : state.connectedDisplayNamesByUUID) {
    displays.push_back({{"uuid", uuid}, {"name", name}});
  }
  nlohmann::json document{{"runtimeMessage", state.runtimeMessage},
                          {"runtimeReady", state.runtimeReady},
                          {"connectedDisplayCount", state.connectedDisplayCount},
                          {"displays", std::move(displays)}};
  const auto conditions =
      texts::setupConditions(state.accessibilityTrusted, state.separateSpacesEnabled,
                          state.spaceOrderSafetyStatus == SpaceOrderSafetyStatus::stable);
  for (const auto& condition : conditions) document[condition.key] = condition.met;
  document["windowSystem"] = {
      {"identifier",
       choice.request ? nlohmann::json(choice.request->backend.identifier) : nlohmann::json()},
      {"name", choice.name() ? nlohmann::json(*choice.name()) : nlohmann::json()},
      {"reason", choice.reason}};
  const auto optional = [](const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json();
  };
  const auto& manager = state.windowManager;
  document["windowManager"] = manager
                                  ? nlohmann::json{{"name", optional(manager->name)},
                                                   {"limitation", optional(manager->limitation)}}
                                  : nlohmann::json();
  return document;
}

std::string oneLine(std::string text) {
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
          return value.label;
        } else {
          return "[AutomaticApply] " + value.message;
        }
      },
      event);
}

}  // namespace stowmere::agent
