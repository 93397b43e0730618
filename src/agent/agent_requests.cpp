#include "agent/agent_requests.h"

#include <fmt/format.h>

#include "model/errors.h"
#include "model/localization.h"

namespace stowmere::agent {
namespace {

std::string described(const Request& request) {
  switch (request.command) {
    case Command::apply: return fmt::format("apply “{}”", request.name);
    case Command::save: return fmt::format("save “{}”", request.name);
    case Command::update: return fmt::format("update “{}”", request.name);
    case Command::undo: return "undo";
    case Command::status: return "status";
    case Command::events: return "events";
    case Command::plan: return fmt::format("dry run of “{}”", request.name);
  }
  return "";
}

}  // namespace

std::string nothingToUndoMessage() { return localized("There’s nothing to undo."); }

RequestDispatcher::RequestDispatcher(AppModel& model, ClientConnections& clients, Hello hello,
                                     std::function<nlohmann::json()> status, Logging& log)
    : model_(model),
      clients_(clients),
      hello_(std::move(hello)),
      status_(std::move(status)),
      log_(log),
      noticesSeen_(model.state().noticesSet),
      labelSeen_(model.state().busyLabel) {}

void RequestDispatcher::answer(ClientId client, const Message& message) {
  if (connected_.contains(client)) clients_.send(client, encodeMessage(message));
}

void RequestDispatcher::connected(ClientId client) {
  connected_.insert(client);
  answer(client, hello_);
}

void RequestDispatcher::received(ClientId client, std::string_view line) {
  auto decoded = decodeRequest(line);
  if (const auto* error = std::get_if<ErrorAnswer>(&decoded)) {
    answer(client, *error);
    if (error->code == "too-long") clients_.close(client);
    return;
  }
  auto request = std::get<Request>(std::move(decoded));
  if (stopping_) {
    answer(client, ErrorAnswer{"stopping", localized("The agent is stopping.")});
    return;
  }
  log_.info("Agent", fmt::format("request: {}", described(request)));
  switch (request.command) {
    case Command::status: {
      // A reading, not an operation: answered at once, fresh unless an operation is reading the
      // window system right now.
      if (!model_.state().isBusy) model_.refresh();
      answer(client, Result{.status = status_()});
      return;
    }
    case Command::events: followers_.insert(client); return;
    default:
      waiting_.push_back({client, std::move(request)});
      if (!starting_) startNext();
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

void RequestDispatcher::publish(const Event& event) {
  const auto line = encodeMessage(event);
  for (const auto follower : followers_) clients_.send(follower, line);
}

void RequestDispatcher::modelChanged() {
  const auto& state = model_.state();
  if (state.noticesSet != noticesSeen_) {
    noticesSeen_ = state.noticesSet;
    if (state.notice) publish(NoticeEvent{*state.notice});
  }
  if (state.busyLabel && state.busyLabel != labelSeen_) publish(ProgressEvent{*state.busyLabel});
  labelSeen_ = state.busyLabel;

  if (running_) {
    // Each new label once, as the command line prints them in its own process.
    if (state.busyLabel && state.busyLabel != running_->label)
      answer(running_->client, Progress{*state.busyLabel});
    running_->label = state.busyLabel;
    if (state.isBusy) running_->becameBusy = true;
    if (starting_ || state.isBusy) return;
    finish();
  }
  if (!starting_) startNext();
}

void RequestDispatcher::startNext() {
  // An automatic apply keeps the model busy too: the request waits until it has ended.
  while (!running_ && !waiting_.empty() && !model_.state().isBusy) {
    auto next = std::move(waiting_.front());
    waiting_.pop_front();
    start(std::move(next));
  }
}

void RequestDispatcher::start(Waiting waiting) {
  starting_ = true;
  running_ = Running{waiting.client, waiting.request, 0, false, std::nullopt};
  std::optional<UserNotice> refusal;
  try {
    // Another command may have changed the stored layouts since the agent last read them.
    model_.refresh();
    running_->noticesBefore = model_.state().noticesSet;
    const auto& name = waiting.request.name;
    switch (waiting.request.command) {
      case Command::save:
        model_.setProfileName(name);
        model_.saveCurrentLayout();
        break;
      case Command::update: model_.updateProfile(model_.layoutNamed(name)); break;
      case Command::apply: model_.applyProfile(model_.layoutNamed(name)); break;
      case Command::plan: model_.planApply(model_.layoutNamed(name)); break;
      case Command::undo:
        if (!model_.state().undoSnapshot) {
          refusal = UserNotice{UserNotice::Kind::failure, nothingToUndoMessage()};
        } else {
          model_.undoLastLayout();
        }
        break;
      case Command::status:
      case Command::events: break;
    }
  } catch (const Failure& failure) {
    refusal = UserNotice{UserNotice::Kind::failure, failure.errorDescription()};
  }
  starting_ = false;
  if (refusal) {
    answer(running_->client, Result{.notice = std::move(refusal)});
    running_.reset();
    return;
  }
  if (model_.state().isBusy) {
    running_->becameBusy = true;
    return;
  }
  finish();
}

void RequestDispatcher::finish() {
  const auto running = std::move(*running_);
  running_.reset();
  const auto& state = model_.state();
  Result result;
  if (state.noticesSet != running.noticesBefore) result.notice = state.notice;
  // The report is this request's only when its apply ran; otherwise it is an earlier one's.
  if (running.request.command == Command::apply && running.becameBusy)
    result.report = state.lastRestoreReport;
  if (running.request.command == Command::plan && running.becameBusy && state.lastRestorePlan) {
    result.plan = planAnswer(*state.lastRestorePlan, model_.displayNaming());
  }
  answer(running.client, result);
}

void RequestDispatcher::stop() {
  stopping_ = true;
  for (const auto& waiting : waiting_)
    answer(waiting.client, ErrorAnswer{"stopping", localized("The agent is stopping.")});
  waiting_.clear();
}

}  // namespace stowmere::agent
