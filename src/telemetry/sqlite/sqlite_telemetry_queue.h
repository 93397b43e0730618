#pragma once

// The analytics client's queue of unsent events in one SQLite database, in the project's own
// folder (see telemetryStorageFolder). Purging deletes exactly the queue's files and refuses to
// work through symbolic links.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "telemetry/telemetry_event_queuing.h"

struct sqlite3;

namespace stowmere {

class SqliteTelemetryQueue final : public TelemetryEventQueuing {
 public:
  // Opens the queue in `folder` (made for this user alone when missing), keeping at most
  // `capacity` events. SystemError when it can't; a database that is a symbolic link is refused.
  SqliteTelemetryQueue(const std::filesystem::path& folder, std::size_t capacity);
  ~SqliteTelemetryQueue() override;
  SqliteTelemetryQueue(const SqliteTelemetryQueue&) = delete;
  SqliteTelemetryQueue& operator=(const SqliteTelemetryQueue&) = delete;

  void append(std::string_view event) override;
  std::vector<QueuedTelemetryEvent> oldest(std::size_t limit) override;
  void removeThrough(std::int64_t id) override;
  std::size_t size() override;

 private:
  void execute(const char* statement);
  std::mutex mutex_;
  sqlite3* database_ = nullptr;
  std::size_t capacity_;
};

class SqliteTelemetryQueues final : public TelemetryEventQueueOpening {
 public:
  std::shared_ptr<TelemetryEventQueuing> openQueue(const std::filesystem::path& folder,
                                                   std::size_t capacity) override {
    return std::make_shared<SqliteTelemetryQueue>(folder, capacity);
  }
};

// Deletes what the queue keeps on disk for the project: the database and its companion files in
// <data folder>/<application identifier> and in its <project token> folder. Does nothing without
// a data folder or an application identifier. Fails without deleting anything further when either
// folder is reached through a symbolic link, and at once when the token is not a project key (it
// would name another folder); a symbolic link among the files is removed, never followed.
void purgeTelemetryStorage(const std::filesystem::path& dataFolder,
                           std::string_view applicationIdentifier, std::string_view projectToken);

}  // namespace stowmere
