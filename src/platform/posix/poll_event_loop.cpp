#include "platform/posix/poll_event_loop.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "model/errors.h"

namespace stowmere {
namespace {

// What `wake` writes; a watched signal writes its own (non-zero) number instead.
constexpr unsigned char kWakeByte = 0;

[[noreturn]] void fail(int error, std::string_view operation) {
  throw SystemError::fromErrno(error, operation, "event loop");
}

struct Pipe {
  int read = -1;
  int write = -1;
};

// A pipe whose ends are non-blocking and closed on exec, made without the Linux-only pipe2.
Pipe makePipe() {
  int fds[2];
  if (::pipe(fds) != 0) fail(errno, "pipe");
  for (const int fd : fds) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
        ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
      const int error = errno;
      ::close(fds[0]);
      ::close(fds[1]);
      fail(error, "fcntl");
    }
  }
  return {fds[0], fds[1]};
}

void closePipe(Pipe& pipe) {
  if (pipe.read >= 0) ::close(pipe.read);
  if (pipe.write >= 0) ::close(pipe.write);
  pipe = {};
}

// Reads whatever is in a non-blocking pipe and hands each byte to `take`.
template <typename Take>
void drain(int fd, Take take) {
  unsigned char buffer[64];
  while (true) {
    const auto n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      std::for_each(buffer, buffer + n, take);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

void drain(int fd) {
  drain(fd, [](unsigned char) {});
}

void writeByte(int fd, unsigned char byte) {
  // A full pipe is already readable, so a byte that doesn't fit changes nothing.
  [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
}

// For each signal, the write end of the pipe of the loop that watches it, plus one: the zero of
// static initialization means none. Read by the signal handler, so lock-free atomics only.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> signalTargets[NSIG];

void forwardSignal(int signal) {
  const int savedErrno = errno;
  const int target = signalTargets[signal].load() - 1;
  if (target >= 0) writeByte(target, static_cast<unsigned char>(signal));
  errno = savedErrno;
}

}  // namespace

TaskHandle DueTasks::add(MonotonicTime due, Scheduler::Task task) {
  TaskHandle handle(std::make_shared<std::atomic<bool>>(false));
  entries_.emplace(std::tuple{due, sequence_++}, Entry{std::move(task), handle});
  return handle;
}

bool DueTasks::takeDue(MonotonicTime now, std::uint64_t postedBefore, Scheduler::Task& task) {
  dropCancelledFront();
  if (entries_.empty()) return false;
  const auto first = entries_.begin();
  const auto [due, sequence] = first->first;
  if (due > now || sequence >= postedBefore) return false;
  task = std::move(first->second.task);
  entries_.erase(first);
  return true;
}

std::optional<MonotonicTime> DueTasks::nextDue() {
  dropCancelledFront();
  if (entries_.empty()) return std::nullopt;
  return std::get<0>(entries_.begin()->first);
}

void DueTasks::dropCancelledFront() {
  // Cancelled tasks at the front would only wake the loop for nothing.
  while (!entries_.empty() && entries_.begin()->second.handle.isCancelled()) {
    entries_.erase(entries_.begin());
  }
}

// The loop's side of a watched signal: what to put back when the loop goes.
struct PollEventLoop::SignalWatch {
  int signal = 0;
  struct sigaction previousAction {};
  int previousTarget = 0;
};

// Waits, on a thread of its own, for what the loop waits for in `run` (its descriptors, its
// pipe, the next due task) and makes `descriptor()` readable when any of it is ready. It then
// waits no more until the loop has run a round and re-armed it with the descriptors it has now:
// a descriptor that stays readable until its callback reads it must not spin this thread.
class PollEventLoop::HostWaiter {
 public:
  HostWaiter(PollEventLoop& loop, std::vector<pollfd> interest, bool readyNow)
      : loop_(loop), ready_(makePipe()) {
    try {
      control_ = makePipe();
    } catch (...) {
      closePipe(ready_);
      throw;
    }
    // Checked once here, so that a host that looks at the descriptor right away sees what is
    // ready already.
    if (readyNow || loop_.timeoutForNextTask() == 0 ||
        ::poll(interest.data(), interest.size(), 0) != 0) {
      signalReady();
    }
    interest_ = std::move(interest);
    try {
      thread_ = std::thread([this] { waitLoop(); });
    } catch (...) {
      closePipe(control_);
      closePipe(ready_);
      throw;
    }
  }

  ~HostWaiter() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    writeByte(control_.write, 0);
    rearmed_.notify_one();
    thread_.join();
    closePipe(control_);
    closePipe(ready_);
  }

  HostWaiter(const HostWaiter&) = delete;
  HostWaiter& operator=(const HostWaiter&) = delete;

  int descriptor() const { return ready_.read; }

  // Loop thread: forgets that something was ready and waits again, on `interest`.
  void rearm(std::vector<pollfd> interest, bool readyNow) {
    std::lock_guard lock(mutex_);
    drain(ready_.read);
    interest_ = std::move(interest);
    ++generation_;
    // A poll in progress is on the old descriptors: interrupt it.
    if (polling_) writeByte(control_.write, 0);
    if (readyNow) {
      signalReady();
      return;
    }
    waiting_ = true;
    rearmed_.notify_one();
  }

 private:
  // With `mutex_` held.
  void signalReady() {
    waiting_ = false;
    writeByte(ready_.write, 1);
  }

  void waitLoop() {
    std::unique_lock lock(mutex_);
    while (true) {
      rearmed_.wait(lock, [this] { return stopping_ || waiting_; });
      if (stopping_) return;
      auto fds = interest_;
      const auto generation = generation_;
      polling_ = true;
      lock.unlock();
      fds.push_back({control_.read, POLLIN, 0});
      const int ready = ::poll(fds.data(), fds.size(), loop_.timeoutForNextTask());
      const int error = errno;
      const bool interrupted = fds.back().revents != 0;
      if (interrupted) drain(control_.read);
      lock.lock();
      polling_ = false;
      // Asked to look again, or the descriptors changed meanwhile: what was seen may be stale.
      if (interrupted || generation != generation_ || !waiting_) continue;
      if (ready < 0 && error == EINTR) continue;
      // Ready, due, or poll failed: in each case the loop's own round has to look.
      signalReady();
    }
  }

  PollEventLoop& loop_;
  Pipe ready_;
  Pipe control_;
  std::mutex mutex_;
  std::condition_variable rearmed_;
  std::vector<pollfd> interest_;
  std::uint64_t generation_ = 0;
  bool waiting_ = true;   // for something to become ready, rather than for a re-arm
  bool polling_ = false;  // in poll(2), outside the lock
  bool stopping_ = false;
  std::thread thread_;
};

PollEventLoop::PollEventLoop() {
  const auto pipe = makePipe();
  wakeRead_ = pipe.read;
  wakeWrite_ = pipe.write;
}

PollEventLoop::~PollEventLoop() {
  hostWaiter_.reset();
  for (auto it = signalWatches_.rbegin(); it != signalWatches_.rend(); ++it) {
    // A loop made later that took the signal over keeps it.
    int ours = wakeWrite_ + 1;
    if (signalTargets[(*it)->signal].compare_exchange_strong(ours, (*it)->previousTarget)) {
      ::sigaction((*it)->signal, &(*it)->previousAction, nullptr);
    }
  }
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

void PollEventLoop::post(Task task) { postAfter(Duration::zero(), std::move(task)); }

TaskHandle PollEventLoop::postAfter(Duration delay, Task task) {
  const auto now = std::chrono::steady_clock::now();
  // A delay too long to add (Duration::max()) saturates instead of wrapping round to a time in
  // the past, which would run the task at once.
  const auto due = delay <= Duration::zero()             ? now
                   : delay >= MonotonicTime::max() - now ? MonotonicTime::max()
                                                         : now + delay;
  TaskHandle handle;
  {
    std::lock_guard lock(mutex_);
    handle = tasks_.add(due, std::move(task));
  }
  // The loop computes its timeout before it waits: wake it so that it computes it again.
  wake();
  return handle;
}

void PollEventLoop::watch(int fd, short events, ReadyCallback callback) {
  // poll(2) would report a descriptor that isn't open as POLLNVAL, and it would be forgotten
  // without a word: refuse it here instead.
  if (::fcntl(fd, F_GETFD) < 0) fail(errno, "fcntl");
  watches_[fd] = std::make_shared<Watch>(Watch{events, std::move(callback)});
  rearmHost();
}

void PollEventLoop::watch(int fd, std::function<void()> readable) {
  watch(fd, POLLIN, [readable = std::move(readable)](short) { readable(); });
}

void PollEventLoop::unwatch(int fd) {
  // Safe inside the watch's own callback: the round that calls it holds the watch.
  if (watches_.erase(fd) != 0) rearmHost();
}

void PollEventLoop::watchSignals(std::initializer_list<int> signalNumbers,
                                 std::function<void(int)> handler) {
  sigset_t mask;
  sigemptyset(&mask);
  for (const int signal : signalNumbers) {
    // Each signal travels through the pipe as one byte.
    if (signal <= 0 || signal >= NSIG || signal > UCHAR_MAX) fail(EINVAL, "sigaction");
    if (signalHandlers_.contains(signal)) fail(EBUSY, "sigaction");
    sigaddset(&mask, signal);
  }
  const auto firstNew = signalWatches_.size();
  const auto undo = [&] {
    while (signalWatches_.size() > firstNew) {
      const auto& entry = *signalWatches_.back();
      ::sigaction(entry.signal, &entry.previousAction, nullptr);
      signalTargets[entry.signal].store(entry.previousTarget);
      signalWatches_.pop_back();
    }
  };
  for (const int signal : signalNumbers) {
    auto entry = std::make_unique<SignalWatch>();
    entry->signal = signal;
    struct sigaction action {};
    action.sa_handler = &forwardSignal;
    sigemptyset(&action.sa_mask);
    // Other threads' system calls carry on; the loop's own poll returns EINTR and looks again.
    action.sa_flags = SA_RESTART;
    entry->previousTarget = signalTargets[signal].exchange(wakeWrite_ + 1);
    if (::sigaction(signal, &action, &entry->previousAction) != 0) {
      const int error = errno;
      signalTargets[signal].store(entry->previousTarget);
      undo();
      fail(error, "sigaction");
    }
    signalWatches_.push_back(std::move(entry));
  }
  // A signal blocked on this thread would wait for a thread that doesn't block it.
  if (const int error = pthread_sigmask(SIG_UNBLOCK, &mask, nullptr); error != 0) {
    undo();
    fail(error, "pthread_sigmask");
  }
  for (const int signal : signalNumbers) signalHandlers_[signal] = handler;
}

void PollEventLoop::run() {
  while (true) {
    bool quitRequested = false;
    {
      std::lock_guard lock(mutex_);
      quitRequested = std::exchange(quitting_, false);
    }
    if (quitRequested) {
      // A host waiter stopped waiting for tasks while the quit was pending.
      rearmHost();
      return;
    }
    runRound(true);
  }
}

void PollEventLoop::quit() {
  {
    std::lock_guard lock(mutex_);
    quitting_ = true;
  }
  wake();
}

int PollEventLoop::descriptor() const {
  if (!hostWaiter_) {
    // The waiter reads the loop's due time under its lock, so it needs the loop itself.
    auto& loop = const_cast<PollEventLoop&>(*this);
    hostWaiter_ = std::make_unique<HostWaiter>(loop, loop.interest(), !pendingSignals_.empty());
  }
  return hostWaiter_->descriptor();
}

bool PollEventLoop::runReady() {
  bool ran = false;
  try {
    ran = runRound(false);
  } catch (...) {
    rearmHost();
    throw;
  }
  rearmHost();
  return ran;
}

void PollEventLoop::wake() {
  bool write = false;
  {
    std::lock_guard lock(mutex_);
    write = !std::exchange(wakePending_, true);
  }
  if (write) writeByte(wakeWrite_, kWakeByte);
}

std::vector<pollfd> PollEventLoop::interest() const {
  std::vector<pollfd> fds;
  fds.reserve(watches_.size() + 1);
  fds.push_back({wakeRead_, POLLIN, 0});
  for (const auto& [fd, watch] : watches_) fds.push_back({fd, watch->events, 0});
  return fds;
}

void PollEventLoop::rearmHost() {
  if (hostWaiter_) hostWaiter_->rearm(interest(), !pendingSignals_.empty());
}

bool PollEventLoop::runRound(bool mayWait) {
  auto fds = interest();
  // Held for the round: a callback may unwatch (and so release) its own watch.
  std::vector<std::shared_ptr<Watch>> watched;
  watched.reserve(watches_.size());
  for (const auto& [fd, watch] : watches_) watched.push_back(watch);

  // Signals left over from a round that a failure ended are ready already.
  const int timeout = mayWait && pendingSignals_.empty() ? timeoutForNextTask() : 0;
  if (::poll(fds.data(), fds.size(), timeout) < 0) {
    if (errno != EINTR) fail(errno, "poll");
    for (auto& fd : fds) fd.revents = 0;
  }
  if (fds.front().revents != 0) drainWakePipe();

  bool ran = runSignals();
  ran = runDueTasks() || ran;
  for (std::size_t i = 1; i < fds.size(); ++i) {
    if (fds[i].revents == 0) continue;
    if (stopping()) break;
    // Unwatched or watched anew by an earlier callback of this round: these events were not
    // for the watch it has now.
    const auto it = watches_.find(fds[i].fd);
    if (it == watches_.end() || it->second != watched[i - 1]) continue;
    if ((fds[i].revents & POLLNVAL) != 0) {
      // Closed while watched: forgotten, as sd-event forgets it, instead of spinning on it.
      watches_.erase(it);
      continue;
    }
    ran = true;
    const auto& callback = watched[i - 1]->callback;
    guarded([&] { callback(fds[i].revents); });
  }
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return ran;
}

void PollEventLoop::drainWakePipe() {
  drain(wakeRead_, [this](unsigned char byte) {
    if (byte != kWakeByte) pendingSignals_.push_back(byte);
  });
  // After the pipe is empty: a wake that comes later writes again. Tasks posted before are in
  // the queue already, and this round looks at it next.
  std::lock_guard lock(mutex_);
  wakePending_ = false;
}

bool PollEventLoop::runSignals() {
  bool ran = false;
  std::size_t delivered = 0;
  // A failure or a quit ends the round; the signals after it wait for the next one.
  for (; delivered < pendingSignals_.size() && !stopping(); ++delivered) {
    const int signal = pendingSignals_[delivered];
    const auto it = signalHandlers_.find(signal);
    if (it == signalHandlers_.end()) continue;
    ran = true;
    const auto handler = it->second;  // a copy: the handler may watch signals itself
    guarded([&] { handler(signal); });
  }
  pendingSignals_.erase(pendingSignals_.begin(),
                        pendingSignals_.begin() + static_cast<std::ptrdiff_t>(delivered));
  return ran;
}

bool PollEventLoop::runDueTasks() {
  const auto now = std::chrono::steady_clock::now();
  std::uint64_t postedBefore = 0;
  {
    std::lock_guard lock(mutex_);
    postedBefore = tasks_.nextSequence();
  }
  bool ran = false;
  Task task;
  while (!failure_) {
    {
      std::lock_guard lock(mutex_);
      // A quit takes effect before the next task, so `run` returns promptly. Tasks posted while
      // dispatching wait for the next round, so a task that keeps posting itself can't starve
      // descriptors and signals.
      if (quitting_ || !tasks_.takeDue(now, postedBefore, task)) break;
    }
    ran = true;
    guarded(task);
  }
  return ran;
}

bool PollEventLoop::stopping() {
  if (failure_) return true;
  std::lock_guard lock(mutex_);
  return quitting_;
}

int PollEventLoop::timeoutForNextTask() {
  std::optional<MonotonicTime> next;
  {
    std::lock_guard lock(mutex_);
    // Nothing runs while a quit is pending, so nothing is worth waking for.
    if (quitting_) return -1;
    next = tasks_.nextDue();
  }
  if (!next) return -1;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
      std::max(*next - std::chrono::steady_clock::now(), MonotonicTime::duration::zero()));
  return static_cast<int>(std::min<std::chrono::milliseconds::rep>(wait.count(), INT_MAX));
}

void PollEventLoop::guarded(const std::function<void()>& callback) {
  // A failure that already ends the round wins; later callbacks wait for the next one.
  if (failure_) return;
  try {
    callback();
  } catch (...) {
    failure_ = std::current_exception();
  }
}

}  // namespace stowmere
