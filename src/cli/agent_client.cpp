#include "cli/agent_client.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <filesystem>

#include "agent/agent_output.h"
#include "agent/status_document.h"
#include "cli/model_session.h"
#include "model/localization.h"
#include "platform/posix/unix_line_socket.h"
#include "platform/locations.h"

namespace stowmere::cli {
namespace {

using namespace std::chrono_literals;

// How long a client waits for the agent's greeting: an agent that doesn't greet is stuck.
constexpr auto kGreetingPatience = 10s;

// A connection to the agent of the command's layout folder that has greeted, or why there is
// none: nothing when no agent listens, a message when one does but can't be talked to.
struct Connection {
  std::optional<LineSocketClient> socket;
  agent::Hello hello;
  std::optional<std::string> failure;
};

Connection connectToAgent(const CommandContext& context) {
  Connection connection;
  SocketPeerCredentials peers;
  try {
    if (auto socket = LineSocketClient::connect(
            agentSocketPath(context.environment, profilesFolder(context)), peers)) {
      connection.socket.emplace(std::move(*socket));
    }
  } catch (const ForeignSocketError& error) {
    connection.failure = error.errorDescription();
    return connection;
  } catch (const Failure&) {
    // No usable socket path (no home folder, a path too long): no agent can listen there either.
    return connection;
  }
  if (!connection.socket) return connection;
  try {
    const auto line = connection.socket->readLine(kGreetingPatience);
    if (!line) {
      connection.failure = localized("The agent closed the connection without answering.");
      return connection;
    }
    const auto message = agent::decodeMessage(*line);
    if (const auto* error = std::get_if<agent::ErrorAnswer>(&message)) {
      connection.failure = error->message;
    } else if (const auto* hello = std::get_if<agent::Hello>(&message)) {
      connection.hello = *hello;
      if (hello->version != agent::kProtocolVersion) {
        connection.failure = localized(
            "The running agent (process {}) speaks version {} of the agent protocol, and this "
            "stowmere version {}. Restart the agent (“stowmere run”) so that both are the same "
            "version of Stowmere.",
            hello->pid, hello->version, agent::kProtocolVersion);
      }
    } else {
      connection.failure = localized("The agent didn’t greet as Stowmere’s agent does.");
    }
  } catch (const Failure& failure) {
    connection.failure = failure.errorDescription();
  }
  return connection;
}

// Reads the agent's answers to one request: progress labels on standard error, then the result.
ExitStatus awaitResult(const CommandContext& context, LineSocketClient& socket,
                       const std::function<ExitStatus(const agent::Result&)>& print) {
  while (const auto line = socket.readLine()) {
    const auto message = agent::decodeMessage(*line);
    if (const auto* progress = std::get_if<agent::Progress>(&message)) {
      context.streams.err << progress->label << std::endl;
    } else if (const auto* result = std::get_if<agent::Result>(&message)) {
      return print(*result);
    } else if (const auto* error = std::get_if<agent::ErrorAnswer>(&message)) {
      // Turned away before it ran (the agent is ending, or has too much to do): nothing was done.
      if (error->code == "stopping" || error->code == "busy") {
        return printOutcome(context, outcomeOf(UserNotice{UserNotice::Kind::warning,
                                                          error->message},
                                               OutcomeClass::refused));
      }
      return reportFailure(context, error->message);
    }
  }
  return reportFailure(context, localized("The agent stopped before it answered."));
}

ExitStatus followEvents(const CommandContext& context) {
  auto connection = connectToAgent(context);
  const auto fail = [&](const std::string& message) {
    // Like every line of the stream, the failure is one JSON object on one line.
    if (context.options.json) {
      context.streams.out << nlohmann::json{{"notice", agent::noticeToJson(
                                                           {UserNotice::Kind::failure, message})}}
                                 .dump()
                          << std::endl;
    } else {
      context.streams.err << message << std::endl;
    }
    return ExitStatus::failure;
  };
  if (connection.failure) return fail(*connection.failure);
  if (!connection.socket) {
    return fail(
        localized("Stowmere’s agent isn’t running, so there are no events to follow. Start it with "
                  "“stowmere run”."));
  }
  try {
    connection.socket->send(agent::encodeRequest({agent::Command::events, {}}));
    while (const auto line = connection.socket->readLine()) {
      const auto message = agent::decodeMessage(*line);
      if (const auto* event = std::get_if<agent::Event>(&message)) {
        if (context.options.json) {
          context.streams.out << agent::eventToJson(*event).dump();
        } else {
          context.streams.out << agent::eventLine(*event);
        }
        context.streams.out << std::endl;  // a status bar reads each line as it comes
      } else if (const auto* error = std::get_if<agent::ErrorAnswer>(&message)) {
        return fail(error->message);
      }
    }
  } catch (const Failure& failure) {
    return fail(failure.errorDescription());
  }
  return ExitStatus::success;  // the agent ended
}

ExitStatus undo(const CommandContext& context) {
  const auto print = [&](const agent::Result& result) {
    return printOutcome(context, outcomeOf(result.notice, result.outcome));
  };
  if (const auto status = throughAgent(context, {agent::Command::undo, {}}, print)) return *status;
  return reportFailure(context,
                       localized("There’s nothing to undo: only the running agent (“stowmere "
                                 "run”) keeps the positions from before an apply."));
}

}  // namespace

std::optional<ExitStatus> throughAgent(
    const CommandContext& context, const agent::Request& request,
    const std::function<ExitStatus(const agent::Result&)>& print) {
  auto connection = connectToAgent(context);
  if (connection.failure) return reportFailure(context, *connection.failure);
  if (!connection.socket) return std::nullopt;
  // A command for another desktop than the agent's has nothing to wait for; one that names no
  // desktop at all works on the agent's.
  const auto own = agent::desktopIdentity(
      chooseWindowSystem(context.options.windowSystem, context.environment, windowSystemBackends()),
      context.environment);
  if (own && own != connection.hello.windowSystem) return std::nullopt;
  try {
    connection.socket->send(agent::encodeRequest(request));
    return awaitResult(context, *connection.socket, print);
  } catch (const Failure& failure) {
    return reportFailure(context, failure.errorDescription());
  }
}

CommandRegistration addEventsCommand(CLI::App& app) {
  return {app.add_subcommand("events",
                             "follow the running agent's notices, progress and "
                             "automatic decisions, one line each"),
          followEvents};
}

CommandRegistration addUndoCommand(CLI::App& app) {
  return {app.add_subcommand("undo", "put the windows back where they were before the last apply"),
          undo};
}

}  // namespace stowmere::cli
