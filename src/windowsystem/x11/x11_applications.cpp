#include "windowsystem/x11/x11_applications.h"

#include "model/errors.h"
#include "windowsystem/x11/x11_windows.h"

namespace stowmere::x11 {
std::optional<std::string> applicationIdentity(DesktopApplications& applications,
                                               const ClientWindow& client) {
  const auto entry = applications.desktopEntryForProcess(
      static_cast<std::int32_t>(client.pid), {client.windowInstance, client.windowClass});
  if (entry) return entry;
  if (!client.windowClass.empty()) return client.windowClass;
  return std::nullopt;
}

std::optional<std::string> X11ApplicationIdentifier::bundleIdentifierForProcess(
    std::int32_t processIdentifier) {
  try {
    for (const auto& client : readClientWindows(connection_, readClientList(connection_))) {
      if (client.exists && client.pid == processIdentifier)
        return applicationIdentity(applications_, client);
    }
  } catch (const Failure&) {
    // No client list to look in: the process shows no windows this reading can see.
  }
  return std::nullopt;
}

bool X11ApplicationIdentifier::hasWindowsOf(const std::string& identifier) {
  try {
    for (const auto& client : readClientWindows(connection_, readClientList(connection_))) {
      if (client.exists && applicationIdentity(applications_, client) == identifier) return true;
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
