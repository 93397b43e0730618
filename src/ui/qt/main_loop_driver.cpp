#include "ui/qt/main_loop_driver.h"

#include <QTimer>

namespace stowmere::qt {
namespace {

// Rounds per wake-up before Qt's own events are served again.
constexpr int kRoundsPerWake = 64;

}  // namespace

MainLoopDriver::MainLoopDriver(MainLoop& loop, std::function<void(std::exception_ptr)> failed)
    : loop_(loop), failed_(std::move(failed)), notifier_(loop.descriptor(), QSocketNotifier::Read) {
  QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { runReady(); });
  // Timers are armed only when a round is prepared: one round at the start arms those set before.
  QTimer::singleShot(0, &notifier_, [this] { runReady(); });
}

void MainLoopDriver::runReady() {
  if (!notifier_.isEnabled()) return;
  try {
    for (int round = 0; round < kRoundsPerWake && loop_.runReady(); ++round) {
    }
  } catch (...) {
    notifier_.setEnabled(false);
    failed_(std::current_exception());
  }
}

}  // namespace stowmere::qt
