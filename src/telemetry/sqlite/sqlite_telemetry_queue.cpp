/*
 * Keeps unsent telemetry events in one SQLite table and deletes the queue's files when asked to
 * purge. The constructor makes the folders and opens the database. Each queue method then takes
 * the mutex, prepares a Statement, binds its values and steps it; the Statement finalizes when it
 * goes out of scope and throws SystemError on failure. Ids grow with each insert, so oldest,
 * removeThrough and the capacity trim all treat id order as arrival order.
 */
#include "telemetry/sqlite/sqlite_telemetry_queue.h"

#include <cerrno>
#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "model/errors.h"
#include "telemetry/telemetry_configuration.h"

namespace stowmere {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDatabaseName = "queue.sqlite";
// The database and every companion file SQLite may leave beside it.
constexpr std::string_view kStorageItems[] = {"queue.sqlite", "queue.sqlite-journal",
                                              "queue.sqlite-wal", "queue.sqlite-shm"};

// A null handle gets a fixed message because there is no handle to ask. Every failure is reported
// as EIO, together with what was being done.
SystemError databaseError(sqlite3* database, std::string_view doing) {
  const char* message = database != nullptr ? sqlite3_errmsg(database) : "out of memory";
  return SystemError(EIO, fmt::format("The telemetry queue: {}: {}", doing, message));
}

struct Statement {
  Statement(sqlite3* owner, const char* text) : database(owner) {
    // A length of -1 makes SQLite read the statement text up to its terminating null.
    if (sqlite3_prepare_v2(owner, text, -1, &statement, nullptr) != SQLITE_OK) {
      throw databaseError(owner, "preparing a statement");
    }
  }
  ~Statement() { sqlite3_finalize(statement); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  // SQLITE_ROW or SQLITE_DONE.
  int step() {
    const int result = sqlite3_step(statement);
    // Callers only ever see ROW or DONE; any other result is thrown as a database failure.
    if (result != SQLITE_ROW && result != SQLITE_DONE) throw databaseError(database, "a step");
    return result;
  }
  sqlite3* database;
  sqlite3_stmt* statement = nullptr;
};

// Whether `folder` is reached through a symbolic link at any level.
bool throughSymbolicLink(const fs::path& folder) {
  // canonical resolves every link and needs the path to exist. A result that differs from the
  // normalized absolute form therefore means a link was crossed somewhere.
  const auto standardized = fs::absolute(folder).lexically_normal();
  return fs::canonical(standardized) != standardized;
}

}  // namespace

SqliteTelemetryQueue::SqliteTelemetryQueue(const fs::path& folder, std::size_t capacity)
    : capacity_(capacity) {
  // mkdir makes one level at a time, so the parent is made before the folder. A folder that
  // already exists is accepted and keeps its current mode.
  for (const auto& level : {folder.parent_path(), folder}) {
    if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
      throw SystemError::fromErrno(errno, "Creating the folder", level.string());
    }
  }
  const auto path = folder / kDatabaseName;
  // SQLITE_OPEN_NOFOLLOW makes SQLite refuse a database path that is a symbolic link.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
  if (sqlite3_open_v2(path.c_str(), &database_, flags, nullptr) != SQLITE_OK) {
    // The error is built before closing, because SQLite may return a handle even when opening
    // fails, and its message lives in that handle.
    const auto error = databaseError(database_, "opening " + path.string());
    sqlite3_close(database_);
    throw error;
  }
  // AUTOINCREMENT keeps ids from being reused, even after the newest rows are deleted, so
  // removeThrough never removes an event that arrived later.
  execute(
      "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT NOT "
      "NULL)");
}

SqliteTelemetryQueue::~SqliteTelemetryQueue() { sqlite3_close(database_); }

void SqliteTelemetryQueue::execute(const char* statement) {
  if (sqlite3_exec(database_, statement, nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw databaseError(database_, statement);
  }
}

void SqliteTelemetryQueue::append(std::string_view event) {
  std::lock_guard lock(mutex_);
  Statement insert(database_, "INSERT INTO events (body) VALUES (?)");
  // SQLITE_TRANSIENT makes SQLite copy the bytes, and the explicit length covers a view that is
  // not null-terminated.
  sqlite3_bind_text(insert.statement, 1, event.data(), static_cast<int>(event.size()),
                    SQLITE_TRANSIENT);
  insert.step();
  // Keeps only the newest capacity ids. Example: with capacity 3, inserting id 4 leaves ids 2, 3
  // and 4.
  Statement trim(database_,
                 "DELETE FROM events WHERE id NOT IN (SELECT id FROM events ORDER BY id DESC "
                 "LIMIT ?)");
  sqlite3_bind_int64(trim.statement, 1, static_cast<sqlite3_int64>(capacity_));
  trim.step();
}

std::vector<QueuedTelemetryEvent> SqliteTelemetryQueue::oldest(std::size_t limit) {
  std::lock_guard lock(mutex_);
  Statement select(database_, "SELECT id, body FROM events ORDER BY id LIMIT ?");
  sqlite3_bind_int64(select.statement, 1, static_cast<sqlite3_int64>(limit));
  std::vector<QueuedTelemetryEvent> entries;
  while (select.step() == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.statement, 1));
    // A NULL column comes back as a null pointer, which is read here as an empty event.
    entries.push_back({sqlite3_column_int64(select.statement, 0), text != nullptr ? text : ""});
  }
  return entries;
}

void SqliteTelemetryQueue::removeThrough(std::int64_t id) {
  std::lock_guard lock(mutex_);
  Statement remove(database_, "DELETE FROM events WHERE id <= ?");
  sqlite3_bind_int64(remove.statement, 1, id);
  remove.step();
}

std::size_t SqliteTelemetryQueue::size() {
  std::lock_guard lock(mutex_);
  Statement count(database_, "SELECT COUNT(*) FROM events");
  // COUNT(*) always yields exactly one row, so a single step is enough.
  count.step();
  return static_cast<std::size_t>(sqlite3_column_int64(count.statement, 0));
}

void purgeTelemetryStorage(const fs::path& dataFolder, std::string_view applicationIdentifier,
                           std::string_view projectToken) {
  if (dataFolder.empty() || applicationIdentifier.empty()) return;
  // The token becomes a path component, so it is checked before any path is built; a token
  // containing a slash or a dot is rejected.
  if (!isProjectToken(projectToken)) {
    throw SystemError(EINVAL, "The telemetry project token is not a valid folder name.");
  }
  const auto applicationFolder = dataFolder / applicationIdentifier;
  // The application folder is handled before the project folder. A link found at either one stops
  // the purge there.
  for (const auto& folder : {applicationFolder, applicationFolder / projectToken}) {
    if (!fs::exists(folder)) continue;
    if (throughSymbolicLink(folder)) {
      throw SystemError(EACCES, fmt::format("The telemetry folder “{}” is reached through a "
                                            "symbolic link; nothing was deleted in it.",
                                            folder.string()));
    }
    for (const auto item : kStorageItems) {
      const auto path = folder / item;
      // symlink_status looks at the link itself rather than its target, so a dangling link is
      // still found and removed.
      if (!fs::exists(fs::symlink_status(path))) continue;
      // remove_all removes a link itself, never what it points to.
      fs::remove_all(path);
    }
  }
}

}  // namespace stowmere
