// Translation only: what a status means, and when to register, unregister or ask for approval,
// is decided by the portable `launchAtLoginStatus` and `setEnabled`.

#include "app/macos/login_item_adapter.h"

#import <Foundation/Foundation.h>
#import <ServiceManagement/ServiceManagement.h>
#include <optional>

#include "platform/macos/cocoa_errors.h"

namespace stowmere {
namespace {

// Our numbering of the statuses is the system's.
constexpr bool sameStatus(SMAppServiceStatus system, LoginItemServiceStatus ours) {
  return static_cast<std::int64_t>(system) == static_cast<std::int64_t>(ours);
}
static_assert(sameStatus(SMAppServiceStatusNotRegistered, LoginItemServiceStatus::notRegistered));
static_assert(sameStatus(SMAppServiceStatusEnabled, LoginItemServiceStatus::enabled));
static_assert(sameStatus(SMAppServiceStatusRequiresApproval,
                         LoginItemServiceStatus::requiresApproval));
static_assert(sameStatus(SMAppServiceStatusNotFound, LoginItemServiceStatus::notFound));

// Runs one change of the login item; its failure is thrown once the call's objects are released.
template <typename Change>
void change(Change call) {
  std::optional<SystemError> failure;
  @autoreleasepool {
    NSError* __autoreleasing error = nil;
    if (!call(&error)) failure = systemError(error);
  }
  if (failure) throw *failure;
}

}  // namespace

LaunchAtLoginStatus SystemLaunchAtLoginService::status() {
  return launchAtLoginStatus(static_cast<std::int64_t>(SMAppService.mainAppService.status));
}

void SystemLaunchAtLoginService::registerLoginItem() {
  change([](NSError* __autoreleasing* error) {
    return [SMAppService.mainAppService registerAndReturnError:error];
  });
}

void SystemLaunchAtLoginService::unregisterLoginItem() {
  change([](NSError* __autoreleasing* error) {
    return [SMAppService.mainAppService unregisterAndReturnError:error];
  });
}

void SystemLaunchAtLoginService::openLoginItemSettings() {
  [SMAppService openSystemSettingsLoginItems];
}

}  // namespace stowmere
