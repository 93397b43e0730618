#include "platform/linux/sd_event_loop.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <systemd/sd-event.h>
#include <unistd.h>
#include <utility>

#include "model/errors.h"

namespace stowmere {
namespace {

// sd-event reports failures as negative errno values.
int checked(int result, std::string_view operation) {
  if (result < 0) throw SystemError::fromErrno(-result, operation, "event loop");
  return result;
}

std::uint64_t monotonicMicroseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec) / 1'000u;
}

}  // namespace

struct SdEventLoop::Watch {
  SdEventLoop* loop = nullptr;
  sd_event_source* source = nullptr;
  ReadyCallback callback;
};

struct SdEventLoop::SignalWatch {
  SdEventLoop* loop = nullptr;
  std::vector<sd_event_source*> sources;
  std::function<void(int)> handler;
};

SdEventLoop::SdEventLoop() {
  checked(sd_event_new(&event_), "sd_event_new");
  try {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) throw SystemError::fromErrno(errno, "eventfd", "event loop");
    checked(sd_event_add_io(event_, &wakeSource_, wakeFd_, EPOLLIN, &SdEventLoop::onWake, this),
            "sd_event_add_io");
    // One timer for the earliest task; it stays off while nothing is waiting. The default
    // accuracy (250 ms) would let tasks run that much late.
    checked(sd_event_add_time(event_, &timerSource_, CLOCK_MONOTONIC, 0, 1, &SdEventLoop::onTimer,
                              this),
            "sd_event_add_time");
    checked(sd_event_source_set_enabled(timerSource_, SD_EVENT_OFF), "sd_event_source_set_enabled");
  } catch (...) {
    sd_event_source_unref(timerSource_);
    sd_event_source_unref(wakeSource_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    sd_event_unref(event_);
    throw;
  }
}

SdEventLoop::~SdEventLoop() {
  for (auto& [fd, watch] : watches_) sd_event_source_disable_unref(watch->source);
  for (auto& signalWatch : signalWatches_) {
    for (auto* source : signalWatch->sources) sd_event_source_disable_unref(source);
  }
  sd_event_source_disable_unref(timerSource_);
  sd_event_source_disable_unref(wakeSource_);
  ::close(wakeFd_);
  sd_event_unref(event_);
}

void SdEventLoop::post(Task task) { postAfter(Duration::zero(), std::move(task)); }

TaskHandle SdEventLoop::postAfter(Duration delay, Task task) {
  TaskHandle handle(std::make_shared<std::atomic<bool>>(false));
  const auto wait = std::chrono::ceil<std::chrono::microseconds>(std::max(delay, Duration::zero()));
  const auto due = monotonicMicroseconds() + static_cast<std::uint64_t>(wait.count());
  {
    std::lock_guard lock(mutex_);
    timers_.emplace(TimerKey{due, sequence_++}, Timer{std::move(task), handle});
  }
  // The loop thread re-arms the timer: sd-event may only be touched there.
  wake();
  return handle;
}

void SdEventLoop::watch(int fd, short events, ReadyCallback callback) {
  unwatch(fd);
  auto entry = std::make_unique<Watch>();
  entry->loop = this;
  entry->callback = std::move(callback);
  // poll(2) and epoll(7) share the values of POLLIN, POLLOUT, POLLPRI, POLLERR and POLLHUP.
  checked(sd_event_add_io(event_, &entry->source, fd, static_cast<std::uint16_t>(events),
                          &SdEventLoop::onReady, entry.get()),
          "sd_event_add_io");
  watches_[fd] = std::move(entry);
}

void SdEventLoop::watch(int fd, std::function<void()> readable) {
  watch(fd, POLLIN, [readable = std::move(readable)](short) { readable(); });
}

void SdEventLoop::unwatch(int fd) {
  const auto it = watches_.find(fd);
  if (it == watches_.end()) return;
  // Safe inside the watch's own callback: sd-event keeps a source it is dispatching alive.
  sd_event_source_disable_unref(it->second->source);
  watches_.erase(it);
}

void SdEventLoop::watchSignals(std::initializer_list<int> signalNumbers,
                               std::function<void(int)> handler) {
  sigset_t mask;
  sigemptyset(&mask);
  for (const int signal : signalNumbers) sigaddset(&mask, signal);
  // sd-event reads signals from a signalfd, which only sees signals that are blocked.
  if (const int error = pthread_sigmask(SIG_BLOCK, &mask, nullptr); error != 0) {
    throw SystemError::fromErrno(error, "pthread_sigmask", "event loop");
  }
  auto entry = std::make_unique<SignalWatch>();
  entry->loop = this;
  entry->handler = std::move(handler);
  for (const int signal : signalNumbers) {
    sd_event_source* source = nullptr;
    const int result =
        sd_event_add_signal(event_, &source, signal, &SdEventLoop::onSignal, entry.get());
    if (result < 0) {
      for (auto* added : entry->sources) sd_event_source_disable_unref(added);
      checked(result, "sd_event_add_signal");
    }
    entry->sources.push_back(source);
  }
  signalWatches_.push_back(std::move(entry));
}

