#pragma once

// The agent's and the command-line tool's main loop, on sd-event (libsystemd): one thread that
// waits for its file descriptors (the X connection, the IPC socket, watched folders …), signals
// and timers, and runs each ready callback and task in turn. sd-event is single-threaded, so
// other threads hand work over through a locked queue and wake the loop through an eventfd.
// Nothing wakes the loop unless something is due: an idle agent costs no CPU.

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/main_loop.h"

struct sd_event;
struct sd_event_source;
struct signalfd_siginfo;

namespace stowmere {

class SdEventLoop final : public MainLoop {
 public:
  SdEventLoop();
  ~SdEventLoop() override;
  SdEventLoop(const SdEventLoop&) = delete;
  SdEventLoop& operator=(const SdEventLoop&) = delete;

  // Delays are measured on CLOCK_MONOTONIC.
  void post(Task task) override;
  TaskHandle postAfter(Duration delay, Task task) override;

  void watch(int fd, short events, ReadyCallback callback) override;
  void unwatch(int fd) override;
  // DescriptorWatching: a watch for POLLIN.
  void watch(int fd, std::function<void()> readable) override;

  // Blocks `signalNumbers` for the calling thread and delivers them through the loop's signal
  // sources (threads inherit the mask; a thread that doesn't block them would take the signal
  // itself).
  void watchSignals(std::initializer_list<int> signalNumbers,
                    std::function<void(int)> handler) override;

  void run() override;
  void quit() override;

  int descriptor() const override;
  bool runReady() override;

  // For attaching more sources (sd-bus) to the same loop.
  sd_event* native() const { return event_; }

 private:
  struct Timer {
    Task task;
    TaskHandle handle;
  };
  // Microseconds of CLOCK_MONOTONIC, then posting order.
  using TimerKey = std::tuple<std::uint64_t, std::uint64_t>;
  struct Watch;
  struct SignalWatch;

  static int onWake(sd_event_source* source, int fd, std::uint32_t revents, void* self);
  static int onTimer(sd_event_source* source, std::uint64_t usec, void* self);
  static int onReady(sd_event_source* source, int fd, std::uint32_t revents, void* watch);
  static int onSignal(sd_event_source* source, const ::signalfd_siginfo* info, void* watch);

  void wake();
  // Runs the tasks that are due, then sets the timer for the next one. Exceptions are kept for
  // `run`: they must not unwind through sd-event's C code.
  void dispatchDue();
  bool takeDue(std::uint64_t now, std::uint64_t postedBefore, Timer& timer);
  void armTimer();
  void guarded(const std::function<void()>& callback);

  sd_event* event_ = nullptr;
  int wakeFd_ = -1;
  sd_event_source* wakeSource_ = nullptr;
  sd_event_source* timerSource_ = nullptr;
  std::mutex mutex_;  // guards timers_, sequence_ and quitting_
  std::map<TimerKey, Timer> timers_;
  std::uint64_t sequence_ = 0;
  bool quitting_ = false;
  std::map<int, std::unique_ptr<Watch>> watches_;
  std::vector<std::unique_ptr<SignalWatch>> signalWatches_;
  std::exception_ptr failure_;
};

}  // namespace stowmere
