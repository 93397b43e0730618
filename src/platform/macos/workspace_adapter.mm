// Translation only: every decision about what to open and how long to wait is made by the
// portable launcher over these ports.

#include "platform/macos/workspace_adapter.h"

#include <utility>

#import <AppKit/AppKit.h>

#include "platform/macos/foundation_text.h"
#include "platform/macos/system_callbacks.h"

namespace stowmere {
namespace {

NSWorkspaceOpenConfiguration* openConfiguration(const WorkspaceOpenConfiguration& configuration) {
  NSWorkspaceOpenConfiguration* result = [NSWorkspaceOpenConfiguration configuration];
  result.activates = configuration.activates;
  result.addsToRecentItems = configuration.addsToRecentItems;
  result.createsNewApplicationInstance = configuration.createsNewApplicationInstance;
  return result;
}

NSURL* fileURL(const std::filesystem::path& path) {
  return [NSURL fileURLWithPath:nsString(path.string())];
}

}  // namespace

bool AppKitWorkspace::isApplicationRunning(const std::string& bundleIdentifier) {
  @autoreleasepool {
    return [NSRunningApplication runningApplicationsWithBundleIdentifier:nsString(bundleIdentifier)]
               .count > 0;
  }
}

std::optional<std::string> AppKitWorkspace::applicationURL(const std::string& bundleIdentifier) {
  @autoreleasepool {
    NSURL* url = [NSWorkspace.sharedWorkspace
        URLForApplicationWithBundleIdentifier:nsString(bundleIdentifier)];
    if (url == nil) return std::nullopt;
    return std::string(url.absoluteString.UTF8String);
  }
}

void AppKitWorkspace::openApplication(const std::string& applicationURL,
                                      const WorkspaceOpenConfiguration& configuration,
                                      OpenCompletion completion) {
  @autoreleasepool {
    __block OpenCompletion handler = std::move(completion);
    [NSWorkspace.sharedWorkspace openApplicationAtURL:[NSURL URLWithString:nsString(applicationURL)]
                                        configuration:openConfiguration(configuration)
                                    completionHandler:^(NSRunningApplication* app, NSError* error) {
                                      callFromSystem(handler, app != nil && error == nil);
                                    }];
  }
}

void AppKitWorkspace::openURLs(const std::vector<std::string>& urls,
                               const std::string& applicationURL,
                               const WorkspaceOpenConfiguration& configuration,
                               OpenCompletion completion) {
  @autoreleasepool {
    NSMutableArray<NSURL*>* list = [NSMutableArray array];
    for (const auto& url : urls) [list addObject:[NSURL URLWithString:nsString(url)]];
    __block OpenCompletion handler = std::move(completion);
    [NSWorkspace.sharedWorkspace openURLs:list
                     withApplicationAtURL:[NSURL URLWithString:nsString(applicationURL)]
                            configuration:openConfiguration(configuration)
                        completionHandler:^(NSRunningApplication* app, NSError* error) {
                          callFromSystem(handler, app != nil && error == nil);
                        }];
  }
}

std::filesystem::path AppKitWorkspace::homeDirectory() {
  @autoreleasepool {
    return std::filesystem::path(
        NSFileManager.defaultManager.homeDirectoryForCurrentUser.path.UTF8String);
  }
}

std::optional<std::filesystem::path> AppKitFolderInspector::resolvedPath(
    const std::filesystem::path& path) {
  @autoreleasepool {
    NSURL* resolved = fileURL(path).URLByStandardizingPath.URLByResolvingSymlinksInPath;
    if (resolved.path == nil) return std::nullopt;
    return std::filesystem::path(resolved.path.UTF8String);
  }
}

bool AppKitFolderInspector::isExistingDirectory(const std::filesystem::path& path) {
  @autoreleasepool {
    BOOL isDirectory = NO;
    const BOOL exists = [NSFileManager.defaultManager fileExistsAtPath:nsString(path.string())
                                                           isDirectory:&isDirectory];
    return exists && isDirectory;
  }
}

std::optional<FolderTraits> AppKitFolderInspector::folderTraits(const std::filesystem::path& path) {
  @autoreleasepool {
    NSError* error = nil;
    NSDictionary<NSURLResourceKey, id>* values =
        [fileURL(path) resourceValuesForKeys:@[ NSURLIsPackageKey, NSURLIsApplicationKey ]
                                       error:&error];
    if (values == nil) return std::nullopt;
    return FolderTraits{[values[NSURLIsPackageKey] boolValue],
                        [values[NSURLIsApplicationKey] boolValue]};
  }
}

}  // namespace stowmere
