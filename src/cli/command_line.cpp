#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <vector>

#include "cli/command.h"
#include "model/errors.h"

namespace stowmere::cli {

ExitStatus runCommandLine(const std::vector<std::string>& args, Streams streams,
                          const EnvironmentLookup& environment) {
  GlobalOptions options;
  CLI::App app{"Stowmere puts application windows back where they belong.", "stowmere"};
  app.require_subcommand(1);
  // The global options may also follow the command (`stowmere list --json`); every command
  // inherits this from the app as it is added.
  app.fallthrough();
  addLocationOptions(app, options);
  app.add_flag("--json", options.json, "print one JSON object on stdout");
  app.set_version_flag("--version", "stowmere " STOWMERE_VERSION, "print the version and exit");

  std::vector<CommandRegistration> commands{addListCommand(app)};
  for (auto& command : addLayoutCommands(app)) commands.push_back(std::move(command));
  commands.push_back(addUndoCommand(app));
  commands.push_back(addAgentCommand(app));
  commands.push_back(addEventsCommand(app));
  commands.push_back(addSimCommand(app));

  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 reads them backwards
    app.parse(std::move(reversed));
  } catch (const CLI::Success& answered) {
    // --help (the help of the command that was asked about) or --version.
    app.exit(answered, streams.out, streams.err);
    return ExitStatus::success;
  } catch (const CLI::ParseError& error) {
    streams.err << "stowmere: " << error.what() << "\nRun “stowmere --help” for usage.\n";
    return ExitStatus::usage;
  }

  const CommandContext context{options, streams, environment};
  for (const auto& command : commands) {
    if (!command.subcommand->parsed()) continue;
    try {
      return command.action(context);
    } catch (const Failure& failure) {
      streams.err << failure.errorDescription() << '\n';
      return ExitStatus::failure;
    }
  }
  return ExitStatus::usage;
}

}  // namespace stowmere::cli
