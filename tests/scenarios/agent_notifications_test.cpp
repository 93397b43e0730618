// The agent on a desktop with a notification server: what it tells the user reaches the session
// bus's org.freedesktop.Notifications, not just its own output. A private D-Bus daemon stands in
// for the session bus; real processes, so real time with generous limits.

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

#include "agent_fixture.h"
#include "support/recording_notification_server.h"

namespace stowmere::testing {
namespace {

using namespace std::chrono_literals;

class AgentNotificationsTest : public AgentTest {
 protected:
  // Waits until the server has had a notification with this summary.
  bool received(const std::string& summary) const {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto all = server.received();
      if (std::any_of(all.begin(), all.end(),
                      [&](const auto& notification) { return notification.summary == summary; }))
        return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  PrivateBus bus;
  RecordingNotificationServer server{bus.address()};
};

TEST_F(AgentNotificationsTest, DisplayChangesAndAutomaticAppliesReachTheDesktop) {
  auto environment = this->environment();
  environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
  auto agent = startStowmere(agentArguments(), folder / "agent", environment);
  ASSERT_TRUE(agent.waitForOutput("“Work” was applied automatically.", kPatience))
      << agent.out() << agent.err();

  ASSERT_EQ(stowmere({"sim", "disconnect", world, kStudio}).exitCode, 0);
  ASSERT_TRUE(received("External Display Disconnected")) << agent.out() << agent.err();
  ASSERT_EQ(stowmere({"sim", "connect", world, kStudio}).exitCode, 0);
  ASSERT_TRUE(received("Work Applied")) << agent.out() << agent.err();

  const auto all = server.received();
  const auto applied = std::find_if(all.begin(), all.end(),
                                    [](const auto& n) { return n.summary == "Work Applied"; });
  EXPECT_EQ(applied->body, "Your windows were moved to their saved positions.");
  EXPECT_EQ(applied->applicationName, "Stowmere");
  // Each is a notification of its own: none asks to replace an earlier one.
  EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](const auto& n) { return n.replaces == 0; }));

  agent.signal(SIGTERM);
  EXPECT_EQ(agent.wait(kPatience), 0) << agent.err();
}

}  // namespace
}  // namespace stowmere::testing
