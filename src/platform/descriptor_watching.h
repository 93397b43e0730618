#pragma once

// Calls back on the main loop when a file descriptor has something to read: how adapters that
// talk to the system over a socket of their own (the X server's event connection) get their news
// without a thread of their own.

#include <functional>

namespace stowmere {

class DescriptorWatching {
 public:
  virtual ~DescriptorWatching() = default;
  // Calls `readable` on the main loop whenever `fd` can be read, until `unwatch`. One watch per
  // descriptor; watching it again replaces the callback. Main-loop thread only.
  virtual void watch(int fd, std::function<void()> readable) = 0;
  virtual void unwatch(int fd) = 0;
};

}  // namespace stowmere
