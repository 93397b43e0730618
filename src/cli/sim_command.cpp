// `stowmere sim …`: create, inspect and change a simulated desktop, playing the user (moving and
// closing windows, quitting and launching applications, plugging displays, removing Desktops)
// and the system (wake and unlock notifications). Each command is one transaction on the world
// file, so scripts and other stowmere processes always see a whole, consistent desktop.

#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "cli/command.h"
#include "model/json_fields.h"
#include "model/localization.h"
#include "platform/posix/posix_file_locking.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/system_clock.h"
#include "windowsystem/sim/picture.h"
#include "windowsystem/sim/presets.h"
#include "windowsystem/sim/world_file.h"

namespace stowmere::cli {
namespace {

struct SimArguments {
  std::string path;
  std::string preset = "demo";
  bool json = false;
  std::int64_t window = 0;
  std::string display;
  std::int64_t desktop = 0;
  std::string frame;
  std::string application;
  std::optional<std::uint64_t> seed;
};

// "X,Y,W,H" in global points; width and height above 0.
std::optional<WindowFrame> parseFrame(const std::string& text) {
  std::vector<double> values;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, ',')) {
    try {
      std::size_t used = 0;
      values.push_back(std::stod(part, &used));
      if (used != part.size() || !std::isfinite(values.back())) return std::nullopt;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  if (values.size() != 4 || !text.ends_with(part) || values[2] <= 0 || values[3] <= 0) {
    return std::nullopt;
  }
  return WindowFrame{values[0], values[1], values[2], values[3]};
}

ExitStatus report(const CommandContext& context, const std::string& message) {
  if (context.options.json) {
    context.streams.out
        << nlohmann::json{{"notice", {{"kind", "info"}, {"message", message}}}}.dump(2) << '\n';
  } else {
    context.streams.out << message << '\n';
  }
  return ExitStatus::success;
}

// Runs one change on the world file named in the arguments, with the real clock and disk.
template <typename Change>
void changeWorld(const SimArguments& arguments, Change change) {
  PosixFileSystem fileSystem;
  PosixFileLocking locking;
  SystemClock clock;
  WorldFile file(arguments.path, fileSystem, locking, clock);
  file.update([&](World& world) { change(world, clock.wallTime()); });
}

using SimAction = std::function<ExitStatus(const CommandContext&, const SimArguments&)>;

struct SimCommand {
  CLI::App* subcommand;
  SimAction action;
};

CLI::App* withPath(CLI::App& sim, const char* name, const char* description,
                   SimArguments& arguments) {
  auto* command = sim.add_subcommand(name, description);
  command->add_option("PATH", arguments.path, "the world file")->required();
  return command;
}

void addWindowArgument(CLI::App& command, SimArguments& arguments) {
  command.add_option("WINDOW", arguments.window, "a window number")->required();
}

ExitStatus initWorld(const CommandContext& context, const SimArguments& arguments) {
  PosixFileSystem fileSystem;
  PosixFileLocking locking;
  WorldFile::create(arguments.path, *presetWorld(arguments.preset), fileSystem, locking);
  return report(context, localized("Created the simulated desktop “{}” ({}).", arguments.path,
                                   arguments.preset));
}

ExitStatus showWorld(const CommandContext& context, const SimArguments& arguments) {
  World shown;
  WallTime now;
  changeWorld(arguments, [&](World& world, WallTime time) {
    shown = world;
    now = time;
  });
  if (arguments.json || context.options.json) {
    context.streams.out << jsonio::dumpPretty(snapshotJson(shown)) << '\n';
  } else {
    context.streams.out << renderPicture(shown, now);
  }
  return ExitStatus::success;
}

}  // namespace

CommandRegistration addSimCommand(CLI::App& app) {
  auto arguments = std::make_shared<SimArguments>();
  auto& args = *arguments;
  auto* sim = app.add_subcommand("sim", "create, inspect and change a simulated desktop");
  sim->require_subcommand(1);
  std::vector<SimCommand> commands;

  auto* init = withPath(*sim, "init", "create a world (never over an existing file)", args);
  init->add_option("--preset", args.preset, "demo or empty")
      ->check(CLI::IsMember({"demo", "empty"}));
  commands.push_back({init, initWorld});

  auto* show = withPath(*sim, "show", "a picture of the desktop", args);
  show->add_flag("--json", args.json, R"(print {"displays", "spaces", "windows"})");
  commands.push_back({show, showWorld});

  auto* move = withPath(*sim, "move", "move a window as its user would", args);
  addWindowArgument(*move, args);
  move->add_option("--display", args.display, "the display's UUID");
  move->add_option("--desktop", args.desktop, "Desktop N of the display")
      ->check(CLI::PositiveNumber);
  move->add_option("--frame", args.frame, "X,Y,W,H in global points")
      ->check([](const std::string& text) {
        return parseFrame(text) ? std::string()
                                : "expected X,Y,W,H with W and H above 0, got " + text;
      });
  commands.push_back(
      {move, [move](const CommandContext& context, const SimArguments& a) {
         UserMove request;
         if (move->count("--display") > 0) request.displayUUID = a.display;
         if (move->count("--desktop") > 0) request.desktop = a.desktop;
         if (move->count("--frame") > 0) request.frame = parseFrame(a.frame);
         changeWorld(a, [&](World& world, WallTime) { userMoveWindow(world, a.window, request); });
         return report(context, localized("Moved window {}.", a.window));
       }});

  auto* close = withPath(*sim, "close", "close a window", args);
  addWindowArgument(*close, args);
  commands.push_back({close, [](const CommandContext& context, const SimArguments& a) {
                        changeWorld(
                            a, [&](World& world, WallTime) { userCloseWindow(world, a.window); });
                        return report(context, localized("Closed window {}.", a.window));
                      }});

  auto* quit = withPath(*sim, "quit", "quit an application", args);
  quit->add_option("APP", args.application, "its bundle identifier")->required();
  commands.push_back({quit, [](const CommandContext& context, const SimArguments& a) {
                        std::string name;
                        changeWorld(a, [&](World& world, WallTime) {
                          userQuitApplication(world, a.application);
                          name = world.application(a.application).name;
                        });
                        return report(context, localized("{} quit.", name));
                      }});

  auto* launch = withPath(*sim, "launch", "launch an application", args);
  launch->add_option("APP", args.application, "its bundle identifier")->required();
  commands.push_back({launch, [](const CommandContext& context, const SimArguments& a) {
                        std::string name;
                        changeWorld(a, [&](World& world, WallTime now) {
                          userLaunchApplication(world, a.application, now);
                          name = world.application(a.application).name;
                        });
                        return report(context, localized("{} is running.", name));
                      }});

  auto* disconnect = withPath(*sim, "disconnect", "unplug a display", args);
  disconnect->add_option("DISPLAY", args.display, "the display's UUID")->required();
  commands.push_back(
      {disconnect, [](const CommandContext& context, const SimArguments& a) {
         changeWorld(
             a, [&](World& world, WallTime now) { userDisconnectDisplay(world, a.display, now); });
         return report(context, localized("Display {} was disconnected.", a.display));
       }});

  auto* connect = withPath(*sim, "connect", "plug a display in again", args);
  connect->add_option("DISPLAY", args.display, "the display's UUID")->required();
  commands.push_back({connect, [](const CommandContext& context, const SimArguments& a) {
                        changeWorld(a, [&](World& world, WallTime now) {
                          userConnectDisplay(world, a.display, now);
                        });
                        return report(context, localized("Display {} was connected.", a.display));
                      }});

  auto* removeDesktop = withPath(*sim, "remove-desktop", "remove Desktop N of a display", args);
  removeDesktop->add_option("DISPLAY", args.display, "the display's UUID")->required();
  removeDesktop->add_option("N", args.desktop, "the Desktop's number")
      ->required()
      ->check(CLI::PositiveNumber);
  commands.push_back({removeDesktop, [](const CommandContext& context, const SimArguments& a) {
                        changeWorld(a, [&](World& world, WallTime) {
                          userRemoveDesktop(world, a.display, a.desktop);
                        });
                        return report(context, localized("Desktop {} of display {} was removed.",
                                                         a.desktop, a.display));
                      }});

  auto* shuffle =
      withPath(*sim, "shuffle", "scatter every window over displays, Desktops and frames", args);
  shuffle->add_option("--seed", args.seed, "the same seed gives the same shuffle");
  commands.push_back({shuffle, [](const CommandContext& context, const SimArguments& a) {
                        const std::uint64_t seed = a.seed ? *a.seed : std::random_device{}();
                        changeWorld(a, [&](World& world, WallTime) { userShuffle(world, seed); });
                        return report(context,
                                      localized("The windows were shuffled (seed {}).", seed));
                      }});

  for (const auto* kind : {"wake", "unlock"}) {
    auto* notify =
        withPath(*sim, kind,
                 std::string_view(kind) == "wake" ? "play the system's wake notification"
                                                  : "play the session-unlock notification",
                 args);
    commands.push_back(
        {notify, [kind](const CommandContext& context, const SimArguments& a) {
           changeWorld(a, [&](World& world, WallTime now) { appendEvent(world, kind, now); });
           return report(context, std::string_view(kind) == "wake"
                                      ? localized("The system woke up.")
                                      : localized("The session was unlocked."));
         }});
  }

  return {sim, [arguments, commands](const CommandContext& context) {
            for (const auto& command : commands) {
              if (command.subcommand->parsed()) return command.action(context, *arguments);
            }
            return ExitStatus::usage;
          }};
}

}  // namespace stowmere::cli