void SdEventLoop::run() {
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (quitting_) {
        quitting_ = false;
        return;
      }
    }
    checked(sd_event_run(event_, UINT64_MAX), "sd_event_run");
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }
}

int SdEventLoop::descriptor() const { return checked(sd_event_get_fd(event_), "sd_event_get_fd"); }

bool SdEventLoop::runReady() {
  // A zero timeout never waits; preparing the round also arms the timers, so the descriptor
  // wakes the host when the next one is due.
  const int dispatched = checked(sd_event_run(event_, 0), "sd_event_run");
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return dispatched > 0;
}

void SdEventLoop::quit() {
  {
    std::lock_guard lock(mutex_);
    quitting_ = true;
  }
  wake();
}

void SdEventLoop::wake() {
  const std::uint64_t one = 1;
  // A full counter already guarantees a wake-up, so EAGAIN is fine.
  [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

int SdEventLoop::onWake(sd_event_source*, int fd, std::uint32_t, void* self) {
  std::uint64_t count = 0;
  [[maybe_unused]] const auto read = ::read(fd, &count, sizeof count);
  static_cast<SdEventLoop*>(self)->dispatchDue();
  return 0;
}

int SdEventLoop::onTimer(sd_event_source*, std::uint64_t, void* self) {
  static_cast<SdEventLoop*>(self)->dispatchDue();
  return 0;
}

int SdEventLoop::onReady(sd_event_source*, int, std::uint32_t revents, void* watch) {
  auto* entry = static_cast<Watch*>(watch);
  // A copy: the callback may unwatch its descriptor and so destroy the entry.
  auto callback = entry->callback;
  entry->loop->guarded([&] { callback(static_cast<short>(revents)); });
  return 0;
}

int SdEventLoop::onSignal(sd_event_source*, const ::signalfd_siginfo* info, void* watch) {
  auto* entry = static_cast<SignalWatch*>(watch);
  auto handler = entry->handler;
  entry->loop->guarded([&] { handler(static_cast<int>(info->ssi_signo)); });
  return 0;
}

void SdEventLoop::guarded(const std::function<void()>& callback) {
  // A failure that already ends `run` wins; later callbacks wait for the next `run`.
  if (failure_) return;
  try {
    callback();
  } catch (...) {
    failure_ = std::current_exception();
  }
}

bool SdEventLoop::takeDue(std::uint64_t now, std::uint64_t postedBefore, Timer& timer) {
  std::lock_guard lock(mutex_);
  // A quit takes effect before the next task, so `run` returns promptly.
  if (quitting_ || timers_.empty()) return false;
  const auto first = timers_.begin();
  const auto [due, sequence] = first->first;
  // Tasks posted while dispatching wait for the next round, so a task that keeps posting itself
  // can't starve descriptors and signals.
  if (due > now || sequence >= postedBefore) return false;
  timer = std::move(first->second);
  timers_.erase(first);
  return true;
}

void SdEventLoop::dispatchDue() {
  const auto now = monotonicMicroseconds();
  std::uint64_t postedBefore = 0;
  {
    std::lock_guard lock(mutex_);
    postedBefore = sequence_;
  }
  Timer timer;
  while (!failure_ && takeDue(now, postedBefore, timer)) {
    if (!timer.handle.isCancelled()) guarded(timer.task);
  }
  try {
    armTimer();
  } catch (...) {
    if (!failure_) failure_ = std::current_exception();
  }
}

void SdEventLoop::armTimer() {
  std::optional<std::uint64_t> next;
  {
    std::lock_guard lock(mutex_);
    // Cancelled tasks at the front would only wake the loop for nothing.
    while (!timers_.empty() && timers_.begin()->second.handle.isCancelled()) {
      timers_.erase(timers_.begin());
    }
    if (!timers_.empty()) next = std::get<0>(timers_.begin()->first);
  }
  if (!next) {
    checked(sd_event_source_set_enabled(timerSource_, SD_EVENT_OFF), "sd_event_source_set_enabled");
    return;
  }
  checked(sd_event_source_set_time(timerSource_, *next), "sd_event_source_set_time");
  checked(sd_event_source_set_enabled(timerSource_, SD_EVENT_ONESHOT),
          "sd_event_source_set_enabled");
}

}  // namespace stowmere
