// `stowmere sim …`: create, inspect and change a simulated desktop, playing the user (moving and
// closing windows, quitting and launching applications, plugging displays, removing Desktops)
// and the system (wake and unlock notifications). Each command is one transaction on the world
// file, so scripts and other stowmere processes always see a whole, consistent desktop.

#include <CLI/CLI.hpp>
#include <deque>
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

// What a subcommand's arguments and options are read into.
struct SimArguments {
  // The world file that every subcommand takes as PATH.
  std::string path;
  // Used by init; stays "demo" when --preset isn't given.
  std::string preset = "demo";
  bool json = false;
  std::int64_t window = 0;
  // Filled by the DISPLAY argument or by the --display option, depending on the subcommand, since
  // both write this one field.
  std::string display;
  // Shared in the same way by N and --desktop; both check for a positive number, so 0 is left only
  // when neither was given.
  std::int64_t desktop = 0;
  // The raw --frame text; it is parsed again where it is used, after the option's check has
  // accepted it.
  std::string frame;
  std::string application;
  // Empty without --seed, in which case shuffle draws a seed from the random device.
  std::optional<std::uint64_t> seed;
  // Set when the subcommand is registered; `given` reads it, so it must be set before any lookup.
  const CLI::App* command = nullptr;  // the subcommand's parser

  // Tells a value typed on the command line from a field's default, which the value alone can't
  // do.
  bool given(const char* option) const { return command->count(option) > 0; }
};

