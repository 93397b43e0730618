// `stowmere run`: the agent. It builds the application as the panel does, with its monitors, and
// stays on the main loop, asleep until the system has news (a display connected, a wake, an
// unlock) or a command-line client asks something on its socket. What it tells a user it prints:
// each notice and each notification one line on standard output; each automatic decision is a
// line of its log on standard error. Clients that follow it get all of that, and every progress
// label, as events.

#include <CLI/CLI.hpp>
#include <optional>

#include "agent/agent_host.h"
#include "agent/agent_seat.h"
#include "agent/status_document.h"
#include "app/composition.h"
#include "cli/command.h"
#include "cli/model_session.h"

namespace stowmere::cli {
namespace {

ExitStatus run(const CommandContext& context) {
  std::optional<agent::AgentSeat> seat;
  try {
    const auto desktop = agent::desktopIdentity(
        chooseWindowSystem(context.options.windowSystem, context.environment,
                           windowSystemBackends()),
        context.environment);
    seat.emplace(agent::claimAgentSeat(context.environment, profilesFolder(context), desktop));
  } catch (const Failure& failure) {
    return reportFailure(context, failure.errorDescription());
  }

  agent::AgentOutput output(context.streams.out, context.options.json);
  ServiceReplacements replacements;
  replacements.notifications = &output.notifications();
  return inSession(
      context, WindowSystemNeed::required,
      [&](ModelSession& session) {
        // An agent on a desktop also shows its notifications there, where a notification
        // server runs.
        const auto desktopNotifications = connectDesktopNotifications(session.loop());
        output.alsoDeliverTo(desktopNotifications.get());
        agent::AgentHost host(std::move(seat->socket), session.model(), session.loop(),
                              session.windowSystemChoice(), context.environment, output);
        session.onChange([&host] { host.modelChanged(); });
        context.streams.err << session.state().runtimeMessage << '\n';
        session.runAgent([&host] { host.stop(); });
        // The session outlives the host and the notification service: nothing may reach them
        // any more.
        session.onChange({});
        output.alsoDeliverTo(nullptr);
        return ExitStatus::success;
      },
      true, replacements);
}

}  // namespace

CommandRegistration addAgentCommand(CLI::App& app) {
  return {app.add_subcommand("run", "stay running as the agent"), run};
}

}  // namespace stowmere::cli
