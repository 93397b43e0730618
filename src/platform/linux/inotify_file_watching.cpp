#include "platform/linux/inotify_file_watching.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/inotify.h>
#include <systemd/sd-event.h>

#include "model/errors.h"

namespace stowmere {
namespace {

struct Subscription {
  SdEventLoop* loop = nullptr;
  std::optional<std::string> name;  // the file's name in its folder; nothing: every file
  std::function<void()> changed;
  std::weak_ptr<Subscription> self;
};

int onFolderEvent(sd_event_source*, const struct inotify_event* event, void* userdata) {
  const auto* subscription = static_cast<Subscription*>(userdata);
  if (event->len == 0) return 0;
  if (subscription->name && *subscription->name != event->name) return 0;
  // Run as a task: a failure then ends `run` as any task's does instead of unwinding through
  // sd-event's C code, and a watch ended in the meantime calls nothing.
  subscription->loop->post([weak = subscription->self] {
    if (const auto alive = weak.lock()) alive->changed();
  });
  return 0;
}

// Watches `folder` for `mask`, calling `changed` for events of the file `name` (every file
// without one).
FileWatch watchEvents(SdEventLoop& loop, const std::filesystem::path& folder,
                      std::optional<std::string> name, std::uint32_t mask,
                      std::function<void()> changed) {
  auto subscription = std::make_shared<Subscription>(
      Subscription{&loop, std::move(name), std::move(changed), {}});
  subscription->self = subscription;
  sd_event_source* source = nullptr;
  const int result = sd_event_add_inotify(loop.native(), &source, folder.c_str(),
                                          mask | IN_ONLYDIR, &onFolderEvent, subscription.get());
  if (result < 0) throw SystemError::fromErrno(-result, "inotify", folder.string());
  return FileWatch([source, owned = std::move(subscription)]() mutable {
    sd_event_source_disable_unref(source);
    owned.reset();
  });
}

}  // namespace

FileWatch InotifyFileWatching::watch(const std::filesystem::path& file,
                                     std::function<void()> changed) {
  auto folder = file.parent_path();
  if (folder.empty()) folder = ".";
  // Written and closed in place, renamed into place, or created (an editor that writes anew).
  return watchEvents(loop_, folder, file.filename().string(),
                     IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE, std::move(changed));
}

FileWatch InotifyFileWatching::watchFolder(const std::filesystem::path& folder,
                                           std::function<void()> changed) {
  // Also what leaves the folder: a file deleted or renamed away.
  return watchEvents(loop_, folder, std::nullopt,
                     IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM,
                     std::move(changed));
}

}  // namespace stowmere
