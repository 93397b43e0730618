// Translation only: what a status means, and when to register, unregister or ask for approval,
// is decided by the portable `launchAtLoginStatus` and `setEnabled`.

#include "app/macos/login_item_adapter.h"

#import <Foundation/Foundation.h>
#import <ServiceManagement/ServiceManagement.h>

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

}  // namespace

LaunchAtLoginStatus SystemLaunchAtLoginService::status() {
  return launchAtLoginStatus(static_cast<std::int64_t>(SMAppService.mainAppService.status));
}

void SystemLaunchAtLoginService::registerLoginItem() {
  @autoreleasepool {
    NSError* error = nil;
    if (![SMAppService.mainAppService registerAndReturnError:&error]) throw systemError(error);
  }
}

void SystemLaunchAtLoginService::unregisterLoginItem() {
  @autoreleasepool {
    NSError* error = nil;
    if (![SMAppService.mainAppService unregisterAndReturnError:&error]) throw systemError(error);
  }
}

void SystemLaunchAtLoginService::openLoginItemSettings() {
  [SMAppService openSystemSettingsLoginItems];
}

}  // namespace stowmere
