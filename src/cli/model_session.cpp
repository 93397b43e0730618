/*
 * Builds one application session per command and drives it. The constructor installs a change
 * handler that echoes each new busy label on the error stream and forwards every change to the
 * shutdown and change observers. It then refuses to go on when the layout store, or a required
 * window system, is missing. `run` and `runAgent` spin the session's event loop until a command
 * completes or the agent shuts down. `inSession`, `reportFailure` and `printOutcome` turn failures
 * and outcomes into printed text or JSON and an exit status.
 */
#include "cli/model_session.h"

#include "agent/agent_protocol.h"
#include "agent/agent_shutdown.h"
#include "model/errors.h"
#include "model/localization.h"
#include "model/profile_name.h"

namespace stowmere::cli {

namespace {

// Maps an outcome class to the process exit status; a refusal counts as a warning, the same as a
// warning outcome.
ExitStatus exitStatusOf(OutcomeClass outcomeClass) {
  switch (outcomeClass) {
    case OutcomeClass::failure: return ExitStatus::failure;
    case OutcomeClass::warning:
    case OutcomeClass::refused: return ExitStatus::warning;
    case OutcomeClass::stopped: return ExitStatus::stopped;
    case OutcomeClass::success: return ExitStatus::success;
  }
  // Reached only for a value outside the enumerators, which is treated as a failure.
  return ExitStatus::failure;
}

// What a refusal that has nothing to show in the views tells the one who asked.
UserNotice busyRefusalNotice() {
  return {UserNotice::Kind::warning,
          localized("Nothing was done: Stowmere is busy with another operation. Try again when it "
                    "has finished.")};
}

// Why the session can't run the command: the reason the model gives.
class SessionError final : public DescribedFailure {
 public:
  using DescribedFailure::DescribedFailure;
};

}  // namespace

// With --json this is one object on stdout carrying the failure outcome and notice; otherwise it
// is the bare message on stderr. The result is always the failure status.
ExitStatus reportFailure(const CommandContext& context, const std::string& message) {
  if (context.options.json) {
    context.streams.out << nlohmann::json{{"outcome", agent::outcomeName(OutcomeClass::failure)},
                                          {"notice", agent::noticeToJson(
                                                         {UserNotice::Kind::failure, message})}}
                               .dump(2)
                        << '\n';
  } else {
    context.streams.err << message << '\n';
  }
  return ExitStatus::failure;
}

namespace {

ApplicationConfiguration configurationFor(const CommandContext& context, WindowSystemNeed need,
                                          bool runsAgent) {
  auto configuration = stowmere::configurationFor(context.options);
  // Listing and managing stored layouts needs no desktop; one that isn't there is no reason to
  // refuse.
  configuration.storeWithoutWindowSystem = need == WindowSystemNeed::storeOnly;
  configuration.runsAsAgent = runsAgent;
  return configuration;
}

}  // namespace

ModelSession::ModelSession(const CommandContext& context, WindowSystemNeed need, bool runsAgent,
                           const ServiceReplacements& replacements)
    : context_(context),
      session_(configurationFor(context, need, runsAgent), replacements, context.environment) {
  // Runs on every state change. A busy label is printed only when it differs from the last one
  // seen, so a label that stays through several changes prints once. When the label clears, the
  // stored one is reset, so the same label appearing later prints again. The shutdown observer
  // runs before the command's change observer.
  model().setChangeHandler([this] {
    const auto& label = state().busyLabel;
    if (label && label != lastLabel_) context_.streams.err << *label << '\n';
    lastLabel_ = label;
    if (shutdownObserver_) shutdownObserver_();
    if (changeObserver_) changeObserver_();
  });

  // A reporting command runs with or without a store or window system, so it skips both checks and
  // keeps the start-up notice.
  if (need == WindowSystemNeed::reported) return;
  // The runtime message keeps why the runtime couldn't be built.
  if (!model().hasProfileStore()) throw SessionError(state().runtimeMessage);
  if (need == WindowSystemNeed::required && !model().hasWindowSystem())
    throw SessionError(state().runtimeMessage);
  // Start-up notices describe the start, not the command.
  model().dismissNotice();
}

// Removes the handler, which captures this, before the session's members are destroyed.
ModelSession::~ModelSession() { model().setChangeHandler({}); }

StowmereProfile ModelSession::layoutNamed(const std::string& name) {
  return model().layoutNamed(name);
}

void ModelSession::runAgent(std::function<void()> stopping) {
  // The shutdown object lives on this frame; the observer holds it by reference and is cleared
  // once the loop returns, so the change handler never reaches it after it is gone. Shutdown ends
  // the run by quitting the loop.
  agent::AgentShutdown shutdown(loop(), model(), std::move(stopping), [this] { loop().quit(); });
  shutdownObserver_ = [&shutdown] { shutdown.modelChanged(); };
  loop().run();
  shutdownObserver_ = {};
}

// Failures thrown while building the session and failures thrown by the command are both printed
// as failure notices; exceptions of other types are not caught here.
ExitStatus inSession(const CommandContext& context, WindowSystemNeed need,
                     const std::function<ExitStatus(ModelSession&)>& command, bool runsAgent,
                     const ServiceReplacements& replacements) {
  std::unique_ptr<ModelSession> session;
  try {
    session = std::make_unique<ModelSession>(context, need, runsAgent, replacements);
  } catch (const Failure& failure) {
    return reportFailure(context, failure.errorDescription());
  }
  try {
    return command(*session);
  } catch (const Failure& failure) {
    return reportFailure(context, failure.errorDescription());
  }
}

// Works whether the command completes at once or later. An immediate completion sets `outcome`
// before the loop would start, so the loop is run only when it hasn't completed. `waiting_` tells
// a later completion to quit the loop. If the loop ends with no completion, a default outcome is
// returned.
CommandOutcome ModelSession::run(const std::function<void(CommandCompletion)>& command) {
  std::optional<CommandOutcome> outcome;
  command([this, &outcome](const CommandOutcome& completed) {
    outcome = completed;
    if (waiting_) {
      waiting_ = false;
      loop().quit();
    }
  });
  if (!outcome) {
    waiting_ = true;
    loop().run();
  }
  return outcome.value_or(CommandOutcome{});
}

ExitStatus printOutcome(const CommandContext& context, const CommandOutcome& outcome,
                        nlohmann::json extra) {
  auto notice = outcome.notice;
  // A refusal that brings no notice of its own gets the busy notice, so neither form of output is
  // silent about it.
  if (!notice && outcome.outcomeClass == OutcomeClass::refused) notice = busyRefusalNotice();
  if (context.options.json) {
    extra["outcome"] = agent::outcomeName(outcome.outcomeClass);
    if (notice) extra["notice"] = agent::noticeToJson(*notice);
    // A window title that isn't UTF-8 (X11's legacy WM_NAME) is replaced, not a crash.
    context.streams.out << extra.dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
                        << '\n';
  } else if (notice) {
    // Only failure notices go to stderr; notices of every other kind go to stdout.
    auto& stream =
        notice->kind == UserNotice::Kind::failure ? context.streams.err : context.streams.out;
    stream << notice->message << '\n';
  }
  return exitStatusOf(outcome.outcomeClass);
}

std::filesystem::path profilesFolder(const CommandContext& context) {
  return stowmere::profilesFolder(context.options.dataDir, context.environment);
}

}  // namespace stowmere::cli
