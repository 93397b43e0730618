/*
 * Caches one DesktopEntryIndex and rebuilds it when a top-level application folder's modification
 * time changes. Lookups by window and by id, and running checks, all go through index(). The index
 * is handed out as a shared_ptr, so a caller keeps a consistent snapshot while another thread
 * replaces it. Process details come from the injected process table.
 */
#include "platform/linux/desktop_applications.h"

#include <system_error>

namespace stowmere {

DesktopApplications::DesktopApplications(std::vector<std::filesystem::path> folders,
                                         ProcessTableReading& processes)
    : folders_(std::move(folders)), processes_(processes) {}

std::vector<std::filesystem::file_time_type> DesktopApplications::folderTimes() const {
  std::vector<std::filesystem::file_time_type> times;
  for (const auto& folder : folders_) {
    std::error_code error;
    // A missing or unreadable folder counts as min(), so when it appears later its time differs
    // and the index is reloaded.
    const auto time = std::filesystem::last_write_time(folder, error);
    times.push_back(error ? std::filesystem::file_time_type::min() : time);
  }
  return times;
}

std::shared_ptr<const DesktopEntryIndex> DesktopApplications::index() {
  // The folder times are read before the mutex is taken, so file system calls don't hold up other
  // threads.
  auto times = folderTimes();
  std::lock_guard lock(mutex_);
  // On the first call there is no index; after that only a differing time reloads, e.g. a .desktop
  // file added to a top folder.
  if (!index_ || times != times_) {
    index_ = std::make_shared<const DesktopEntryIndex>(DesktopEntryIndex::load(folders_));
    times_ = std::move(times);
  }
  return index_;
}

std::optional<std::string> DesktopApplications::desktopEntryForProcess(
    std::int32_t processIdentifier, const WindowClass& windowClass) {
  return desktopEntryForProcess(*index(), processIdentifier, windowClass);
}

std::optional<std::string> DesktopApplications::desktopEntryForProcess(
    const DesktopEntryIndex& index, std::int32_t processIdentifier,
    const WindowClass& windowClass) {
  // The window class decides for most windows. The process is read (through /proc, from its
  // memory) only when the class doesn't and some application could be told by its process: the
  // result is the same, as the process rule comes last.
  if (auto byClass = index.matchClass(windowClass)) return byClass;
  // A pid of 0 or below means the window gave none.
  if (processIdentifier <= 0 || !index.identifiesProcesses()) return std::nullopt;
  const auto process = processes_.process(processIdentifier);
  if (!process) return std::nullopt;
  return index.matchProcess(*process);
}

std::optional<DesktopEntry> DesktopApplications::application(const std::string& id) {
  // Holding the shared_ptr keeps the entry pointer valid even if another thread swaps the index
  // meanwhile.
  const auto current = index();
  const auto* entry = current->find(id);
  if (entry == nullptr || !entry->isApplication()) return std::nullopt;
  // Copied, so the result outlives the index it came from.
  return *entry;
}

bool DesktopApplications::isRunning(const std::string& id) {
  const auto entry = application(id);
  if (!entry) return false;
  // Walks every process and stops at the first match, so a miss costs a read of the whole process
  // table.
  for (const auto processIdentifier : processes_.processIdentifiers()) {
    const auto process = processes_.process(processIdentifier);
    // A process that can't be read is skipped.
    if (process && processRunsEntry(*entry, *process)) return true;
  }
  return false;
}

}  // namespace stowmere
