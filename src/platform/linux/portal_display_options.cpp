#include "platform/linux/portal_display_options.h"

#include <cstring>
#include <systemd/sd-bus.h>

#include "platform/linux/bus_connection.h"
#include "platform/linux/sd_event_loop.h"

namespace stowmere {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
// A portal that doesn't answer within this is left alone: the overlay then moves as it does by
// default.
constexpr std::uint64_t kCallTimeoutMicroseconds = 5'000'000;

// A setting's value, from inside the variant(s) that hold it (`Read` answers a variant in a
// variant, `SettingChanged` a plain one). Types the options don't use read as nothing.
DesktopSettingValue readValue(sd_bus_message* message) {
  for (;;) {
    char type = 0;
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(message, &type, &contents) <= 0) return {};
    switch (type) {
      case SD_BUS_TYPE_VARIANT:
        if (sd_bus_message_enter_container(message, SD_BUS_TYPE_VARIANT, contents) < 0) return {};
        continue;
      case SD_BUS_TYPE_BOOLEAN: {
        int value = 0;
        if (sd_bus_message_read_basic(message, type, &value) < 0) return {};
        return value != 0;
      }
      case SD_BUS_TYPE_DOUBLE: {
        double value = 0;
        if (sd_bus_message_read_basic(message, type, &value) < 0) return {};
        return value;
      }
      case SD_BUS_TYPE_UINT32: {
        std::uint32_t value = 0;
        if (sd_bus_message_read_basic(message, type, &value) < 0) return {};
        return std::int64_t{value};
      }
      case SD_BUS_TYPE_INT32: {
        std::int32_t value = 0;
        if (sd_bus_message_read_basic(message, type, &value) < 0) return {};
        return std::int64_t{value};
      }
      case SD_BUS_TYPE_STRING: {
        const char* value = nullptr;
        if (sd_bus_message_read_basic(message, type, &value) < 0 || value == nullptr) return {};
        return std::string(value);
      }
      default: return {};
    }
  }
}

bool isDisplayOptionSetting(const DesktopSettingKey& key) {
  for (const auto& known : displayOptionSettings()) {
    if (known == key) return true;
  }
  return false;
}

}  // namespace

// One `Read` under way: its answer is for this key.
struct PortalDisplayOptions::PendingRead {
  PortalDisplayOptions* owner;
  DesktopSettingKey key;
};

struct PortalDisplayOptions::Callbacks {
  static int onRead(sd_bus_message* reply, void* userdata, sd_bus_error* error);
  static int onChanged(sd_bus_message* signal, void* self, sd_bus_error* error);
};

int PortalDisplayOptions::Callbacks::onRead(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  const auto* pending = static_cast<const PendingRead*>(userdata);
  // An error (no portal, no such setting) leaves the setting unknown.
  if (sd_bus_message_is_method_error(reply, nullptr)) return 0;
  // A change signalled before the answer is newer than the answer.
  pending->owner->settings_.try_emplace(pending->key, readValue(reply));
  return 0;
}

int PortalDisplayOptions::Callbacks::onChanged(sd_bus_message* signal, void* self, sd_bus_error*) {
  const char* space = nullptr;
  const char* key = nullptr;
  if (sd_bus_message_read(signal, "ss", &space, &key) < 0 || space == nullptr || key == nullptr)
    return 0;
  DesktopSettingKey setting{space, key};
  if (isDisplayOptionSetting(setting))
    static_cast<PortalDisplayOptions*>(self)->settings_[setting] = readValue(signal);
  return 0;
}

std::unique_ptr<PortalDisplayOptions> PortalDisplayOptions::connect(
    SdEventLoop& loop, const std::optional<std::string>& busAddress) {
  sd_bus* bus = openBus(BusKind::session, busAddress);
  if (bus == nullptr) return nullptr;
  std::unique_ptr<PortalDisplayOptions> options(new PortalDisplayOptions(bus));
  sd_bus_set_method_call_timeout(bus, kCallTimeoutMicroseconds);
  if (sd_bus_attach_event(bus, loop.native(), 0) < 0) return nullptr;
  // Watching before asking, so that no change is missed between the two.
  if (sd_bus_match_signal(bus, &options->changes_, kPortal, kPath, kSettings, "SettingChanged",
                          &Callbacks::onChanged, options.get()) < 0) {
    return nullptr;
  }
  for (const auto& key : displayOptionSettings()) {
    auto& pending = options->reads_.emplace_back(
        std::make_unique<PendingRead>(PendingRead{options.get(), key}));
    sd_bus_slot* slot = nullptr;
    if (sd_bus_call_method_async(bus, &slot, kPortal, kPath, kSettings, "Read", &Callbacks::onRead,
                                 pending.get(), "ss", key.first.c_str(), key.second.c_str()) >= 0)
      options->slots_.push_back(slot);
  }
  return options;
}

PortalDisplayOptions::PortalDisplayOptions(sd_bus* bus) : bus_(bus) {}

PortalDisplayOptions::~PortalDisplayOptions() {
  // Unanswered reads end with their slots, before the keys they carry go.
  for (auto* slot : slots_) sd_bus_slot_unref(slot);
  sd_bus_slot_unref(changes_);
  sd_bus_detach_event(bus_);
  sd_bus_flush_close_unref(bus_);
}

}  // namespace stowmere
