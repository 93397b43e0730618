// Notifications through a real D-Bus daemon: a private bus stands in for the session bus, and a
// small notification server on it (written here with sd-bus) records what it is sent. Real
// processes, so real time with generous limits.

#include "app/linux/freedesktop_notifications.h"

#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <systemd/sd-bus.h>
#include <vector>

#include "platform/linux/sd_event_loop.h"
#include "support/private_bus.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;
using testing::BusService;
using testing::PrivateBus;

struct Notification {
  std::string applicationName;
  std::uint32_t replaces = 0;
  std::string summary;
  std::string body;
  std::map<std::string, std::string> hints;  // the string-valued ones
  std::int32_t timeout = 0;
};

std::map<std::string, std::string> readHints(sd_bus_message* call) {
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

// org.freedesktop.Notifications, answering Notify with a new id each time and telling the
// client's loop when it has as many notifications as the test waits for.
class RecordingNotificationServer {
 public:
  RecordingNotificationServer(const std::string& address, SdEventLoop& client, std::size_t wanted)
      : client_(client),
        wanted_(wanted),
        service_(address, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                 [this](sd_bus_message* call, sd_bus_error*) { return onCall(call); }) {}

  std::vector<Notification> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  int onCall(sd_bus_message* call) {
    if (!sd_bus_message_is_method_call(call, "org.freedesktop.Notifications", "Notify")) return 0;
    Notification notification;
    const char* name = nullptr;
    const char* icon = nullptr;
    const char* summary = nullptr;
    const char* body = nullptr;
    sd_bus_message_read(call, "susss", &name, &notification.replaces, &icon, &summary, &body);
    notification.applicationName = name != nullptr ? name : "";
    notification.summary = summary != nullptr ? summary : "";
    notification.body = body != nullptr ? body : "";
    sd_bus_message_skip(call, "as");
    notification.hints = readHints(call);
    sd_bus_message_read(call, "i", &notification.timeout);
    std::size_t count = 0;
    {
      std::lock_guard lock(mutex_);
      received_.push_back(std::move(notification));
      count = received_.size();
    }
    if (count == wanted_) client_.quit();
    return sd_bus_reply_method_return(call, "u", static_cast<std::uint32_t>(count));
  }

  SdEventLoop& client_;
  std::size_t wanted_;
  mutable std::mutex mutex_;
  std::vector<Notification> received_;
  BusService service_;  // last: it calls `onCall` from its thread
};

TEST(FreedesktopNotificationsTest, EachNotificationIsANewOneOfTheApplication) {
  PrivateBus bus;
  SdEventLoop loop;
  RecordingNotificationServer server(bus.address(), loop, 2);
  const auto notifications = FreedesktopNotifications::connect(loop, bus.address());
  ASSERT_TRUE(notifications);
  notifications->requestAuthorization();  // nothing to ask: the server shows what it gets
  // Posted together, as an apply's outcome and a display change can be: neither replaces the
  // other.
  notifications->deliver("Work Applied", "Your windows were moved to their saved positions.");
  notifications->deliver("Displays Changed", "“Café” isn’t saved for these displays.");
  loop.postAfter(60s, [&] { loop.quit(); });
  loop.run();

  const auto received = server.received();
  ASSERT_EQ(received.size(), 2U);
  EXPECT_EQ(received[0].summary, "Work Applied");
  EXPECT_EQ(received[0].body, "Your windows were moved to their saved positions.");
  EXPECT_EQ(received[1].summary, "Displays Changed");
  EXPECT_EQ(received[1].body, "“Café” isn’t saved for these displays.");
  for (const auto& notification : received) {
    EXPECT_EQ(notification.applicationName, "Stowmere");
    EXPECT_EQ(notification.replaces, 0U);
    EXPECT_EQ(notification.hints.at("desktop-entry"), "stowmere");
    EXPECT_EQ(notification.timeout, -1);
  }
}

TEST(FreedesktopNotificationsTest, OneSentWhileNoServerRunsIsDroppedNotKeptForLater) {
  PrivateBus bus;
  SdEventLoop loop;
  const auto notifications = FreedesktopNotifications::connect(loop, bus.address());
  ASSERT_TRUE(notifications);
  notifications->deliver("Work Applied", "Your windows were moved to their saved positions.");
  // The bus answers that nobody serves the name; that answer is dropped and the loop goes on.
  loop.postAfter(500ms, [&] { loop.quit(); });
  loop.run();

  RecordingNotificationServer server(bus.address(), loop, 1);
  notifications->deliver("Home Applied", "Your windows were moved to their saved positions.");
  loop.postAfter(60s, [&] { loop.quit(); });
  loop.run();
  const auto received = server.received();
  ASSERT_EQ(received.size(), 1U);
  EXPECT_EQ(received[0].summary, "Home Applied");
}

TEST(FreedesktopNotificationsTest, WithoutABusThereIsNoService) {
  SdEventLoop loop;
  testing::TemporaryFolder nowhere;
  EXPECT_EQ(FreedesktopNotifications::connect(loop, "unix:path=" + (nowhere / "no-bus").string()),
            nullptr);
}

}  // namespace
}  // namespace stowmere
