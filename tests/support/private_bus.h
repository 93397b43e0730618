#pragma once

// D-Bus for tests: a daemon of the test's own (standing in for the system or the session bus)
// and services on it written with sd-bus, each on a thread of its own with its own main loop.
// Tests that use them link PkgConfig::SYSTEMD.

#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <systemd/sd-bus.h>
#include <thread>

#include "platform/linux/sd_event_loop.h"
#include "support/process.h"
#include "support/temporary_folder.h"

namespace stowmere::testing {

// A D-Bus daemon of its own, listening in a temporary folder.
class PrivateBus {
 public:
  PrivateBus()
      : address_("unix:path=" + (folder_ / "bus").string()),
        daemon_("/usr/bin/dbus-daemon",
                {"--session", "--nofork", "--address=" + address_, "--print-address=1"},
                folder_.path()) {
    if (!daemon_.waitForOutput(address_, std::chrono::seconds(60)))
      throw std::runtime_error("no dbus-daemon");
  }
  const std::string& address() const { return address_; }

 private:
  TemporaryFolder folder_;
  std::string address_;
  RunningProcess daemon_;
};

// A service that owns `name` and answers the calls to the object at `path` with `onCall` (which
// returns as an sd-bus object handler does: 0 for a call it doesn't know).
class BusService {
 public:
  using CallHandler = std::function<int(sd_bus_message* call, sd_bus_error* error)>;

  BusService(const std::string& address, const char* name, const char* path, CallHandler onCall)
      : onCall_(std::move(onCall)) {
    thread_ = std::thread([this] { loop_.run(); });
    std::promise<bool> ready;
    loop_.post([&] { ready.set_value(open(address, name, path)); });
    if (!ready.get_future().get()) throw std::runtime_error(std::string("no ") + name);
  }
  ~BusService() {
    // On the service's own thread, which owns the connection; a quit first would skip it.
    loop_.post([this] {
      sd_bus_slot_unref(slot_);
      sd_bus_detach_event(bus_);
      sd_bus_flush_close_unref(bus_);
      loop_.quit();
    });
    thread_.join();
  }
  BusService(const BusService&) = delete;
  BusService& operator=(const BusService&) = delete;

  // Runs `task` with the service's connection, on its thread (to emit a signal).
  void post(std::function<void(sd_bus*)> task) {
    loop_.post([this, task = std::move(task)] { task(bus_); });
  }

 private:
  bool open(const std::string& address, const char* name, const char* path) {
    if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 ||
        sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0) {
      return false;
    }
    return sd_bus_add_object(bus_, &slot_, path, &BusService::called, this) >= 0 &&
           sd_bus_request_name(bus_, name, 0) >= 0 &&
           sd_bus_attach_event(bus_, loop_.native(), 0) >= 0;
  }
  static int called(sd_bus_message* call, void* self, sd_bus_error* error) {
    return static_cast<BusService*>(self)->onCall_(call, error);
  }

  CallHandler onCall_;
  SdEventLoop loop_;
  std::thread thread_;
  sd_bus* bus_ = nullptr;
  sd_bus_slot* slot_ = nullptr;
};

}  // namespace stowmere::testing
