#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/model_session.h"
#include "model/localization.h"
#include "model/profile_json.h"
#include "texts/layout_details.h"

namespace stowmere::cli {
namespace {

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
    out << nlohmann::json{{"profiles", std::move(array)}}.dump(2) << '\n';
    return ExitStatus::success;
  }
  if (state.profiles.empty()) {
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
  return ExitStatus::success;
}

}  // namespace

CommandRegistration addListCommand(CLI::App& app) {
  return {app.add_subcommand("list", "list the saved layouts, newest first"), listLayouts};
}

}  // namespace stowmere::cli
