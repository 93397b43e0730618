#include "app/linux/freedesktop_notifications.h"

#include <cstdint>
#include <systemd/sd-bus.h>

#include "platform/linux/bus_connection.h"
#include "platform/linux/sd_event_loop.h"

namespace stowmere {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// A server that doesn't answer within this is forgotten; nothing waits for it anyway.
constexpr std::uint64_t kCallTimeoutMicroseconds = 5'000'000;

}  // namespace

std::unique_ptr<FreedesktopNotifications> FreedesktopNotifications::connect(
    SdEventLoop& loop, const std::optional<std::string>& busAddress) {
  sd_bus* bus = openBus(BusKind::session, busAddress);
  if (bus == nullptr) return nullptr;
  std::unique_ptr<FreedesktopNotifications> notifications(new FreedesktopNotifications(bus));
  sd_bus_set_method_call_timeout(bus, kCallTimeoutMicroseconds);
  if (sd_bus_attach_event(bus, loop.native(), 0) < 0) return nullptr;
  return notifications;
}

FreedesktopNotifications::~FreedesktopNotifications() {
  sd_bus_detach_event(bus_);
  sd_bus_flush_close_unref(bus_);
}

void FreedesktopNotifications::deliver(const std::string& title, const std::string& body) {
  sd_bus_message* call = nullptr;
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout):
  // replaces_id 0 asks for a new notification; -1 leaves the display time to the server.
  const bool built =
      sd_bus_message_new_method_call(bus_, &call, kService, kPath, kService, "Notify") >= 0 &&
      sd_bus_message_append(call, "susss", kApplicationName, std::uint32_t{0}, kDesktopEntry,
                            title.c_str(), body.c_str()) >= 0 &&
      sd_bus_message_append(call, "as", 0) >= 0 &&
      sd_bus_message_append(call, "a{sv}", 2, "desktop-entry", "s", kDesktopEntry, "category", "s",
                            "x-stowmere.display-topology") >= 0 &&
      sd_bus_message_append(call, "i", std::int32_t{-1}) >= 0;
  // The answer (the notification's id) is not needed: a null callback with a floating slot lets
  // sd-bus drop it when it comes.
  if (built) sd_bus_call_async(bus_, nullptr, call, nullptr, nullptr, 0);
  sd_bus_message_unref(call);
}

}  // namespace stowmere
