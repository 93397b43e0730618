#pragma once

// The analytics client's unsent events, kept in one SQLite database so that what was captured is
// not lost when an upload fails or the process ends before the next one. The folder that holds it
// belongs to one project (see telemetryStorageFolder); purging it deletes exactly the queue's
// files and refuses to work through symbolic links.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace stowmere {

// <data folder>/<application identifier>/<project token>.
std::filesystem::path telemetryStorageFolder(const std::filesystem::path& dataFolder,
                                             std::string_view applicationIdentifier,
                                             std::string_view projectToken);

class SqliteTelemetryQueue {
 public:
  struct Entry {
    std::int64_t id = 0;
    std::string event;  // one event as JSON
  };

  // Opens the queue in `folder` (made for this user alone when missing), keeping at most
  // `capacity` events: the oldest go first when more arrive. SystemError when it can't.
  SqliteTelemetryQueue(const std::filesystem::path& folder, std::size_t capacity);
  ~SqliteTelemetryQueue();
  SqliteTelemetryQueue(const SqliteTelemetryQueue&) = delete;
  SqliteTelemetryQueue& operator=(const SqliteTelemetryQueue&) = delete;

  void append(std::string_view event);
  // The oldest `limit` events, oldest first.
  std::vector<Entry> oldest(std::size_t limit);
  // Removes every event up to and including `id`.
  void removeThrough(std::int64_t id);
  std::size_t size();

 private:
  void execute(const char* statement);
  std::mutex mutex_;
  sqlite3* database_ = nullptr;
  std::size_t capacity_;
};

// Deletes what the queue keeps on disk for the project: the database and its companion files in
// <data folder>/<application identifier> and in its <project token> folder. Does nothing without
// a data folder or an application identifier. Fails without deleting anything further when either
// folder is reached through a symbolic link, and at once when the token is not a project key (it
// would name another folder); a symbolic link among the files is removed, never followed.
void purgeTelemetryStorage(const std::filesystem::path& dataFolder,
                           std::string_view applicationIdentifier, std::string_view projectToken);

}  // namespace stowmere
