/*
 * Connects to the system bus, checks that logind owns its name, picks the session to watch, and
 * subscribes to its signals before attaching the bus to the event loop. The static callbacks in
 * LogindSignals turn matching signals into WorkspaceEvents and pass them to deliver, which posts
 * them onto the loop. start and stop only replace the function inside the shared handler, so a
 * task queued earlier calls whichever function is current when it runs, or none. Any failed step
 * in connect drops the object, and its destructor releases the slots and closes the bus.
 */
#include "platform/linux/logind_session_events.h"

#include <cstring>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include "platform/linux/bus_connection.h"
#include "platform/linux/sd_event_loop.h"

namespace stowmere {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
// logind answers at once; a bus that doesn't answer within this must not hold up the agent.
constexpr std::uint64_t kCallTimeoutMicroseconds = 5'000'000;

// Asks the bus daemon whether any connection owns `name`. A failed call or an unreadable reply
// counts as not owned.
bool hasOwner(sd_bus* bus, const char* name) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int owned = 0;
  const bool answered =
      sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s", name) >= 0 &&
      sd_bus_message_read(reply, "b", &owned) >= 0;
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return answered && owned != 0;
}

// The object path a Manager method answers; empty when it fails (no such session).
template <typename Argument>
std::string sessionObject(sd_bus* bus, const char* method, const char* signature,
                          Argument argument) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const char* path = nullptr;
  std::string result;
  if (sd_bus_call_method(bus, kLogind, kManagerPath, kManager, method, &error, &reply, signature,
                         argument) >= 0 &&
      sd_bus_message_read(reply, "o", &path) >= 0 && path != nullptr) {
    // `path` points into the reply, so it is copied here, before the reply is released below.
    result = path;
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return result;
}

}  // namespace

struct LogindSignals {
  static int onPrepareForSleep(sd_bus_message* message, void* self, sd_bus_error* error);
  static int onUnlock(sd_bus_message* message, void* self, sd_bus_error* error);
  static int onPropertiesChanged(sd_bus_message* message, void* self, sd_bus_error* error);
};

std::unique_ptr<LogindSessionEvents> LogindSessionEvents::connect(
    SdEventLoop& loop, const EnvironmentLookup& environment,
    const std::optional<std::string>& busAddress) {
  sd_bus* bus = openBus(BusKind::system, busAddress);
  if (bus == nullptr) return nullptr;
  // The object takes the bus at once, so every early return from here on closes the bus through
  // the destructor.
  std::unique_ptr<LogindSessionEvents> events(new LogindSessionEvents(loop, bus));
  // Set before the first call, so that hasOwner and each session lookup wait at most 5 s.
  sd_bus_set_method_call_timeout(bus, kCallTimeoutMicroseconds);
  // Without logind on the bus no events could ever arrive, so there is no object at all.
  if (!hasOwner(bus, kLogind)) return nullptr;
  events->findSession(environment);
  if (!events->subscribe()) return nullptr;
  if (sd_bus_attach_event(bus, loop.native(), 0) < 0) return nullptr;
  return events;
}

LogindSessionEvents::LogindSessionEvents(SdEventLoop& loop, sd_bus* bus) : loop_(loop), bus_(bus) {}

LogindSessionEvents::~LogindSessionEvents() {
  for (auto* slot : slots_) sd_bus_slot_unref(slot);
  sd_bus_detach_event(bus_);
  sd_bus_flush_close_unref(bus_);
}

// Each lookup is tried only when the one before it gave an empty path. For example, if this
// process is in no session and $XDG_SESSION_ID is unset, the "auto" lookup decides. sessionPath_
// stays empty when all three fail.
void LogindSessionEvents::findSession(const EnvironmentLookup& environment) {
  sessionPath_ =
      sessionObject(bus_, "GetSessionByPID", "u", static_cast<std::uint32_t>(::getpid()));
  if (sessionPath_.empty()) {
    if (const auto id = environment("XDG_SESSION_ID"); id && !id->empty()) {
      sessionPath_ = sessionObject(bus_, "GetSession", "s", id->c_str());
    }
  }
  if (sessionPath_.empty()) sessionPath_ = sessionObject(bus_, "GetSession", "s", "auto");
}

