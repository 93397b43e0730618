#pragma once

// An update framework for tests: it creates updaters that record what they were told, lets the
// test move their "can check now" state, and can refuse to start. The test asks the framework's
// questions itself through the delegate each updater was created with.

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "updates/software_updating.h"

namespace stowmere {

struct FakeUpdaterRecord {
  UpdaterDelegating* delegate = nullptr;
  bool automaticallyChecks = false;
  bool automaticallyDownloads = true;  // the framework's own default until told otherwise
  bool sendsSystemProfile = true;
  bool started = false;
  int checks = 0;
  bool canCheck = false;
  std::function<void(bool)> observer;

  // The framework's state changes; observers hear of it.
  void setCanCheck(bool value) {
    canCheck = value;
    if (observer) observer(value);
  }
};

class FakeSoftwareUpdates final : public SoftwareUpdaterCreating {
 public:
  std::unique_ptr<SoftwareUpdating> createUpdater(UpdaterDelegating& delegate) override {
    auto record = std::make_shared<FakeUpdaterRecord>();
    record->delegate = &delegate;
    record->canCheck = initialCanCheck;
    updaters.push_back(record);
    return std::make_unique<Updater>(record, startFails);
  }

  // The most recent updater, or null.
  FakeUpdaterRecord* updater() const { return updaters.empty() ? nullptr : updaters.back().get(); }

  bool startFails = false;
  bool initialCanCheck = true;
  std::vector<std::shared_ptr<FakeUpdaterRecord>> updaters;

 private:
  class Updater final : public SoftwareUpdating {
   public:
    Updater(std::shared_ptr<FakeUpdaterRecord> record, bool startFails)
        : record_(std::move(record)), startFails_(startFails) {}
    void setAutomaticallyChecksForUpdates(bool value) override {
      record_->automaticallyChecks = value;
    }
    void setAutomaticallyDownloadsUpdates(bool value) override {
      record_->automaticallyDownloads = value;
    }
    void setSendsSystemProfile(bool value) override { record_->sendsSystemProfile = value; }
    std::shared_ptr<void> observeCanCheckForUpdates(std::function<void(bool)> onValue) override {
      record_->observer = std::move(onValue);
      record_->observer(record_->canCheck);
      return std::shared_ptr<void>(nullptr, [record = record_](void*) { record->observer = {}; });
    }
    void start() override {
      if (startFails_) throw std::runtime_error("the updater could not start");
      record_->started = true;
    }
    void checkForUpdates() override { ++record_->checks; }

   private:
    std::shared_ptr<FakeUpdaterRecord> record_;
    bool startFails_;
  };
};

}  // namespace stowmere
