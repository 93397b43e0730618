// Translation only: what the updater is told and what its delegate answers are decided by the
// portable update controller. Built with ARC.

#include "updates/macos/sparkle_updater.h"

#import <Sparkle/Sparkle.h>
#include <stdexcept>
#include <utility>

namespace {

NSString* toNSString(const std::string& text) {
  return [NSString stringWithUTF8String:text.c_str()];
}

// YES when there is no refusal; otherwise the refusal as the framework's error.
BOOL permitted(const std::optional<stowmere::UpdateRefusal>& refusal, NSError** error) {
  if (!refusal) return YES;
  if (error != nullptr) {
    *error = [NSError errorWithDomain:toNSString(refusal->domain)
                                 code:refusal->code
                             userInfo:@{NSLocalizedDescriptionKey : toNSString(refusal->message)}];
  }
  return NO;
}

}  // namespace

@interface StowmereUpdaterDelegate : NSObject <SPUUpdaterDelegate>
- (instancetype)initWithAnswers:(stowmere::UpdaterDelegating*)answers;
@end

@implementation StowmereUpdaterDelegate {
  stowmere::UpdaterDelegating* _answers;
}

- (instancetype)initWithAnswers:(stowmere::UpdaterDelegating*)answers {
  if ((self = [super init])) _answers = answers;
  return self;
}

- (BOOL)updaterShouldPromptForPermissionToCheckForUpdates:(SPUUpdater*)updater {
  return _answers->shouldPromptForPermissionToCheckForUpdates();
}

- (NSString*)feedURLStringForUpdater:(SPUUpdater*)updater {
  return toNSString(_answers->feedURLString());
}

- (NSArray<NSDictionary<NSString*, NSString*>*>*)feedParametersForUpdater:(SPUUpdater*)updater
                                                     sendingSystemProfile:(BOOL)sendingProfile {
  NSMutableArray<NSDictionary<NSString*, NSString*>*>* parameters = [NSMutableArray array];
  for (const auto& parameter : _answers->feedParameters(sendingProfile)) {
    [parameters addObject:@{
      @"key" : toNSString(parameter.key),
      @"value" : toNSString(parameter.value),
      @"displayKey" : toNSString(parameter.displayKey),
      @"displayValue" : toNSString(parameter.displayValue)
    }];
  }
  return parameters;
}

- (NSSet<NSString*>*)allowedChannelsForUpdater:(SPUUpdater*)updater {
  NSMutableSet<NSString*>* channels = [NSMutableSet set];
  for (const auto& channel : _answers->allowedChannels()) [channels addObject:toNSString(channel)];
  return channels;
}

- (NSArray<NSString*>*)allowedSystemProfileKeysForUpdater:(SPUUpdater*)updater {
  NSMutableArray<NSString*>* keys = [NSMutableArray array];
  for (const auto& key : _answers->allowedSystemProfileKeys()) [keys addObject:toNSString(key)];
  return keys;
}

- (BOOL)updater:(SPUUpdater*)updater
    mayPerformUpdateCheck:(SPUUpdateCheck)updateCheck
                    error:(NSError**)error {
  return permitted(_answers->mayPerformUpdateCheck(), error);
}

- (BOOL)updater:(SPUUpdater*)updater
    shouldProceedWithUpdate:(SUAppcastItem*)item
                updateCheck:(SPUUpdateCheck)updateCheck
                      error:(NSError**)error {
  std::optional<std::string> address;
  if (item.fileURL != nil) address = std::string(item.fileURL.absoluteString.UTF8String);
  return permitted(_answers->mayProceedWithUpdate(address), error);
}

- (BOOL)updater:(SPUUpdater*)updater
    shouldPostponeRelaunchForUpdate:(SUAppcastItem*)item
                 untilInvokingBlock:(void (^)(void))installHandler {
  void (^proceed)(void) = [installHandler copy];
  return _answers->shouldPostponeRelaunch([proceed] { proceed(); });
}

@end

// Key-value observation of one boolean property, current value first.
@interface StowmereBooleanObserver : NSObject
- (instancetype)initWithHandler:(std::function<void(bool)>)handler;
@end

@implementation StowmereBooleanObserver {
  std::function<void(bool)> _handler;
}

- (instancetype)initWithHandler:(std::function<void(bool)>)handler {
  if ((self = [super init])) _handler = std::move(handler);
  return self;
}

- (void)observeValueForKeyPath:(NSString*)keyPath
                      ofObject:(id)object
                        change:(NSDictionary<NSKeyValueChangeKey, id>*)change
                       context:(void*)context {
  _handler([change[NSKeyValueChangeNewKey] boolValue]);
}

@end

namespace stowmere {
namespace {

class SparkleUpdater final : public SoftwareUpdating {
 public:
  explicit SparkleUpdater(UpdaterDelegating& answers)
      : delegate_([[StowmereUpdaterDelegate alloc] initWithAnswers:&answers]),
        controller_([[SPUStandardUpdaterController alloc] initWithStartingUpdater:NO
                                                                  updaterDelegate:delegate_
                                                               userDriverDelegate:nil]) {}

  void setAutomaticallyChecksForUpdates(bool value) override {
    controller_.updater.automaticallyChecksForUpdates = value;
  }
  void setAutomaticallyDownloadsUpdates(bool value) override {
    controller_.updater.automaticallyDownloadsUpdates = value;
  }
  void setSendsSystemProfile(bool value) override {
    controller_.updater.sendsSystemProfile = value;
  }

  std::shared_ptr<void> observeCanCheckForUpdates(std::function<void(bool)> onValue) override {
    StowmereBooleanObserver* observer =
        [[StowmereBooleanObserver alloc] initWithHandler:std::move(onValue)];
    SPUUpdater* updater = controller_.updater;
    [updater addObserver:observer
              forKeyPath:@"canCheckForUpdates"
                 options:NSKeyValueObservingOptionInitial | NSKeyValueObservingOptionNew
                 context:nullptr];
    __weak SPUUpdater* weakUpdater = updater;
    return std::shared_ptr<void>(nullptr, [weakUpdater, observer](void*) {
      [weakUpdater removeObserver:observer forKeyPath:@"canCheckForUpdates"];
    });
  }

  void start() override {
    NSError* error = nil;
    if (![controller_.updater startUpdater:&error]) {
      throw std::runtime_error(error != nil ? error.localizedDescription.UTF8String
                                            : "the updater did not start");
    }
  }

  void checkForUpdates() override { [controller_ checkForUpdates:nil]; }

 private:
  StowmereUpdaterDelegate* delegate_;  // the controller keeps its delegate weakly
  SPUStandardUpdaterController* controller_;
};

}  // namespace

std::unique_ptr<SoftwareUpdating> SparkleSoftwareUpdates::createUpdater(
    UpdaterDelegating& delegate) {
  return std::make_unique<SparkleUpdater>(delegate);
}

}  // namespace stowmere
