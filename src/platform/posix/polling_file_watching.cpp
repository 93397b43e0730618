#include "platform/posix/polling_file_watching.h"

#include <map>
#include <memory>
#include <string>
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

// Every file of a folder by name with its signature; nothing while the folder can't be read.
using FolderSignature = std::optional<std::map<std::string, Signature>>;

FolderSignature folderSignatureOf(const std::filesystem::path& folder) {
  std::error_code error;
  std::map<std::string, Signature> files;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (const auto signature = signatureOf(entry->path()))
      files.emplace(entry->path().filename().string(), *signature);
  }
  if (error) return std::nullopt;
  return files;
}

// Looks at what `read` returns at every interval; a change to something (not to nothing) is told.
template <typename Seen>
struct Subscription {
  Scheduler& loop;
  Duration interval;
  std::function<Seen()> read;
  std::function<void()> changed;
  Seen seen;
  TaskHandle next;
  bool stopped = false;

  void schedule(const std::shared_ptr<Subscription>& self) {
    next = loop.postAfter(interval, [weak = std::weak_ptr(self)] {
      const auto alive = weak.lock();
      if (!alive || alive->stopped) return;
      auto now = alive->read();
      if (now != alive->seen) {
        alive->seen = std::move(now);
        // Gone is no change to tell: the next version's arrival is.
        if (alive->seen) alive->changed();
      }
      if (!alive->stopped) alive->schedule(alive);
    });
  }
};

template <typename Seen>
FileWatch subscribe(Scheduler& loop, Duration interval, std::function<Seen()> read,
                    std::function<void()> changed) {
  auto first = read();
  auto subscription = std::make_shared<Subscription<Seen>>(Subscription<Seen>{
      loop, interval, std::move(read), std::move(changed), std::move(first), {}, false});
  subscription->schedule(subscription);
  return FileWatch([subscription] {
    subscription->stopped = true;
    subscription->next.cancel();
  });
}

}  // namespace

FileWatch PollingFileWatching::watch(const std::filesystem::path& file,
                                     std::function<void()> changed) {
  return subscribe<std::optional<Signature>>(
      loop_, interval_, [file] { return signatureOf(file); }, std::move(changed));
}

FileWatch PollingFileWatching::watchFolder(const std::filesystem::path& folder,
                                           std::function<void()> changed) {
  return subscribe<FolderSignature>(
      loop_, interval_, [folder] { return folderSignatureOf(folder); }, std::move(changed));
}

}  // namespace stowmere
