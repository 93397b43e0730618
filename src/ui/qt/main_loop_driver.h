#pragma once

// Runs the application's main loop (sd-event on Linux) inside Qt's: the loop's descriptor is
// watched by a QSocketNotifier, and whenever it is readable the loop runs what is ready. So the
// agent's timers, sockets, file watches and bus connections run on the same thread as the Qt views,
// and neither loop blocks the other.

#include <exception>
#include <functional>

#include <QSocketNotifier>

#include "platform/main_loop.h"

namespace stowmere::qt {

class MainLoopDriver {
 public:
  // `failed` receives what a task or callback of the loop threw (it must not unwind through Qt's
  // loop); the loop is no longer driven after that.
  MainLoopDriver(MainLoop& loop, std::function<void(std::exception_ptr)> failed);
  MainLoopDriver(const MainLoopDriver&) = delete;
  MainLoopDriver& operator=(const MainLoopDriver&) = delete;

  // Runs what is ready now, a bounded number of rounds: a task that keeps posting itself leaves
  // the descriptor readable, so Qt's own events get their turn before the next rounds.
  void runReady();

 private:
  MainLoop& loop_;
  std::function<void(std::exception_ptr)> failed_;
  QSocketNotifier notifier_;
};

}  // namespace stowmere::qt