bool LogindSessionEvents::subscribe() {
  // Synchronous, so that the bus routes the signals to us once `connect` returns.
  const auto match = [&](const char* path, const char* interface, const char* member,
                         sd_bus_message_handler_t callback) {
    sd_bus_slot* slot = nullptr;
    if (sd_bus_match_signal(bus_, &slot, kLogind, path, interface, member, callback, this) < 0) {
      return false;
    }
    slots_.push_back(slot);
    return true;
  };
  if (!match(kManagerPath, kManager, "PrepareForSleep", &LogindSignals::onPrepareForSleep)) {
    return false;
  }
  // Without a session only wake is watched, and connect still succeeds.
  if (sessionPath_.empty()) return true;
  return match(sessionPath_.c_str(), kSession, "Unlock", &LogindSignals::onUnlock) &&
         match(sessionPath_.c_str(), "org.freedesktop.DBus.Properties", "PropertiesChanged",
               &LogindSignals::onPropertiesChanged);
}

void LogindSessionEvents::start(std::function<void(WorkspaceEvent)> handler) {
  *handler_ = std::move(handler);
}

void LogindSessionEvents::stop() { *handler_ = nullptr; }

void LogindSessionEvents::deliver(WorkspaceEvent event) {
  // This skips posting while stopped. The task checks again, because stop may come after the post.
  if (!*handler_) return;
  loop_.post([weak = std::weak_ptr<Handler>(handler_), event] {
    // Stopped (or destroyed) in the meantime: the event is no longer wanted.
    if (const auto handler = weak.lock(); handler && *handler) (*handler)(event);
  });
}

int LogindSignals::onPrepareForSleep(sd_bus_message* message, void* self, sd_bus_error*) {
  int sleeping = 0;
  // True announces the sleep; false comes after waking.
  if (sd_bus_message_read(message, "b", &sleeping) >= 0 && sleeping == 0) {
    static_cast<LogindSessionEvents*>(self)->deliver(WorkspaceEvent::wake);
  }
  return 0;
}

int LogindSignals::onUnlock(sd_bus_message*, void* self, sd_bus_error*) {
  static_cast<LogindSessionEvents*>(self)->deliver(WorkspaceEvent::sessionActive);
  return 0;
}

int LogindSignals::onPropertiesChanged(sd_bus_message* message, void* self, sd_bus_error*) {
  // PropertiesChanged(s interface, a{sv} changed, as invalidated)
  const char* interface = nullptr;
  if (sd_bus_message_read(message, "s", &interface) < 0 || interface == nullptr ||
      std::strcmp(interface, kSession) != 0) {
    return 0;
  }
  // A failure, or no array to enter, ends the handling quietly.
  if (sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, "{sv}") <= 0) return 0;
  std::optional<bool> active;
  // Each entry's value is either read or skipped, so that the reader reaches the end of the entry
  // and can leave it before entering the next.
  while (sd_bus_message_enter_container(message, SD_BUS_TYPE_DICT_ENTRY, "sv") > 0) {
    const char* name = nullptr;
    if (sd_bus_message_read(message, "s", &name) < 0) return 0;
    if (name != nullptr && std::strcmp(name, "Active") == 0) {
      int value = 0;
      if (sd_bus_message_read(message, "v", "b", &value) < 0) return 0;
      active = value != 0;
    } else if (sd_bus_message_skip(message, "v") < 0) {
      return 0;
    }
    if (sd_bus_message_exit_container(message) < 0) return 0;
  }
  auto* events = static_cast<LogindSessionEvents*>(self);
  // Only a true value that follows a false or unknown one is announced. For example, the first
  // Active=true gives an event; a repeated true gives none; a false is recorded silently, so that
  // the true after it gives an event again.
  if (!active) return 0;
  const bool becameActive = *active && events->active_ != true;
  events->active_ = active;
  if (becameActive) events->deliver(WorkspaceEvent::sessionActive);
  return 0;
}

}  // namespace stowmere
