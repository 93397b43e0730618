#include "windowsystem/x11/x11_applications.h"

#include "model/errors.h"
#include "windowsystem/x11/x11_windows.h"

namespace stowmere::x11 {
std::optional<std::string> applicationIdentity(DesktopApplications& applications,
                                               const DesktopEntryIndex& index,
                                               const ClientWindow& client) {
  const auto entry = applications.desktopEntryForProcess(
      index, static_cast<std::int32_t>(client.pid), {client.windowInstance, client.windowClass});
  if (entry) return entry;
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
    if (client.exists) seen_.emplace(client.pid, client);
  }
}

std::optional<std::string> X11ApplicationIdentifier::identityOf(const ClientWindow& client) {
  const ClientKey key{client.pid, client.windowInstance, client.windowClass};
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
      if (!client.exists || found.contains(client.pid)) continue;
      found[client.pid] = identityOf(client);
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

bool X11ApplicationLauncher::isApplicationRunning(const std::string& bundleIdentifier) {
  return launcher_.isApplicationRunning(bundleIdentifier) ||
         identifier_.hasWindowsOf(bundleIdentifier);
}

}  // namespace stowmere::x11
