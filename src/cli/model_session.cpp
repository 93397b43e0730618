#include "cli/model_session.h"

#include "app/automation_hooks.h"
#include "app/notifications.h"
#include "app/product_telemetry.h"
#include "app/space_order.h"
#include "app/system_access.h"
#include "model/errors.h"
#include "model/profile_name.h"
#include "platform/locations.h"

namespace stowmere::cli {

// What the command-line tool runs without (it prints its results instead of notifying, sends no
// telemetry, shows no overlay) and what X11 always grants.
struct ModelSession::QuietServices {
  SilentNotifications notifications;
  DisabledProductTelemetry telemetry;
  StableSpaceOrderPolicy spaceOrder;
  AlwaysTrustedAccessibility accessibility;
  NoSystemSettings settings;
  InactiveAutomation automation;
};

namespace {

std::string kindName(UserNotice::Kind kind) {
  switch (kind) {
    case UserNotice::Kind::success: return "success";
    case UserNotice::Kind::warning: return "warning";
    case UserNotice::Kind::failure: return "failure";
    case UserNotice::Kind::info: return "info";
  }
  return "info";
}

ExitStatus exitStatusOf(const std::optional<UserNotice>& notice) {
  if (!notice) return ExitStatus::success;
  switch (notice->kind) {
    case UserNotice::Kind::failure: return ExitStatus::failure;
    case UserNotice::Kind::warning: return ExitStatus::warning;
    default: return ExitStatus::success;
  }
}

// The error that a window system the session can't use raises.
class SessionError final : public DescribedFailure {
 public:
  using DescribedFailure::DescribedFailure;
};

}  // namespace

nlohmann::json noticeJson(const UserNotice& notice) {
  return {{"kind", kindName(notice.kind)}, {"message", notice.message}};
}

ExitStatus reportFailure(const CommandContext& context, const std::string& message) {
  if (context.options.json) {
    context.streams.out
        << nlohmann::json{{"notice", noticeJson({UserNotice::Kind::failure, message})}}.dump(2)
        << '\n';
  } else {
    context.streams.err << message << '\n';
  }
  return ExitStatus::failure;
}

ModelSession::ModelSession(const CommandContext& context, WindowSystemNeed need, bool runsAgent)
    : context_(context) {
  quiet_ = std::make_unique<QuietServices>();
  auto& quiet = *quiet_;
  const auto& options = context.options;
  const auto convention = nativeLocationConvention();
  const std::filesystem::path configFolder =
      options.configDir.empty() ? defaultConfigDirectory(context.environment, convention)
                                : std::filesystem::path(options.configDir);
  preferences_ = std::make_unique<JsonFilePreferences>(fileSystem_, configFolder);
  // Autostart entries live beside the preferences folder, in the session's own config folder.
  const auto xdgConfig = context.environment("XDG_CONFIG_HOME");
  const auto home = context.environment("HOME");
  const std::filesystem::path autostart =
      xdgConfig && !xdgConfig->empty() ? std::filesystem::path(*xdgConfig) / "autostart"
      : home                           ? std::filesystem::path(*home) / ".config" / "autostart"
                                       : configFolder / "autostart";
  loginItem_ = std::make_unique<XdgAutostartLoginItem>(fileSystem_, autostart, "stowmere run");

  RuntimeConfiguration configuration;
  configuration.windowSystem = chooseWindowSystem(options.windowSystem, context.environment);
  configuration.profilesDirectory = options.dataDir.empty()
                                        ? defaultProfilesDirectory(context.environment, convention)
                                        : std::filesystem::path(options.dataDir);
  if (need == WindowSystemNeed::storeOnly &&
      configuration.windowSystem.kind != WindowSystemChoice::Kind::simulated) {
    // Listing and managing stored layouts needs no desktop; the ones not built yet are no reason
    // to refuse.
    configuration.windowSystem.kind = WindowSystemChoice::Kind::none;
    configuration.storeWithoutWindowSystem = true;
  }
  runtime_ = std::make_unique<StowmereRuntimeConfigurator>(configuration, fileSystem_, clock_,
                                                           quiet.accessibility);

  model_ = std::make_unique<AppModel>(
      AppModelCollaborators{*preferences_, quiet.notifications, *loginItem_, quiet.telemetry,
                            quiet.spaceOrder, quiet.accessibility, quiet.settings, *runtime_,
                            quiet.automation, quiet.automation, quiet.automation, loop_,
                            background_, clock_},
      runsAgent);
  model_->setChangeHandler([this] {
    const auto& label = model_->state().busyLabel;
    if (label && label != lastLabel_) context_.streams.err << *label << '\n';
    lastLabel_ = label;
    if (waiting_ && !model_->state().isBusy) {
      waiting_ = false;
      loop_.quit();
    }
  });

  if (need == WindowSystemNeed::reported) return;
  // The runtime message keeps why the runtime couldn't be built.
  if (!model_->hasProfileStore()) throw SessionError(state().runtimeMessage);
  if (need == WindowSystemNeed::required && !model_->hasWindowSystem())
    throw SessionError(state().runtimeMessage);
  // Start-up notices describe the start, not the command.
  model_->dismissNotice();
}

ModelSession::~ModelSession() { model_->setChangeHandler({}); }

StowmereProfile ModelSession::layoutNamed(const std::string& name) const {
  const auto wanted = trimmedComposed(name);
  for (const auto& profile : state().profiles) {
    if (profile.name == wanted) return profile;
  }
  throw StowmereError::profileNotFound(name);
}

void ModelSession::runUntilIdle() {
  if (!model_->state().isBusy) return;
  waiting_ = true;
  loop_.run();
}

ExitStatus ModelSession::finish(nlohmann::json extra) {
  const auto& notice = state().notice;
  if (context_.options.json) {
    if (notice) extra["notice"] = noticeJson(*notice);
    context_.streams.out << extra.dump(2) << '\n';
  } else if (notice) {
    auto& stream =
        notice->kind == UserNotice::Kind::failure ? context_.streams.err : context_.streams.out;
    stream << notice->message << '\n';
  }
  return exitStatusOf(notice);
}

}  // namespace stowmere::cli