// "X,Y,W,H" in global points; width and height above 0.
std::optional<WindowFrame> parseFrame(const std::string& text) {
  std::vector<double> values;
  std::stringstream stream(text);
  std::string part;
  // Each comma-separated part must be a number that stod reads whole and that is finite: "1x"
  // stops stod early and is refused, "inf" is refused as not finite, and a part stod can't read at
  // all is caught as an exception.
  while (std::getline(stream, part, ',')) {
    try {
      std::size_t used = 0;
      values.push_back(std::stod(part, &used));
      if (used != part.size() || !std::isfinite(values.back())) return std::nullopt;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  // Exactly four numbers are needed, with width and height above 0; X and Y may be negative or
  // zero.
  if (values.size() != 4 || !text.ends_with(part) || values[2] <= 0 || values[3] <= 0) {
    return std::nullopt;
  }
  return WindowFrame{values[0], values[1], values[2], values[3]};
}

// The arguments and options a subcommand takes after PATH.
enum class Parameter {
  window,         // WINDOW
  application,    // APP
  display,        // DISPLAY
  desktopNumber,  // N
  preset,         // --preset
  json,           // --json
  toDisplay,      // --display
  toDesktop,      // --desktop
  toFrame,        // --frame
  seed,           // --seed
};

// Binds one parameter to its field in `arguments`. The parser writes there when it parses, so
// `arguments` must stay at the same address for as long as the parser lives.
void addParameter(CLI::App& command, Parameter parameter, SimArguments& arguments) {
  switch (parameter) {
    case Parameter::window:
      command.add_option("WINDOW", arguments.window, "a window number")->required();
      break;
    case Parameter::application:
      command.add_option("APP", arguments.application, "its bundle identifier")->required();
      break;
    case Parameter::display:
      command.add_option("DISPLAY", arguments.display, "the display's UUID")->required();
      break;
    case Parameter::desktopNumber:
      command.add_option("N", arguments.desktop, "the Desktop's number")
          ->required()
          ->check(CLI::PositiveNumber);
      break;
    case Parameter::preset:
      // Limits the preset to the two names the help lists; anything else is a usage error from the
      // parser.
      command.add_option("--preset", arguments.preset, "demo or empty")
          ->check(CLI::IsMember({"demo", "empty"}));
      break;
    case Parameter::json:
      command.add_flag("--json", arguments.json, R"(print {"displays", "spaces", "windows"})");
      break;
    case Parameter::toDisplay:
      command.add_option("--display", arguments.display, "the display's UUID");
      break;
    case Parameter::toDesktop:
      command.add_option("--desktop", arguments.desktop, "Desktop N of the display")
          ->check(CLI::PositiveNumber);
      break;
    case Parameter::toFrame:
      // The check runs parseFrame, so a bad frame is refused by the parser with the text it got,
      // and it never reaches a world change; CLI11 reads an empty string as success.
      command.add_option("--frame", arguments.frame, "X,Y,W,H in global points")
          ->check([](const std::string& text) {
            return parseFrame(text) ? std::string()
                                    : "expected X,Y,W,H with W and H above 0, got " + text;
          });
      break;
    case Parameter::seed:
      command.add_option("--seed", arguments.seed, "the same seed gives the same shuffle");
      break;
  }
}

using SimAction = std::function<ExitStatus(const CommandContext&, const SimArguments&)>;

// One `sim` subcommand: `stowmere sim NAME PATH …`.
struct SimRow {
  const char* name;
  const char* description;
  std::vector<Parameter> parameters;  // after PATH, in the order the help lists them
  // Called with the values this row's parser read, once that parser has matched.
  SimAction action;
};

// With --json this prints one info notice object; otherwise it prints just the message.
// Subcommands that reach this point report success.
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
  // Each change opens the world file afresh over the real disk, locking and clock. The change
  // receives the wall time read when update calls it back, so the change and any event it appends
  // share one time.
  PosixFileSystem fileSystem;
  PosixFileLocking locking;
  SystemClock clock;
  WorldFile file(arguments.path, fileSystem, locking, clock);
  file.update([&](World& world) { change(world, clock.wallTime()); });
}

ExitStatus initCommand(const CommandContext& context, const SimArguments& a) {
  PosixFileSystem fileSystem;
  PosixFileLocking locking;
  WorldFile::create(a.path, *presetWorld(a.preset), fileSystem, locking);
  // Reports the path and the preset used, which is "demo" when --preset is absent.
  return report(context, localized("Created the simulated desktop “{}” ({}).", a.path, a.preset));
}

ExitStatus showCommand(const CommandContext& context, const SimArguments& a) {
  World shown;
  WallTime now;
  // Reads through the same update call as the changes, copying the world and the time out, so the
  // picture shows one whole world; this change leaves the world as it found it.
  changeWorld(a, [&](World& world, WallTime time) {
    shown = world;
    now = time;
  });
  // Either the subcommand's own --json or the global option selects JSON.
  if (a.json || context.options.json) {
    context.streams.out << jsonio::dumpPretty(snapshotJson(shown)) << '\n';
  } else {
    context.streams.out << renderPicture(shown, now);
  }
  return ExitStatus::success;
}

// The subcommands that play the user or the system change the world once and report what they
// did.
using UserAction = std::string (*)(World&, WallTime, const SimArguments&);

// Turns a user action into a subcommand action: it applies the action in one world update, keeps
// the message the action returns, and reports that message after the update has finished.
SimAction reporting(UserAction act) {
  return [act](const CommandContext& context, const SimArguments& arguments) {
    std::string message;
    changeWorld(arguments,
                [&](World& world, WallTime now) { message = act(world, now, arguments); });
    return report(context, message);
  };
}

std::string moveCommand(World& world, WallTime, const SimArguments& a) {
  UserMove request;
  // Only the options actually given fill the request, so a move can change the display, the
  // Desktop or the frame alone; with none given, the request stays default-constructed.
  if (a.given("--display")) request.displayUUID = a.display;
  if (a.given("--desktop")) request.desktop = a.desktop;
  if (a.given("--frame")) request.frame = parseFrame(a.frame);
  userMoveWindow(world, a.window, request);
  return localized("Moved window {}.", a.window);
}

std::string closeCommand(World& world, WallTime, const SimArguments& a) {
  userCloseWindow(world, a.window);
  return localized("Closed window {}.", a.window);
}

std::string quitCommand(World& world, WallTime, const SimArguments& a) {
  userQuitApplication(world, a.application);
  // The name is read from the world after the quit, so the message uses the application's own name
  // rather than the identifier typed.
  return localized("{} quit.", world.application(a.application).name);
}

std::string launchCommand(World& world, WallTime now, const SimArguments& a) {
  userLaunchApplication(world, a.application, now);
  return localized("{} is running.", world.application(a.application).name);
}

std::string disconnectCommand(World& world, WallTime now, const SimArguments& a) {
  userDisconnectDisplay(world, a.display, now);
  return localized("Display {} was disconnected.", a.display);
}

std::string connectCommand(World& world, WallTime now, const SimArguments& a) {
  userConnectDisplay(world, a.display, now);
  return localized("Display {} was connected.", a.display);
}

std::string removeDesktopCommand(World& world, WallTime, const SimArguments& a) {
  userRemoveDesktop(world, a.display, a.desktop);
  return localized("Desktop {} of display {} was removed.", a.desktop, a.display);
}

std::string shuffleCommand(World& world, WallTime, const SimArguments& a) {
  // Without --seed a random seed is drawn and printed, so passing that number back with --seed
  // gives the same shuffle again.
  const std::uint64_t seed = a.seed ? *a.seed : std::random_device{}();
  userShuffle(world, seed);
  return localized("The windows were shuffled (seed {}).", seed);
}

std::string wakeCommand(World& world, WallTime now, const SimArguments&) {
  // Wake and unlock only append an event of that kind at the current time; nothing else in the
  // world changes.
  appendEvent(world, "wake", now);
  return localized("The system woke up.");
}

std::string unlockCommand(World& world, WallTime now, const SimArguments&) {
  appendEvent(world, "unlock", now);
  return localized("The session was unlocked.");
}

// One row per sim subcommand; addSimCommand builds one parser per row, in this order, and the help
// lists them that way.
std::vector<SimRow> simRows() {
  using P = Parameter;
  return {
      {"init", "create a world (never over an existing file)", {P::preset}, initCommand},
      {"show", "a picture of the desktop", {P::json}, showCommand},
      {"move",
       "move a window as its user would",
       {P::window, P::toDisplay, P::toDesktop, P::toFrame},
       reporting(moveCommand)},
      {"close", "close a window", {P::window}, reporting(closeCommand)},
      {"quit", "quit an application", {P::application}, reporting(quitCommand)},
      {"launch", "launch an application", {P::application}, reporting(launchCommand)},
      {"disconnect", "unplug a display", {P::display}, reporting(disconnectCommand)},
      {"connect", "plug a display in again", {P::display}, reporting(connectCommand)},
      {"remove-desktop",
       "remove Desktop N of a display",
       {P::display, P::desktopNumber},
       reporting(removeDesktopCommand)},
      {"shuffle",
       "scatter every window over displays, Desktops and frames",
       {P::seed},
       reporting(shuffleCommand)},
      {"wake", "play the system's wake notification", {}, reporting(wakeCommand)},
      {"unlock", "play the session-unlock notification", {}, reporting(unlockCommand)},
  };
}

// A subcommand as the parser holds it: its row and the values its parser reads into.
struct SimSubcommand {
  SimRow row;
  SimArguments arguments;
};

}  // namespace

