// Notifications through a real D-Bus daemon: a private bus stands in for the session bus, and a
// small notification server on it records what it is sent. Real processes, so real time with
// generous limits.

#include "app/linux/freedesktop_notifications.h"

#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/linux/sd_event_loop.h"
#include "support/recording_notification_server.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;
using testing::PrivateBus;
using testing::RecordingNotificationServer;

TEST(FreedesktopNotificationsTest, EachNotificationIsANewOneOfTheApplication) {
  PrivateBus bus;
  SdEventLoop loop;
  RecordingNotificationServer server(bus.address(), [&](std::size_t count) {
    if (count == 2) loop.quit();
  });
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

  RecordingNotificationServer server(bus.address(), [&](std::size_t) { loop.quit(); });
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
