#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/model_session.h"
#include "model/localization.h"
#include "model/profile_json.h"
#include "texts/layout_details.h"

namespace stowmere::cli {
namespace {

// A layout file that can't be read is listed too, by its name (or its file's name) and what keeps
// it from being read: a layout that is there must not seem gone. The listing is then incomplete,
// which the exit status says as a warning.
ExitStatus listUnreadable(const CommandContext& context, const AppModelState& state) {
  if (state.unreadableProfileFiles.empty()) return ExitStatus::success;
  if (!context.options.json) {
    for (const auto& file : state.unreadableProfileFiles) {
      context.streams.out << file.name.value_or(file.path.filename().string()) << " · "
                          << localized("can’t be read") << "\n  " << file.reason << '\n';
    }
  }
  return ExitStatus::warning;
}

// Each layout as its card in the panel shows it: the name with its marks, the display line and
// the summary line.
ExitStatus listLayouts(const CommandContext& context) {
  std::unique_ptr<ModelSession> session;
  try {
    session = std::make_unique<ModelSession>(context, WindowSystemNeed::storeOnly);
  } catch (const Failure& failure) {
    return reportFailure(context, failure.errorDescription());
  }
  const auto& state = session->state();
  auto& out = context.streams.out;

  if (context.options.json) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& profile : state.profiles) array.push_back(profileToJson(profile));
    nlohmann::json document{{"profiles", std::move(array)}};
    for (const auto& file : state.unreadableProfileFiles) {
      document["unreadable"].push_back(
          {{"file", file.path.string()},
           {"name", file.name ? nlohmann::json(*file.name) : nlohmann::json()},
           {"message", file.reason}});
    }
    out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return listUnreadable(context, state);
  }
  if (state.profiles.empty() && state.unreadableProfileFiles.empty()) {
    out << localized("No layouts saved yet.") << '\n';
    return ExitStatus::success;
  }
  const texts::DisplayNaming naming =
      [&](const std::string& uuid, const std::optional<std::string>& saved, std::int64_t number) {
        return session->model().displayName(uuid, saved, number);
      };
  for (const auto& profile : state.profiles) {
    out << profile.name;
    if (profile.autoRestoreEnabled) out << " · " << localized("automatic");
    if (state.profilesWithPreviousVersion.contains(profile.name))
      out << " · " << localized("previous version kept");
    out << "\n  " << texts::displayLine(profile, naming) << "\n  " << texts::summaryLine(profile) << '\n';
  }
  return listUnreadable(context, state);
}

}  // namespace

CommandRegistration addListCommand(CLI::App& app) {
  return {app.add_subcommand("list", "list the saved layouts, newest first"), listLayouts};
}

}  // namespace stowmere::cli
