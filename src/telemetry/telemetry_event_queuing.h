#pragma once

// Where the analytics client keeps its unsent events, so that what was captured is not lost when
// an upload fails or the process ends before the next one. Each project's queue has a folder of
// its own, so that deleting one project's data never touches another's.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace stowmere {

// <data folder>/<application identifier>/<project token>.
inline std::filesystem::path telemetryStorageFolder(const std::filesystem::path& dataFolder,
                                                    std::string_view applicationIdentifier,
                                                    std::string_view projectToken) {
  return dataFolder / applicationIdentifier / projectToken;
}

struct QueuedTelemetryEvent {
  std::int64_t id = 0;  // grows with every event appended
  std::string event;    // one event as JSON
  friend bool operator==(const QueuedTelemetryEvent&, const QueuedTelemetryEvent&) = default;
};

// One project's queue, oldest first, bounded: when it is full the oldest events go first. May be
// used from several threads. A failure of the storage throws a SystemError.
class TelemetryEventQueuing {
 public:
  virtual ~TelemetryEventQueuing() = default;
  virtual void append(std::string_view event) = 0;
  // The oldest `limit` events, oldest first.
  virtual std::vector<QueuedTelemetryEvent> oldest(std::size_t limit) = 0;
  // Removes every event up to and including `id`.
  virtual void removeThrough(std::int64_t id) = 0;
  virtual std::size_t size() = 0;
};

class TelemetryEventQueueOpening {
 public:
  virtual ~TelemetryEventQueueOpening() = default;
  // The queue kept in `folder` (made for this user alone when missing), holding at most
  // `capacity` events. SystemError when it can't be opened.
  virtual std::shared_ptr<TelemetryEventQueuing> openQueue(const std::filesystem::path& folder,
                                                           std::size_t capacity) = 0;
};

}  // namespace stowmere
