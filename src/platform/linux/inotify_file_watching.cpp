#include "platform/linux/inotify_file_watching.h"

#include <memory>
#include <string>
#include <sys/inotify.h>
#include <systemd/sd-event.h>

#include "model/errors.h"

namespace stowmere {
namespace {

struct Subscription {
  SdEventLoop* loop = nullptr;
  std::string name;  // the file's name in its folder
  std::function<void()> changed;
  std::weak_ptr<Subscription> self;
};

int onFolderEvent(sd_event_source*, const struct inotify_event* event, void* userdata) {
  const auto* subscription = static_cast<Subscription*>(userdata);
  if (event->len == 0 || subscription->name != event->name) return 0;
  // Run as a task: a failure then ends `run` as any task's does instead of unwinding through
  // sd-event's C code, and a watch ended in the meantime calls nothing.
  subscription->loop->post([weak = subscription->self] {
    if (const auto alive = weak.lock()) alive->changed();
  });
  return 0;
}

}  // namespace

FileWatch InotifyFileWatching::watch(const std::filesystem::path& file,
                                     std::function<void()> changed) {
  auto folder = file.parent_path();
  if (folder.empty()) folder = ".";
  auto subscription = std::make_shared<Subscription>(
      Subscription{&loop_, file.filename().string(), std::move(changed), {}});
  subscription->self = subscription;
  sd_event_source* source = nullptr;
  // Written and closed in place, renamed into place, or created (an editor that writes anew).
  const int result = sd_event_add_inotify(loop_.native(), &source, folder.c_str(),
                                          IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ONLYDIR,
                                          &onFolderEvent, subscription.get());
  if (result < 0) throw SystemError::fromErrno(-result, "inotify", folder.string());
  return FileWatch([source, owned = std::move(subscription)]() mutable {
    sd_event_source_disable_unref(source);
    owned.reset();
  });
}

}  // namespace stowmere
