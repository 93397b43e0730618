/*
 * Builds the model's controllers in declaration order and points the context's refreshers back at
 * the model before the first refresh. A refresh re-reads the layouts, which of them have previous
 * versions, the window manager and a display snapshot, then reports a single change. Changes to
 * the layout folder wait on the main loop until it is quiet and no operation runs. When that
 * alters which layouts apply automatically, the configuration-changed check is requested.
 */
#include "app/app_model.h"

#include "model/errors.h"
#include "model/localization.h"
#include "model/profile_name.h"
#include "texts/status_texts.h"
#include "windowsystem/window_system_controlling.h"

namespace stowmere {

AppModel::AppModel(const AppModelCollaborators& collaborators, bool runsAutomaticChecks)
    : context_(collaborators),
      telemetry_(collaborators.productTelemetry),
      checks_(context_, telemetry_, runsAutomaticChecks,
              [this](StowmereProfile layout, std::string signature, bool notifyOutcome) {
                apply_.applyAutomatically(std::move(layout), std::move(signature), notifyOutcome);
              }),
      setup_(context_, telemetry_, checks_),
      library_(context_, telemetry_, setup_, checks_),
      apply_(context_, telemetry_, setup_, checks_) {
  context_.refresher = [this] { refresh(); };
  context_.setupRefresher = [this] { setup_.refreshSetupStatus(); };
  context_.state.runtimeMessage = localized("Starting Stowmere…");
  setup_.loadPreferences();

  configureRuntimeServices();
  checks_.observeInitialScreens();
  // When configuring the runtime fails, refresh would replace its message with the shorter "can't
  // manage windows", so the message is saved here and put back after the refresh.
  const bool configured = context_.runtime.profileStore != nullptr;
  const auto configurationMessage = context_.state.runtimeMessage;
  refresh();
  // The first refresh must not hide why the runtime couldn't be built; later ones say it shorter.
  if (!configured) context_.state.runtimeMessage = configurationMessage;
  // Only the agent watches the system; a one-shot command ends before anything could change.
  if (runsAutomaticChecks) {
    setup_.startMonitor();
    checks_.startMonitors();
  }
  // The start-up check is requested whether or not the monitors were started.
  checks_.request(AutomaticTopologyCheckReason::startup);
  setup_.reportAppOpened();
}

void AppModel::refreshStatus(CommandCompletion done) {
  // While busy the refresh is skipped, but the completion is still called, with an empty outcome.
  if (!context_.state.isBusy) refresh();
  complete(done, {});
}

namespace {

// How long the layout folder must be quiet before it is read again: a sync tool or a copy
// writes several files in a row.
constexpr Duration kLayoutFolderSettle = std::chrono::milliseconds(300);

// The automatic layouts by name with the displays each is applied on.
std::set<std::pair<std::string, std::string>> automaticLayouts(
    const std::vector<StowmereProfile>& profiles) {
  std::set<std::pair<std::string, std::string>> found;
  for (const auto& profile : profiles) {
    // Keying on both name and display signature means that turning a layout's automatic apply on
    // or off, or moving it to other displays, changes the set, while edits to anything else leave
    // it unchanged.
    if (profile.autoRestoreEnabled) found.emplace(profile.name, profile.displaySignature());
  }
  return found;
}

}  // namespace

void AppModel::layoutFolderChanged() {
  // Cancelling the pending task restarts the 300 ms wait, so writes arriving 100 ms apart give one
  // read 300 ms after the last of them.
  folderFollowing_.cancel();
  folderFollowing_ = context_.services.mainLoop.postAfter(
      kLayoutFolderSettle, context_.whileAlive([this] { followLayoutFolder(); }));
}

void AppModel::followLayoutFolder() {
  // An operation reads the folder when it ends; the change is looked at once it has.
  if (context_.state.isBusy) return layoutFolderChanged();
  const auto before = automaticLayouts(context_.state.profiles);
  refresh();
  if (automaticLayouts(context_.state.profiles) != before && context_.state.automationEnabled) {
    // Retries are reset and the check requested only while automation is enabled; otherwise the
    // refreshed list is simply shown.
    checks_.resetRetryAttempts();
    checks_.request(AutomaticTopologyCheckReason::configurationChanged);
  }
}

AppModel::~AppModel() = default;

void AppModel::dismissNotice() {
  context_.setNotice(std::nullopt);
  context_.changed();
}

void AppModel::configureRuntimeServices() {
  try {
    context_.runtime = context_.services.runtime.configureRuntimeServices();
  } catch (...) {
    const auto error = std::current_exception();
    auto& state = context_.state;
    context_.runtime = {};
    state.runtimeReady = false;
    state.runtimeMessage = describeFailure(error);
    const auto code = telemetry_.failed(error, telemetryOperations::runtimeRefresh);
    context_.failureNotice(texts::supportCodeMessage(state.runtimeMessage, code));
  }
}

void AppModel::refresh() {
  auto& state = context_.state;
  const auto& runtime = context_.runtime;
  setup_.refreshSetupStatus();
  auto fail = [&](const std::exception_ptr& error) {
    state.connectedDisplayCount = 0;
    state.runtimeReady = false;
    state.runtimeMessage = describeFailure(error);
    telemetry_.failed(error, telemetryOperations::runtimeRefresh);
  };

  if (runtime.profileStore != nullptr) {
    try {
      auto listing = runtime.profileStore->listProfiles();
      state.profiles = std::move(listing.profiles);
      state.unreadableProfileFiles = std::move(listing.unreadable);
    } catch (...) {
      // A listing failure ends the refresh here, after the change is reported: the window system
      // isn't read, and the state keeps the zero count and not-ready status set by `fail`.
      fail(std::current_exception());
      context_.changed();
      return;
    }
    std::set<std::string> withPrevious;
    for (const auto& profile : state.profiles) {
      try {
        // A layout is offered for recovery only when its previous version loads without throwing.
        if (runtime.profileStore->loadPreviousVersion(profile)) withPrevious.insert(profile.name);
      } catch (const std::exception&) {
        // An unreadable previous version is no previous version to offer.
      }
    }
    state.profilesWithPreviousVersion = std::move(withPrevious);
  } else {
    state.profiles.clear();
    state.profilesWithPreviousVersion.clear();
  }

  if (state.onboardingStep != StowmereOnboardingStep::complete && !state.profiles.empty()) {
    setup_.completeOnboarding();
  }

  if (runtime.backend.windowSystem == nullptr) {
    state.windowManager.reset();
    state.connectedDisplayCount = 0;
    state.runtimeReady = false;
    state.runtimeMessage = localized("Stowmere can’t manage windows right now");
    context_.changed();
    return;
  }
  try {
    if (runtime.backend.windowManager) {
      state.windowManager = runtime.backend.windowManager();
    } else {
      state.windowManager.reset();
    }
    const auto snapshot = takeSnapshot(*runtime.backend.windowSystem);
    state.connectedDisplayCount = static_cast<std::int64_t>(snapshot.displays.size());
    state.runtimeReady = true;
    // One display gives "Ready · 1 display connected"; three give "Ready · 3 displays connected".
    state.runtimeMessage =
        state.connectedDisplayCount == 1
            ? localized("Ready · 1 display connected")
            : localized("Ready · {} displays connected", state.connectedDisplayCount);
  } catch (...) {
    fail(std::current_exception());
  }
  context_.changed();
}

StowmereProfile AppModel::layoutNamed(const std::string& name) const {
  const auto wanted = trimmedComposed(name);
  for (const auto& profile : context_.state.profiles) {
    // Both names are compared trimmed and composed, so " Desk " finds "Desk".
    if (trimmedComposed(profile.name) == wanted) return profile;
  }
  // The store says why it isn't listed (a file it can't read), or finds it written since.
  if (context_.runtime.profileStore != nullptr)
    return context_.runtime.profileStore->loadProfile(name);
  // With no store, the not-found error carries the name as the caller gave it.
  throw StowmereError::profileNotFound(name);
}

std::string AppModel::displayName(const std::string& uuid,
                                  const std::optional<std::string>& savedName,
                                  std::int64_t number) const {
  if (savedName) {
    auto trimmed = trimmedText(*savedName);
    // A saved name of only whitespace counts as none, so the connected screen's name, then
    // "Display N", is used.
    if (!trimmed.empty()) return trimmed;
  }
  const auto& names = context_.state.connectedDisplayNamesByUUID;
  const auto connected = names.find(uuid);
  if (connected != names.end() && !connected->second.empty()) return connected->second;
  return localized("Display {}", number);
}

}  // namespace stowmere
