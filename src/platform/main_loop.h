#pragma once

// The process's main loop: one thread that waits for its file descriptors, signals and timers and
// runs each ready callback and task in turn. Other threads hand work over through `post`. A host
// loop (Qt's) may drive it instead of `run`, through its descriptor and a round of ready work.
// Implemented over sd-event where libsystemd is (platform/linux/sd_event_loop.h) and over poll(2)
// on any POSIX system (platform/posix/poll_event_loop.h); the composition of each operating
// system picks one.

#include <functional>
#include <initializer_list>

#include "platform/descriptor_watching.h"
#include "platform/scheduler.h"

namespace stowmere {

class MainLoop : public Scheduler, public DescriptorWatching {
 public:
  // Called on the loop's thread with the poll(2) events that were reported.
  using ReadyCallback = std::function<void(short events)>;

  // Calls `callback` whenever `fd` reports one of `events` (POLLIN, POLLOUT …). One watch per
  // descriptor; watching it again replaces the callback. Loop thread only; a callback may unwatch
  // its own descriptor or another one. A descriptor that isn't open is refused (SystemError).
  virtual void watch(int fd, short events, ReadyCallback callback) = 0;
  using DescriptorWatching::watch;

  // Delivers `signalNumbers` to `handler` on the loop's thread instead of their default action.
  // Call it before any other thread is started. A signal this loop watches already is refused
  // (SystemError). Loop thread only.
  virtual void watchSignals(std::initializer_list<int> signalNumbers,
                            std::function<void(int)> handler) = 0;

  // Runs until `quit` is called (from any thread, or from a task). A quit before `run` makes the
  // next `run` return at once. A task or callback that throws ends `run` with its exception.
  virtual void run() = 0;
  virtual void quit() = 0;

  // For a host loop that drives this one (the Qt app's): the descriptor that becomes readable
  // whenever something is ready here, and one non-blocking round that runs what is ready. Returns
  // whether it ran anything; a host calls it again while it does, and otherwise waits for the
  // descriptor. A task or callback that throws ends the round with its exception.
  virtual int descriptor() const = 0;
  virtual bool runReady() = 0;
};

}  // namespace stowmere
