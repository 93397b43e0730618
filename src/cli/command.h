#pragma once

// How a command of the command-line tool plugs in: it adds its subcommand (with its own options)
// to the parser and returns the action to run when the user chose it.

#include <functional>
#include <string>
#include <vector>

#include "app/command_line_options.h"
#include "cli/command_line.h"

namespace CLI {
class App;
}

namespace stowmere::cli {

// What the global options say, shared by every command.
struct GlobalOptions : LocationOptions {
  bool json = false;
};

struct CommandContext {
  const GlobalOptions& options;
  Streams streams;
  const EnvironmentLookup& environment;
};

using CommandAction = std::function<ExitStatus(const CommandContext&)>;

struct CommandRegistration {
  CLI::App* subcommand;
  CommandAction action;
};

CommandRegistration addListCommand(CLI::App& app);
CommandRegistration addSimCommand(CLI::App& app);
// show, save, update, apply, rename, delete, recover, auto and status.
std::vector<CommandRegistration> addLayoutCommands(CLI::App& app);
// run: the agent.
CommandRegistration addAgentCommand(CLI::App& app);
// undo and events: what only a running agent can answer.
CommandRegistration addUndoCommand(CLI::App& app);
CommandRegistration addEventsCommand(CLI::App& app);

}  // namespace stowmere::cli
