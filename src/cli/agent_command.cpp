// `stowmere run`: the agent. It builds the application as the panel does, with its monitors, and
// stays on the main loop, asleep until the system has news (a display connected, a wake, an
// unlock). What it tells a user it prints: each notice and each notification one line on standard
// output; each automatic decision is a line of its log on standard error.

#include <CLI/CLI.hpp>
#include <csignal>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>

#include "app/notifications.h"
#include "cli/command.h"
#include "cli/model_session.h"
#include "model/localization.h"
#include "platform/locations.h"
#include "platform/posix/instance_lock.h"

namespace stowmere::cli {
namespace {

// A notice or notification on one line: the support code that a notice keeps on a line of its
// own follows the message.
std::string oneLine(std::string text) {
  for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
    text.replace(at, 1, " · ");
  return text;
}

// The agent's user notifications, printed as they are posted: "TITLE: BODY", or with --json
// {"notification": {"title", "body"}}.
class PrintedNotifications final : public UserNotificationDelivering {
 public:
  PrintedNotifications(std::ostream& out, bool json) : out_(out), json_(json) {}

  void deliver(const std::string& title, const std::string& body) override {
    if (json_) {
      out_ << nlohmann::json{{"notification", {{"title", title}, {"body", body}}}}.dump();
    } else {
      out_ << oneLine(title) << ": " << oneLine(body);
    }
    out_ << std::endl;  // a reader of the pipe sees each line as it comes
  }
  void requestAuthorization() override {}

 private:
  std::ostream& out_;
  bool json_;
};

// Where the layouts live, for the one-agent-per-folder rule.
std::filesystem::path profilesFolder(const CommandContext& context) {
  if (!context.options.dataDir.empty()) return context.options.dataDir;
  return defaultProfilesDirectory(context.environment, nativeLocationConvention());
}

ExitStatus run(const CommandContext& context) {
  std::optional<InstanceLock> lock;
  try {
    auto acquired =
        InstanceLock::acquire(agentLockPath(context.environment, profilesFolder(context)));
    if (const auto* holder = std::get_if<std::int64_t>(&acquired)) {
      return reportFailure(
          context, *holder > 0 ? localized("Stowmere is already running (process {}).", *holder)
                               : localized("Stowmere is already running."));
    }
    lock.emplace(std::move(std::get<InstanceLock>(acquired)));
  } catch (const Failure& failure) {
    return reportFailure(context, failure.errorDescription());
  }

  auto& out = context.streams.out;
  const bool json = context.options.json;
  PrintedNotifications notifications(out, json);
  ServiceReplacements replacements;
  replacements.notifications = &notifications;
  return inSession(
      context, WindowSystemNeed::required,
      [&](ModelSession& session) {
        session.onNotice([&](const UserNotice& notice) {
          if (json) {
            out << nlohmann::json{{"notice", noticeJson(notice)}}.dump();
          } else {
            out << oneLine(notice.message);
          }
          out << std::endl;
        });
        context.streams.err << session.state().runtimeMessage << '\n';
        session.runAgent();
        return ExitStatus::success;
      },
      true, replacements);
}

}  // namespace

CommandRegistration addAgentCommand(CLI::App& app) {
  return {app.add_subcommand("run", "stay running as the agent"), run};
}

}  // namespace stowmere::cli
