// logind's wake and unlock signals through a real D-Bus daemon: a private bus stands in for the
// system bus, and a small login1 service on it (written here with sd-bus) answers the session
// lookups and emits the signals. Real processes, so real time with generous limits.

#include "platform/linux/logind_session_events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include "platform/linux/sd_event_loop.h"
#include "support/private_bus.h"
#include "support/temporary_folder.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

constexpr const char* kSessionPath = "/org/freedesktop/login1/session/c7";

using testing::PrivateBus;

// login1's Manager and one session. The session is known by pid only when `pidHasSession`;
// otherwise by its id "c7".
class FakeLogin1 {
 public:
  FakeLogin1(const std::string& address, bool pidHasSession)
      : pidHasSession_(pidHasSession),
        service_(
            address, "org.freedesktop.login1", "/org/freedesktop/login1",
            [this](sd_bus_message* call, sd_bus_error* error) { return onCall(call, error); }) {}

  void prepareForSleep(bool sleeping) {
    service_.post([sleeping](sd_bus* bus) {
      sd_bus_emit_signal(bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                         "PrepareForSleep", "b", static_cast<int>(sleeping));
    });
  }
  void unlock(const char* sessionPath = kSessionPath) {
    service_.post([sessionPath](sd_bus* bus) {
      sd_bus_emit_signal(bus, sessionPath, "org.freedesktop.login1.Session", "Unlock", "");
    });
  }
  void activeChanged(bool active) {
    service_.post([active](sd_bus* bus) {
      sd_bus_message* message = nullptr;
      sd_bus_message_new_signal(bus, &message, kSessionPath, "org.freedesktop.DBus.Properties",
                                "PropertiesChanged");
      sd_bus_message_append(message, "sa{sv}as", "org.freedesktop.login1.Session", 2, "State", "s",
                            "active", "Active", "b", static_cast<int>(active), 0);
      sd_bus_send(bus, message, nullptr);
      sd_bus_message_unref(message);
    });
  }

 private:
  int onCall(sd_bus_message* call, sd_bus_error* error) const {
    if (sd_bus_message_is_method_call(call, "org.freedesktop.login1.Manager", "GetSessionByPID")) {
      if (!pidHasSession_) {
        return sd_bus_error_set(error, "org.freedesktop.login1.NoSessionForPID", "no session");
      }
      return sd_bus_reply_method_return(call, "o", kSessionPath);
    }
    if (sd_bus_message_is_method_call(call, "org.freedesktop.login1.Manager", "GetSession")) {
      const char* id = nullptr;
      sd_bus_message_read(call, "s", &id);
      if (id == nullptr || std::string_view(id) != "c7") {
        return sd_bus_error_set(error, "org.freedesktop.login1.NoSuchSession", "no such session");
      }
      return sd_bus_reply_method_return(call, "o", kSessionPath);
    }
    return 0;
  }

  bool pidHasSession_;
  // Last: it calls `onCall` from its thread as soon as it exists, and must stop before the rest
  // goes.
  testing::BusService service_;
};

// Runs the loop until `count` events arrived (or a generous limit passed) and returns them.
std::vector<WorkspaceEvent> collect(SdEventLoop& loop, LogindSessionEvents& events,
                                    std::size_t count) {
  std::vector<WorkspaceEvent> received;
  events.start([&](WorkspaceEvent event) {
    received.push_back(event);
    if (received.size() == count) loop.quit();
  });
  loop.postAfter(60s, [&] { loop.quit(); });
  loop.run();
  events.stop();
  return received;
}

const EnvironmentLookup sessionSeven = [](std::string_view name) -> std::optional<std::string> {
  if (name == "XDG_SESSION_ID") return "c7";
  return std::nullopt;
};

TEST(LogindSessionEventsTest, WakeAndTheSessionsUnlockOrActivationAreReported) {
  PrivateBus bus;
  FakeLogin1 login1(bus.address(), true);
  SdEventLoop loop;
  const auto events = LogindSessionEvents::connect(
      loop, [](std::string_view) { return std::nullopt; }, bus.address());
  ASSERT_TRUE(events);
  EXPECT_EQ(events->sessionPath(), kSessionPath);
  // One sender's signals arrive in order, so an ignored signal would show up out of place.
  login1.prepareForSleep(true);
  login1.prepareForSleep(false);
  login1.unlock("/org/freedesktop/login1/session/other");
  login1.unlock();
  login1.activeChanged(false);
  login1.activeChanged(true);
  login1.activeChanged(true);  // repeated along with other properties: no news
  login1.prepareForSleep(false);
  EXPECT_THAT(collect(loop, *events, 4),
              ElementsAre(WorkspaceEvent::wake, WorkspaceEvent::sessionActive,
                          WorkspaceEvent::sessionActive, WorkspaceEvent::wake));
}

TEST(LogindSessionEventsTest, AnAgentOutsideTheSessionFindsItThroughXdgSessionId) {
  PrivateBus bus;
  FakeLogin1 login1(bus.address(), false);
  SdEventLoop loop;
  const auto events = LogindSessionEvents::connect(loop, sessionSeven, bus.address());
  ASSERT_TRUE(events);
  EXPECT_EQ(events->sessionPath(), kSessionPath);
  login1.unlock();
  EXPECT_THAT(collect(loop, *events, 1), ElementsAre(WorkspaceEvent::sessionActive));
}

TEST(LogindSessionEventsTest, WithoutLogindOrBusThereAreNoSessionEvents) {
  PrivateBus bus;
  SdEventLoop loop;
  EXPECT_EQ(LogindSessionEvents::connect(loop, sessionSeven, bus.address()), nullptr);
  testing::TemporaryFolder nowhere;
  EXPECT_EQ(LogindSessionEvents::connect(loop, sessionSeven,
                                         "unix:path=" + (nowhere / "no-bus").string()),
            nullptr);
}

}  // namespace
}  // namespace stowmere
