/*
 * Sits between the client connections and AppModel. A connection is greeted with Hello; each
 * received line is decoded and then answered at once (status, errors), added to the followers
 * (events), or queued. Queued requests run one at a time, and only while the model isn't busy;
 * startNext alternates between clients. start calls the model command with a callback that leads
 * to finished, which sends the Result and starts the next request. modelChanged sends new busy
 * labels as progress events to the followers and as Progress to the running request's client.
 * starting_ stops finished and modelChanged from starting requests while start is still on the
 * stack.
 */
#include "agent/agent_requests.h"

#include <algorithm>
#include <fmt/format.h>

#include "model/errors.h"
#include "model/localization.h"

namespace stowmere::agent {
namespace {

// The request as the log line names it.
std::string described(const Request& request) {
  switch (request.command) {
    case Command::apply: return fmt::format("apply “{}”", request.name);
    case Command::save: return fmt::format("save “{}”", request.name);
    case Command::update: return fmt::format("update “{}”", request.name);
    case Command::undo: return "undo";
    case Command::status: return "status";
    case Command::events: return "events";
    case Command::plan: return fmt::format("dry run of “{}”", request.name);
    case Command::rename: return fmt::format("rename “{}” to “{}”", request.name, request.newName);
    case Command::remove: return fmt::format("delete “{}”", request.name);
    case Command::recover: return fmt::format("recover “{}”", request.name);
    case Command::automatic:
      return fmt::format("automatic apply of “{}” {}", request.name, request.on ? "on" : "off");
  }
  return "";
}

}  // namespace

// labelSeen_ starts at the current busy label, so a label already showing is not published as new.
RequestDispatcher::RequestDispatcher(AppModel& model, ClientConnections& clients, Hello hello,
                                     std::function<nlohmann::json()> status, Logging& log)
    : model_(model),
      clients_(clients),
      hello_(std::move(hello)),
      status_(std::move(status)),
      log_(log),
      labelSeen_(model.state().busyLabel) {}

void RequestDispatcher::answer(ClientId client, const Message& message) {
  // A client that has disconnected gets nothing: only clients in connected_ are sent to.
  if (connected_.contains(client)) clients_.send(client, encodeMessage(message));
}

void RequestDispatcher::connected(ClientId client) {
  connected_.insert(client);
  answer(client, hello_);
}

void RequestDispatcher::received(ClientId client, std::string_view line) {
  try {
    handle(client, line);
  } catch (const std::exception& error) {
    // Nothing a client sends may end the agent: what went wrong is its answer and a log line.
    log_.error("Agent", fmt::format("a request failed: {}", error.what()));
    answer(client, ErrorAnswer{"failed", describeFailure(std::current_exception())});
  }
}

void RequestDispatcher::handle(ClientId client, std::string_view line) {
  auto decoded = decodeRequest(line);
  if (const auto* error = std::get_if<ErrorAnswer>(&decoded)) {
    answer(client, *error);
    // Only an over-long line also closes the connection; other malformed lines leave it open.
    if (error->code == "too-long") clients_.close(client);
    return;
  }
  auto request = std::get<Request>(std::move(decoded));
  // After stop(), every decoded request is refused, status and events included.
  if (stopping_) {
    answer(client, ErrorAnswer{"stopping", localized("The agent is stopping.")});
    return;
  }
  log_.info("Agent", fmt::format("request: {}", described(request)));
  switch (request.command) {
    case Command::status:
      // A reading, not an operation: answered at once from the model's state, which follows the
      // displays and the layouts as they change; nothing is read again for it.
      answer(client, Result{.status = status_()});
      return;
    // No answer is sent: the client only receives the events published from now on.
    case Command::events: followers_.insert(client); return;
    default: {
      // Only this client's waiting requests are counted, not its running one, so a client with 4
      // waiting is refused its fifth.
      const auto own = std::count_if(waiting_.begin(), waiting_.end(),
                                     [client](const Waiting& w) { return w.client == client; });
      if (waiting_.size() >= kMaxWaiting ||
          static_cast<std::size_t>(own) >= kMaxWaitingPerClient) {
        answer(client, busyAnswer());
        return;
      }
      waiting_.push_back({client, std::move(request)});
      // While starting_ is set, the startNext loop already on the stack picks the new request up
      // once start returns.
      if (!starting_) startNext();
    }
  }
}

void RequestDispatcher::tooLong(ClientId client) {
  answer(client, tooLongAnswer());
  clients_.close(client);
}

void RequestDispatcher::disconnected(ClientId client) {
  connected_.erase(client);
  followers_.erase(client);
}

bool RequestDispatcher::serves(ClientId client) const {
  return (running_ && running_->client == client) || followers_.contains(client) ||
         std::any_of(waiting_.begin(), waiting_.end(),
                     [client](const Waiting& w) { return w.client == client; });
}

// Sent straight to the connections, without the connected_ check that answer makes.
void RequestDispatcher::publish(const Event& event) {
  const auto line = encodeMessage(event);
  for (const auto follower : followers_) clients_.send(follower, line);
}

void RequestDispatcher::modelChanged() {
  const auto& state = model_.state();
  // Only a label that is set and differs from the last one seen is published; labelSeen_ also
  // follows the label back to none.
  if (state.busyLabel && state.busyLabel != labelSeen_) publish(ProgressEvent{*state.busyLabel});
  labelSeen_ = state.busyLabel;
  if (running_) {
    // Each new label once, as the command line prints them in its own process.
    if (state.busyLabel && state.busyLabel != running_->label)
      answer(running_->client, Progress{*state.busyLabel});
    running_->label = state.busyLabel;
  }
  // A change may mean the model is no longer busy, so a waiting request may start now.
  if (!starting_) startNext();
}

void RequestDispatcher::startNext() {
  // An automatic apply keeps the model busy too: the request waits until it has ended.
  while (!running_ && !waiting_.empty() && !model_.state().isBusy) {
    // Turns: the first request of a client other than the one whose request ran last, if any.
    auto next = std::find_if(waiting_.begin(), waiting_.end(),
                             [this](const Waiting& w) { return w.client != lastStarted_; });
    // If every waiting request is from the last client, its first one runs.
    if (next == waiting_.end()) next = waiting_.begin();
    auto chosen = std::move(*next);
    waiting_.erase(next);
    lastStarted_ = chosen.client;
    start(std::move(chosen));
  }
}

void RequestDispatcher::start(Waiting waiting) {
  starting_ = true;
  // Set before the model call, so modelChanged during the call already sends Progress to this
  // client.
  running_ = Running{waiting.client, std::nullopt};
  const auto command = waiting.request.command;
  auto done = [this, client = waiting.client, command](const CommandOutcome& outcome) {
    finished(client, command, outcome);
  };
  try {
    // Another command may have changed the stored layouts since the agent last read them.
    model_.refresh();
    const auto& name = waiting.request.name;
    switch (command) {
      case Command::save:
        model_.setProfileName(name);
        model_.saveCurrentLayout(done);
        break;
      case Command::update: model_.updateProfile(model_.layoutNamed(name), done); break;
      case Command::apply: model_.applyProfile(model_.layoutNamed(name), done); break;
      case Command::plan: model_.planApply(model_.layoutNamed(name), done); break;
      case Command::undo: model_.undoLastLayout(done); break;
      case Command::rename:
        model_.renameProfile(model_.layoutNamed(name), waiting.request.newName, done);
        break;
      case Command::remove: model_.deleteProfile(model_.layoutNamed(name), done); break;
      case Command::recover: model_.recoverPreviousVersion(model_.layoutNamed(name), done); break;
      case Command::automatic:
        model_.setAutomaticApply(model_.layoutNamed(name), waiting.request.on, done);
        break;
      case Command::status:
      case Command::events: break;
    }
  } catch (const Failure& failure) {
    // The layout it names isn't there: refused before any command ran.
    done(outcomeOf(UserNotice{UserNotice::Kind::failure, failure.errorDescription()}));
  }
  // Cleared only after the model call has returned, whether the callback has run or not.
  starting_ = false;
}

void RequestDispatcher::finished(ClientId client, Command command,
                                 const CommandOutcome& outcome) {
  running_.reset();
  // The result copies the outcome's class, notice and report.
  Result result{.outcome = outcome.outcomeClass, .notice = outcome.notice, .report = outcome.report};
  // Only a dry run carries a plan, described with the model's display naming.
  if (command == Command::plan && outcome.plan)
    result.plan = planAnswer(*outcome.plan, model_.displayNaming());
  answer(client, result);
  // Skipped while start is still running; the caller's startNext loop continues then.
  if (!starting_) startNext();
}

// Waiting requests are refused and dropped; a running one goes on and still gets its result.
void RequestDispatcher::stop() {
  stopping_ = true;
  for (const auto& waiting : waiting_)
    answer(waiting.client, ErrorAnswer{"stopping", localized("The agent is stopping.")});
  waiting_.clear();
}

}  // namespace stowmere::agent
