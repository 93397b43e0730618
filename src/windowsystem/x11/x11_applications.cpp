#include "windowsystem/x11/x11_applications.h"

#include <algorithm>

#include "model/errors.h"
#include "windowsystem/x11/x11_windows.h"

namespace stowmere::x11 {
std::optional<std::string> applicationIdentity(DesktopApplications& applications,
                                               const DesktopEntryIndex& index,
                                               const ClientWindow& client) {
  const auto entry = applications.desktopEntryForProcess(
      index, static_cast<std::int32_t>(client.pid), {client.windowInstance, client.windowClass});
  if (entry) return entry;
  // A program that doesn't name its process may still say how it was started.
  if (client.pid <= 0 && !client.command.empty()) {
    if (auto byCommand = index.matchProcess({"", client.command})) return byCommand;
  }
  if (!client.windowClass.empty()) return client.windowClass;
  return std::nullopt;
}

void X11ApplicationIdentifier::expireLocked() {
  const auto now = clock_.now();
  if (now - keptSince_ < kKeptFor) return;
  byClient_.clear();
  byProcess_.clear();
  seen_.clear();
  index_.reset();
  keptSince_ = now;
}

void X11ApplicationIdentifier::rememberClients(const std::vector<ClientWindow>& clients) {
  std::lock_guard lock(mutex_);
  expireLocked();
  for (const auto& client : clients) {
    if (client.exists) seen_.emplace(processOf(client), client);
  }
}

std::optional<std::string> X11ApplicationIdentifier::identityOf(const ClientWindow& client) {
  const ClientKey key{processOf(client), client.windowInstance, client.windowClass};
  std::shared_ptr<const DesktopEntryIndex> index;
  {
    std::lock_guard lock(mutex_);
    expireLocked();
    if (const auto known = byClient_.find(key); known != byClient_.end()) return known->second;
    if (!index_) index_ = applications_.index();
    index = index_;
  }
  auto identity = applicationIdentity(applications_, *index, client);
  std::lock_guard lock(mutex_);
  byClient_[key] = identity;
  return identity;
}

std::optional<std::string> X11ApplicationIdentifier::bundleIdentifierForProcess(
    std::int32_t processIdentifier) {
  std::optional<ClientWindow> shown;  // a window of the process from a reading just taken
  {
    std::lock_guard lock(mutex_);
    expireLocked();
    if (const auto known = byProcess_.find(processIdentifier); known != byProcess_.end())
      return known->second;
    if (const auto seen = seen_.find(processIdentifier); seen != seen_.end()) shown = seen->second;
  }
  if (shown) {
    auto answer = identityOf(*shown);
    std::lock_guard lock(mutex_);
    byProcess_.emplace(processIdentifier, answer);
    return answer;
  }
  // One reading answers for every process that shows a window.
  std::optional<std::string> answer;
  try {
    std::map<std::int64_t, std::optional<std::string>> found;
    for (const auto& client : readClientWindows(connection_, readClientList(connection_))) {
      if (!client.exists || found.contains(processOf(client))) continue;
      found[processOf(client)] = identityOf(client);
    }
    if (const auto own = found.find(processIdentifier); own != found.end()) answer = own->second;
    std::lock_guard lock(mutex_);
    byProcess_.merge(found);
  } catch (const Failure&) {
    // No client list to look in: the process shows no windows this reading can see.
  }
  return answer;
}

bool X11ApplicationIdentifier::hasWindowsOf(const std::string& identifier) {
  try {
    for (const auto& client : readClientWindows(connection_, readClientList(connection_))) {
      if (client.exists && identityOf(client) == identifier) return true;
    }
  } catch (const Failure&) {
  }
  return false;
}

namespace {

// `_NET_ACTIVE_WINDOW`; nothing when no window is active or the window manager doesn't say.
std::optional<xcb_window_t> activeWindow(X11Connection& connection) {
  xcb_window_t active = XCB_NONE;
  auto* e = connection.ewmh();
  if (!xcb_ewmh_get_active_window_reply(e, xcb_ewmh_get_active_window(e, connection.screenNumber()),
                                        &active, nullptr) ||
      active == XCB_NONE) {
    return std::nullopt;
  }
  return active;
}

}  // namespace

std::set<std::string> X11ApplicationLauncher::launchApplications(
    const std::vector<std::string>& bundleIdentifiers, const RestoreCancellationToken& cancellation,
    double timeoutSeconds) {
  {
    std::lock_guard lock(mutex_);
    focusBefore_ = activeWindow(connection_);
  }
  return launcher_.launchApplications(bundleIdentifiers, cancellation, timeoutSeconds);
}

void X11ApplicationLauncher::openedApplicationsSettled(const std::set<std::string>& opened) {
  std::optional<xcb_window_t> before;
  {
    std::lock_guard lock(mutex_);
    before.swap(focusBefore_);
  }
  const auto now = activeWindow(connection_);
  if (!before || !now || *now == *before) return;
  try {
    // Only a window of an opened application is made to give the focus back: the user may have
    // moved it themselves meanwhile. The window that had it must still be a client window.
    const auto clients = readClientList(connection_);
    if (std::find(clients.begin(), clients.end(), *before) == clients.end()) return;
    const auto active = readClientWindows(connection_, {*now});
    if (active.empty() || !active.front().exists) return;
    const auto identity = identifier_.identityOf(active.front());
    if (!identity || !opened.contains(*identity)) return;
  } catch (const Failure&) {
    return;
  }
  // Source 2: a tool acting for the user, which window managers obey over focus-stealing rules.
  xcb_ewmh_request_change_active_window(connection_.ewmh(), connection_.screenNumber(), *before,
                                        XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME, *now);
  xcb_flush(connection_.get());
}

bool X11ApplicationLauncher::isApplicationRunning(const std::string& bundleIdentifier) {
  return launcher_.isApplicationRunning(bundleIdentifier) ||
         identifier_.hasWindowsOf(bundleIdentifier);
}

}  // namespace stowmere::x11
