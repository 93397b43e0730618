#pragma once

// One run of the application for one command: the application built over the machine's file
// system, clock and event loop exactly as the panel's is, so a command does what the panel's
// button does and prints the outcome the model's command completes with.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/application_session.h"
#include "cli/command.h"

namespace stowmere::cli {

// What a command needs of the window system.
enum class WindowSystemNeed {
  required,   // acts on windows: fails without a usable window system
  reported,   // reports on it: runs either way and shows why it is unavailable
  storeOnly,  // works on the stored layouts alone when there is no usable window system
};

class ModelSession {
 public:
  // Builds the application and so starts its model. Fails (Failure) when the layout folder or a
  // required window system can't be used, with the reason the model gives. Only the agent's
  // session (`run`) runs automatic checks.
  // `replacements` name services the session's application uses instead of its own (the
  // agent's printed notifications).
  ModelSession(const CommandContext& context, WindowSystemNeed need, bool runsAgent = false,
               const ServiceReplacements& replacements = {});
  ~ModelSession();
  ModelSession(const ModelSession&) = delete;
  ModelSession& operator=(const ModelSession&) = delete;

  AppModel& model() { return session_.model(); }
  const AppModelState& state() { return model().state(); }
  const WindowSystemChoice& windowSystemChoice() const { return session_.windowSystemChoice(); }

  // The stored layout of that name (trimmed and composed as names are stored), or the
  // not-found error with the name as given.
  StowmereProfile layoutNamed(const std::string& name);

  // Calls one command of the model with a completion and runs the event loop until it has
  // completed, printing each new progress label on the error stream meanwhile; its outcome.
  CommandOutcome run(const std::function<void(CommandCompletion)>& command);
  // Calls `observer` after every change of the model's state, after the session's own handling;
  // an empty one ends that.
  void onChange(std::function<void()> observer) { changeObserver_ = std::move(observer); }
  // Runs the event loop as the agent until SIGINT or SIGTERM. A running apply is then cancelled
  // through its token, and the loop ends once the model is idle, so nothing is left half-done.
  // `stopping` is called at the first signal.
  void runAgent(std::function<void()> stopping = {});
  // The main loop, for signal watches and more descriptors, and the file watching over it.
  MainLoop& loop() { return session_.loop(); }
  FileWatching& fileWatching() { return session_.fileWatching(); }

 private:
  const CommandContext& context_;
  ApplicationSession session_;
  bool waiting_ = false;
  std::optional<std::string> lastLabel_;
  std::function<void()> changeObserver_;
  std::function<void()> shutdownObserver_;
};

// Runs `command` in a session; failures before the model could act are reported like notices.
ExitStatus inSession(const CommandContext& context, WindowSystemNeed need,
                     const std::function<ExitStatus(ModelSession&)>& command,
                     bool runsAgent = false, const ServiceReplacements& replacements = {});

// Prints a command's outcome (human: its notice on stdout, a failure on stderr; --json: always
// one object with `outcome`, `notice` when there is one, and the extra members) and returns the
// exit status its class means. In-process and through the agent alike (an agent's answer names
// its outcome). A refusal with nothing to show says that nothing was done.
ExitStatus printOutcome(const CommandContext& context, const CommandOutcome& outcome,
                        nlohmann::json extra = nlohmann::json::object());

// The layout folder the options name, for the one-agent-per-folder rule and the agent's socket.
std::filesystem::path profilesFolder(const CommandContext& context);

// Reports a failure that never reached the model (a bad name, a missing window system) the way
// a failure notice is reported.
ExitStatus reportFailure(const CommandContext& context, const std::string& message);

}  // namespace stowmere::cli
