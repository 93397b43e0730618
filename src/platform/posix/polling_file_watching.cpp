#include "platform/posix/polling_file_watching.h"

#include <memory>
#include <optional>
#include <sys/stat.h>
#include <tuple>

namespace stowmere {
namespace {

// What tells one version of a file from the next; nothing while there is no file.
using Signature = std::tuple<dev_t, ino_t, off_t, std::int64_t, long>;

std::optional<Signature> signatureOf(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
#ifdef __APPLE__
  const auto& modified = info.st_mtimespec;
#else
  const auto& modified = info.st_mtim;
#endif
  return Signature{info.st_dev, info.st_ino, info.st_size,
                   static_cast<std::int64_t>(modified.tv_sec), modified.tv_nsec};
}

struct Subscription {
  Scheduler& loop;
  Duration interval;
  std::filesystem::path file;
  std::function<void()> changed;
  std::optional<Signature> seen;
  TaskHandle next;
  bool stopped = false;

  void schedule(const std::shared_ptr<Subscription>& self) {
    next = loop.postAfter(interval, [weak = std::weak_ptr(self)] {
      const auto alive = weak.lock();
      if (!alive || alive->stopped) return;
      auto now = signatureOf(alive->file);
      if (now != alive->seen) {
        alive->seen = std::move(now);
        // Gone is no change to tell: the next version's arrival is.
        if (alive->seen) alive->changed();
      }
      if (!alive->stopped) alive->schedule(alive);
    });
  }
};

}  // namespace

FileWatch PollingFileWatching::watch(const std::filesystem::path& file,
                                     std::function<void()> changed) {
  auto subscription = std::make_shared<Subscription>(
      Subscription{loop_, interval_, file, std::move(changed), signatureOf(file), {}, false});
  subscription->schedule(subscription);
  return FileWatch([subscription] {
    subscription->stopped = true;
    subscription->next.cancel();
  });
}

}  // namespace stowmere
