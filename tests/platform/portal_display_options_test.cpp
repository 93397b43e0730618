// The display options from a settings portal on a test's own D-Bus daemon: the first values as the
// portal's `Read` answers them (a variant in a variant), then the changes it signals. Real
// processes, so real time with generous limits.

#include "platform/linux/portal_display_options.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>

#include "platform/linux/sd_event_loop.h"
#include "support/private_bus.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;
using testing::BusService;
using testing::PrivateBus;

constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";

// org.freedesktop.portal.Settings with GNOME's animations off and no other setting.
class FakeSettingsPortal {
 public:
  explicit FakeSettingsPortal(const std::string& address)
      : service_(
            address, "org.freedesktop.portal.Desktop", kPath,
            [this](sd_bus_message* call, sd_bus_error* error) { return onCall(call, error); }) {}

  // Signals a new value of GNOME's animation switch.
  void changeAnimations(bool enabled) {
    service_.post([enabled](sd_bus* bus) {
      sd_bus_emit_signal(bus, kPath, kSettings, "SettingChanged", "ssv",
                         "org.gnome.desktop.interface", "enable-animations", "b", enabled ? 1 : 0);
    });
  }

 private:
  int onCall(sd_bus_message* call, sd_bus_error* error) {
    if (!sd_bus_message_is_method_call(call, kSettings, "Read")) return 0;
    const char* space = nullptr;
    const char* key = nullptr;
    sd_bus_message_read(call, "ss", &space, &key);
    if (std::string(space) == "org.gnome.desktop.interface" &&
        std::string(key) == "enable-animations") {
      // As portals answer `Read`: the value in a variant in a variant.
      sd_bus_message* reply = nullptr;
      sd_bus_message_new_method_return(call, &reply);
      sd_bus_message_open_container(reply, 'v', "v");
      sd_bus_message_append(reply, "v", "b", 0);
      sd_bus_message_close_container(reply);
      const int sent = sd_bus_send(nullptr, reply, nullptr);
      sd_bus_message_unref(reply);
      return sent;
    }
    return sd_bus_error_set(error, "org.freedesktop.portal.Error.NotFound",
                            "Requested setting not found");
  }

  BusService service_;
};

// Runs the loop until `done` holds or 30 s pass.
bool runUntil(SdEventLoop& loop, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    loop.postAfter(20ms, [&] { loop.quit(); });
    loop.run();
  }
  return done();
}

TEST(PortalDisplayOptionsTest, FollowsTheDesktopsAnimationSwitch) {
  PrivateBus bus;
  FakeSettingsPortal portal(bus.address());
  SdEventLoop loop;
  const auto options = PortalDisplayOptions::connect(loop, bus.address());
  ASSERT_TRUE(options);
  // Nothing is reduced until the portal has answered.
  EXPECT_EQ(options->displayOptions(), DisplayOptions{});
  ASSERT_TRUE(runUntil(loop, [&] { return options->displayOptions().reduceMotion; }));
  // The settings the portal doesn't have stay unknown.
  EXPECT_FALSE(options->displayOptions().reduceTransparency);

  portal.changeAnimations(true);
  ASSERT_TRUE(runUntil(loop, [&] { return !options->displayOptions().reduceMotion; }));
  portal.changeAnimations(false);
  EXPECT_TRUE(runUntil(loop, [&] { return options->displayOptions().reduceMotion; }));
}

TEST(PortalDisplayOptionsTest, WithoutAPortalNothingIsReduced) {
  PrivateBus bus;
  SdEventLoop loop;
  const auto options = PortalDisplayOptions::connect(loop, bus.address());
  ASSERT_TRUE(options);
  loop.postAfter(500ms, [&] { loop.quit(); });
  loop.run();
  EXPECT_EQ(options->displayOptions(), DisplayOptions{});
}

}  // namespace
}  // namespace stowmere
