#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <optional>

#include "model/errors.h"
#include "model/localization.h"
#include "model/profile_json.h"
#include "platform/locations.h"
#include "platform/posix/posix_file_system.h"
#include "storage/profile_store.h"

namespace stowmere::cli {
namespace {

namespace fs = std::filesystem;

// What the global options say, shared by every command.
struct GlobalOptions {
  std::string windowSystem;
  std::string dataDir;
  std::string configDir;
  bool json = false;
};

std::string countText(std::int64_t count, std::string_view one, std::string_view many) {
  return count == 1 ? localized(one) : localized(many, count);
}

class ListCommand {
 public:
  ListCommand(const GlobalOptions& options, Streams streams, const EnvironmentLookup& environment)
      : options_(options), streams_(streams), environment_(environment) {}

  ExitStatus run() {
    fs::path folder = options_.dataDir.empty()
                          ? defaultProfilesDirectory(environment_, nativeLocationConvention())
                          : fs::path(options_.dataDir);
    PosixFileSystem fileSystem;
    ProfileStore store(fileSystem, std::move(folder));
    const auto profiles = store.loadProfiles();

    if (options_.json) {
      nlohmann::json array = nlohmann::json::array();
      for (const auto& profile : profiles) array.push_back(profileToJson(profile));
      streams_.out << nlohmann::json{{"profiles", std::move(array)}}.dump(2) << '\n';
      return ExitStatus::success;
    }
    if (profiles.empty()) {
      streams_.out << localized("No layouts saved yet.") << '\n';
      return ExitStatus::success;
    }
    for (const auto& profile : profiles) {
      const auto displays = static_cast<std::int64_t>(profile.displayUUIDs().size());
      const auto windows = static_cast<std::int64_t>(profile.placements.size());
      streams_.out << profile.name << " · " << countText(displays, "1 display", "{} displays")
                   << " · " << countText(windows, "1 window", "{} windows") << '\n';
    }
    return ExitStatus::success;
  }

 private:
  const GlobalOptions& options_;
  Streams streams_;
  const EnvironmentLookup& environment_;
};

bool isWindowSystemName(const std::string& value) {
  return value == "macos" || value == "x11" || (value.starts_with("sim:") && value.size() > 4);
}

}  // namespace

ExitStatus runCommandLine(const std::vector<std::string>& args, Streams streams,
                          const EnvironmentLookup& environment) {
  GlobalOptions options;
  CLI::App app{"Stowmere puts application windows back where they belong.", "stowmere"};
  app.require_subcommand(1);
  app.add_option("--window-system", options.windowSystem, "macos, x11 or sim:PATH")
      ->check([](const std::string& value) {
        return isWindowSystemName(value) ? std::string()
                                         : "expected macos, x11 or sim:PATH, got " + value;
      });
  app.add_option("--data-dir", options.dataDir, "the layout folder");
  app.add_option("--config-dir", options.configDir, "the preferences folder");
  app.add_flag("--json", options.json, "print one JSON object on stdout");

  app.add_subcommand("list", "list the saved layouts, newest first");

  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(std::move(reversed));
  } catch (const CLI::CallForHelp&) {
    streams.out << app.help();
    return ExitStatus::success;
  } catch (const CLI::ParseError& error) {
    streams.err << "stowmere: " << error.what() << "\nRun “stowmere --help” for usage.\n";
    return ExitStatus::usage;
  }

  try {
    if (app.got_subcommand("list")) return ListCommand(options, streams, environment).run();
  } catch (const Failure& failure) {
    streams.err << failure.errorDescription() << '\n';
    return ExitStatus::failure;
  }
  return ExitStatus::usage;
}

}  // namespace stowmere::cli