CommandRegistration addSimCommand(CLI::App& app) {
  // Exactly one subcommand must follow "sim"; the parser rejects zero or more than one.
  auto* sim = app.add_subcommand("sim", "create, inspect and change a simulated desktop");
  sim->require_subcommand(1);
  // A deque, so that the values the parsers write into stay where they are as rows are added.
  auto subcommands = std::make_shared<std::deque<SimSubcommand>>();
  for (auto& row : simRows()) {
    // The row is moved into the deque before its parser is bound, so every option points into the
    // deque's element. The registration's action holds the shared pointer, which keeps those
    // elements alive as long as the parsers.
    auto& [added, arguments] = subcommands->emplace_back(SimSubcommand{std::move(row), {}});
    auto* command = sim->add_subcommand(added.name, added.description);
    arguments.command = command;
    // PATH is added first and the row's parameters after it, so positional arguments are read in
    // that order: PATH, then WINDOW, APP or DISPLAY, then N.
    command->add_option("PATH", arguments.path, "the world file")->required();
    for (const auto parameter : added.parameters) addParameter(*command, parameter, arguments);
  }
  // Runs the row whose parser matched. require_subcommand(1) ensures one did; when none matched,
  // the usage status is returned.
  return {sim, [subcommands](const CommandContext& context) {
            for (const auto& [row, arguments] : *subcommands) {
              if (arguments.command->parsed()) return row.action(context, arguments);
            }
            return ExitStatus::usage;
          }};
}

}  // namespace stowmere::cli
