#pragma once

// org.freedesktop.Notifications for tests: a small notification server on a test's own D-Bus
// daemon (support/private_bus.h) that records what it is sent. Tests that use it link
// PkgConfig::SYSTEMD.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <systemd/sd-bus.h>
#include <vector>

#include "support/private_bus.h"

namespace stowmere::testing {

// One Notify call as the server saw it.
struct ReceivedNotification {
  std::string applicationName;
  std::uint32_t replaces = 0;
  std::string summary;
  std::string body;
  std::map<std::string, std::string> hints;  // the string-valued ones
  std::int32_t timeout = 0;
};

inline std::map<std::string, std::string> readNotificationHints(sd_bus_message* call) {
  std::map<std::string, std::string> hints;
  if (sd_bus_message_enter_container(call, 'a', "{sv}") < 0) return hints;
  while (sd_bus_message_enter_container(call, 'e', "sv") > 0) {
    const char* key = nullptr;
    const char* value = nullptr;
    sd_bus_message_read(call, "s", &key);
    if (sd_bus_message_read(call, "v", "s", &value) >= 0 && key != nullptr && value != nullptr) {
      hints[key] = value;
    } else {
      sd_bus_message_skip(call, "v");
    }
    sd_bus_message_exit_container(call);
  }
  sd_bus_message_exit_container(call);
  return hints;
}

// Answers Notify with a new id each time and tells `onReceived` (on the server's thread) how many
// notifications it has had so far.
class RecordingNotificationServer {
 public:
  RecordingNotificationServer(const std::string& address,
                              std::function<void(std::size_t count)> onReceived = {})
      : onReceived_(std::move(onReceived)),
        service_(address, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                 [this](sd_bus_message* call, sd_bus_error*) { return onCall(call); }) {}

  std::vector<ReceivedNotification> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  int onCall(sd_bus_message* call) {
    if (!sd_bus_message_is_method_call(call, "org.freedesktop.Notifications", "Notify")) return 0;
    ReceivedNotification notification;
    const char* name = nullptr;
    const char* icon = nullptr;
    const char* summary = nullptr;
    const char* body = nullptr;
    sd_bus_message_read(call, "susss", &name, &notification.replaces, &icon, &summary, &body);
    notification.applicationName = name != nullptr ? name : "";
    notification.summary = summary != nullptr ? summary : "";
    notification.body = body != nullptr ? body : "";
    sd_bus_message_skip(call, "as");
    notification.hints = readNotificationHints(call);
    sd_bus_message_read(call, "i", &notification.timeout);
    std::size_t count = 0;
    {
      std::lock_guard lock(mutex_);
      received_.push_back(std::move(notification));
      count = received_.size();
    }
    if (onReceived_) onReceived_(count);
    return sd_bus_reply_method_return(call, "u", static_cast<std::uint32_t>(count));
  }

  std::function<void(std::size_t)> onReceived_;
  mutable std::mutex mutex_;
  std::vector<ReceivedNotification> received_;
  BusService service_;  // last: it calls `onCall` from its thread
};

}  // namespace stowmere::testing
