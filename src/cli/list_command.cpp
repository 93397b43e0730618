#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "model/localization.h"
#include "model/profile_json.h"
#include "platform/locations.h"
#include "platform/posix/posix_file_system.h"
#include "storage/profile_store.h"

namespace stowmere::cli {
namespace {

std::string countText(std::int64_t count, std::string_view one, std::string_view many) {
  return count == 1 ? localized(one) : localized(many, count);
}

ExitStatus listLayouts(const CommandContext& context) {
  const auto& options = context.options;
  std::filesystem::path folder =
      options.dataDir.empty()
          ? defaultProfilesDirectory(context.environment, nativeLocationConvention())
          : std::filesystem::path(options.dataDir);
  PosixFileSystem fileSystem;
  ProfileStore store(fileSystem, std::move(folder));
  const auto profiles = store.loadProfiles();
  auto& out = context.streams.out;

  if (options.json) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& profile : profiles) array.push_back(profileToJson(profile));
    out << nlohmann::json{{"profiles", std::move(array)}}.dump(2) << '\n';
    return ExitStatus::success;
  }
  if (profiles.empty()) {
    out << localized("No layouts saved yet.") << '\n';
    return ExitStatus::success;
  }
  for (const auto& profile : profiles) {
    const auto displays = static_cast<std::int64_t>(profile.displayUUIDs().size());
    const auto windows = static_cast<std::int64_t>(profile.placements.size());
    out << profile.name << " · " << countText(displays, "1 display", "{} displays") << " · "
        << countText(windows, "1 window", "{} windows") << '\n';
  }
  return ExitStatus::success;
}

}  // namespace

CommandRegistration addListCommand(CLI::App& app) {
  return {app.add_subcommand("list", "list the saved layouts, newest first"), listLayouts};
}

}  // namespace stowmere::cli
