// logind's wake and unlock signals through a real D-Bus daemon: a private bus stands in for the
// system bus, and a small login1 service on it (written here with sd-bus) answers the session
// lookups and emits the signals. Real processes, so real time with generous limits.

#include "platform/linux/logind_session_events.h"

#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>
#include <thread>

#include "platform/linux/sd_event_loop.h"
#include "support/process.h"
#include "support/temporary_folder.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

constexpr const char* kSessionPath = "/org/freedesktop/login1/session/c7";

// A D-Bus daemon of its own, listening in the test's folder.
class PrivateBus {
 public:
  PrivateBus()
      : address_("unix:path=" + (folder_ / "bus").string()),
        daemon_("/usr/bin/dbus-daemon",
                {"--session", "--nofork", "--address=" + address_, "--print-address=1"},
                folder_.path()) {
    if (!daemon_.waitForOutput(address_, 60s)) throw std::runtime_error("no dbus-daemon");
  }
  const std::string& address() const { return address_; }

 private:
  testing::TemporaryFolder folder_;
  std::string address_;
  testing::RunningProcess daemon_;
};

// login1's Manager and one session, on a thread of its own with its own main loop. The session
// is known by pid only when `pidHasSession`; otherwise by its id "c7".
class FakeLogin1 {
 public:
  FakeLogin1(const std::string& address, bool pidHasSession) : pidHasSession_(pidHasSession) {
    thread_ = std::thread([this] { loop_.run(); });
    std::promise<bool> ready;
    loop_.post([&] { ready.set_value(open(address)); });
    if (!ready.get_future().get()) throw std::runtime_error("no login1 on the bus");
  }
  ~FakeLogin1() {
    // On the service's own thread, which owns the connection; a quit first would skip it.
    loop_.post([this] {
      sd_bus_slot_unref(slot_);
      sd_bus_detach_event(bus_);
      sd_bus_flush_close_unref(bus_);
      loop_.quit();
    });
    thread_.join();
  }

  void prepareForSleep(bool sleeping) {
    emit([sleeping](sd_bus* bus) {
      sd_bus_emit_signal(bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                         "PrepareForSleep", "b", static_cast<int>(sleeping));
    });
  }
  void unlock(const char* sessionPath = kSessionPath) {
    emit([sessionPath](sd_bus* bus) {
      sd_bus_emit_signal(bus, sessionPath, "org.freedesktop.login1.Session", "Unlock", "");
    });
  }
  void activeChanged(bool active) {
    emit([active](sd_bus* bus) {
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
  bool open(const std::string& address) {
    if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 ||
        sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0) {
      return false;
    }
    return sd_bus_add_object(bus_, &slot_, "/org/freedesktop/login1", &FakeLogin1::onCall, this) >=
               0 &&
           sd_bus_request_name(bus_, "org.freedesktop.login1", 0) >= 0 &&
           sd_bus_attach_event(bus_, loop_.native(), 0) >= 0;
  }
  void emit(std::function<void(sd_bus*)> signal) {
    loop_.post([this, signal = std::move(signal)] { signal(bus_); });
  }
  static int onCall(sd_bus_message* call, void* self, sd_bus_error* error) {
    const auto* fake = static_cast<FakeLogin1*>(self);
    if (sd_bus_message_is_method_call(call, "org.freedesktop.login1.Manager", "GetSessionByPID")) {
      if (!fake->pidHasSession_) {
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
  SdEventLoop loop_;
  std::thread thread_;
  sd_bus* bus_ = nullptr;
  sd_bus_slot* slot_ = nullptr;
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
