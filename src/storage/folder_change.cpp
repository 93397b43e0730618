#include "storage/folder_change.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "model/errors.h"
#include "platform/atomic_write.h"

namespace stowmere {
namespace {

namespace fs = std::filesystem;

constexpr int kJournalFormat = 1;

// Names are kept in the journal as hexadecimal bytes: a file name need not be UTF-8.
std::string hexOf(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  return hex;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A plain name of a file in the folder, or nothing when `hex` is not one.
std::optional<std::string> nameOfHex(const std::string& hex) {
  if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
  std::string name;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hexDigit(hex[i]), low = hexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    name.push_back(static_cast<char>(high * 16 + low));
  }
  if (name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  return name;
}

struct JournalStep {
  std::string from;
  std::string to;
};

std::string encodeJournal(const std::vector<JournalStep>& steps) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& step : steps)
    list.push_back({{"from", hexOf(step.from)}, {"to", hexOf(step.to)}});
  return nlohmann::json{{"format", kJournalFormat}, {"steps", std::move(list)}}.dump(2) + "\n";
}

// The steps of a journal; nothing when it isn't one this code wrote.
std::optional<std::vector<JournalStep>> decodeJournal(const std::string& text) {
  const auto document = nlohmann::json::parse(text, nullptr, false);
  if (!document.is_object() || document.value("format", 0) != kJournalFormat) return std::nullopt;
  const auto steps = document.find("steps");
  if (steps == document.end() || !steps->is_array() || steps->empty()) return std::nullopt;
  std::vector<JournalStep> result;
  for (const auto& step : *steps) {
    if (!step.is_object() || !step.contains("from") || !step.contains("to") ||
        !step["from"].is_string() || !step["to"].is_string()) {
      return std::nullopt;
    }
    auto from = nameOfHex(step["from"].get<std::string>());
    auto to = nameOfHex(step["to"].get<std::string>());
    if (!from || !to) return std::nullopt;
    result.push_back({std::move(*from), std::move(*to)});
  }
  return result;
}

bool exists(FileSystemAccessing& fileSystem, const fs::path& path) {
  return fileSystem.status(path).exists;
}

// Undoes the steps taken, newest first: a step was taken exactly when its target holds something
// and its source nothing (before it, the source held something and the target nothing; the steps
// after it, once undone, leave both as it left them).
void undo(FileSystemAccessing& fileSystem, const fs::path& folder,
          const std::vector<JournalStep>& steps) {
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    const fs::path from = folder / step->from, to = folder / step->to;
    if (exists(fileSystem, to) && !exists(fileSystem, from)) {
      fileSystem.moveReplacing(to, from, WriteDurability::durable);
    }
  }
}

// Takes an undone change's journal out of the way, durably, so that no one reads it again; only
// then may the staged files it names go (while it is there they tell how far the change got).
void retireJournal(FileSystemAccessing& fileSystem, const fs::path& folder,
                   const FolderChangeFiles& files) {
  const fs::path retired = uniqueTemporaryPath(folder / files.journal, files.temporaryPrefix);
  fileSystem.moveReplacing(folder / files.journal, retired, WriteDurability::durable);
  fileSystem.remove(retired);
}

void removeQuietly(FileSystemAccessing& fileSystem, const fs::path& path) {
  try {
    fileSystem.remove(path);
  } catch (const Failure&) {
    // A temporary file left behind is removed with the other stale ones at the next start.
  }
}

}  // namespace

FolderChange::FolderChange(FileSystemAccessing& fileSystem, fs::path folder,
                           FolderChangeFiles files, unsigned permissions)
    : fileSystem_(fileSystem),
      folder_(std::move(folder)),
      files_(std::move(files)),
      permissions_(permissions) {}

FolderChange::~FolderChange() {
  for (const auto& name : staged_) removeQuietly(fileSystem_, at(name));
}

std::string FolderChange::temporaryName() const {
  return uniqueTemporaryPath(folder_ / "x", files_.temporaryPrefix).filename().string();
}

bool FolderChange::isTemporaryName(std::string_view name, std::string_view prefix) {
  // "." prefix "-" UUID (8-4-4-4-12 upper-case hexadecimal digits) ".tmp"
  const std::string start = "." + std::string(prefix) + "-";
  if (!name.starts_with(start) || !name.ends_with(".tmp")) return false;
  const std::string_view uuid = name.substr(start.size(), name.size() - start.size() - 4);
  if (uuid.size() != 36) return false;
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    const char c = uuid[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

void FolderChange::write(const std::string& name, std::string_view data) {
  const std::string staged = temporaryName();
  try {
    fileSystem_.createFile(at(staged), data, permissions_, WriteDurability::durable);
  } catch (const SystemError& error) {
    // The file that couldn't be saved is the one the user knows, not the temporary one.
    throw FileWriteError(error.errorNumber(), at(name).string(), error.what());
  }
  staged_.push_back(staged);
  intents_[name] = {Intent::Kind::write, staged};
}

void FolderChange::move(const std::string& from, const std::string& to) {
  intents_[to] = {Intent::Kind::move, from};
}

void FolderChange::remove(const std::string& name) { intents_[name] = {Intent::Kind::remove, {}}; }

std::vector<FolderChange::Step> FolderChange::plan() {
  std::set<std::string> moved;
  for (const auto& [name, intent] : intents_) {
    if (intent.kind == Intent::Kind::move) moved.insert(intent.source);
  }
  // Removing what isn't there changes nothing.
  std::erase_if(intents_, [&](const auto& entry) {
    return entry.second.kind == Intent::Kind::remove && !exists(fileSystem_, at(entry.first));
  });
  std::vector<Step> steps;
  // What is there and has to make room goes aside first (a file that is moved goes itself) …
  for (const auto& [name, intent] : intents_) {
    if (moved.contains(name) || !exists(fileSystem_, at(name))) continue;
    steps.push_back({name, temporaryName(), name, intent.kind == Intent::Kind::remove});
  }
  // … then files move to their new names …
  for (const auto& [name, intent] : intents_) {
    if (intent.kind == Intent::Kind::move) steps.push_back({intent.source, name, name});
  }
  // … and new content takes its place last.
  for (const auto& [name, intent] : intents_) {
    if (intent.kind == Intent::Kind::write) steps.push_back({intent.source, name, name});
  }
  return steps;
}

void FolderChange::raise(const Step& step, const std::exception_ptr& error) const {
  try {
    std::rethrow_exception(error);
  } catch (const SystemError& failure) {
    const std::string file = at(step.concerns).string();
    if (step.removes) throw SystemError::fromErrno(failure.errorNumber(), "Removing", file);
    throw FileWriteError(failure.errorNumber(), file, failure.what());
  }
}

void FolderChange::run() {
  const std::vector<Step> steps = plan();
  if (steps.empty()) return;
  // One file written or removed: a single rename over it, or its removal, is the change.
  const bool single = steps.size() == 1 || (steps.size() == 2 && intents_.size() == 1 &&
                                            intents_.begin()->second.kind == Intent::Kind::write);
  if (single) {
    runSingle(steps);
  } else {
    runSteps(steps);
  }
}

void FolderChange::runSingle(const std::vector<Step>& steps) {
  const Step& step = steps.back();
  const auto& intent = intents_.at(step.concerns);
  try {
    if (intent.kind == Intent::Kind::remove) {
      fileSystem_.remove(at(step.from));
    } else if (intent.kind == Intent::Kind::write) {
      fileSystem_.moveReplacing(at(intent.source), at(step.concerns), WriteDurability::durable);
      std::erase(staged_, intent.source);
    } else {
      fileSystem_.moveReplacing(at(step.from), at(step.to), WriteDurability::durable);
    }
  } catch (const Failure&) {
    raise(step, std::current_exception());
  }
}

void FolderChange::runSteps(const std::vector<Step>& steps) {
  std::vector<JournalStep> journal;
  for (const auto& step : steps) journal.push_back({step.from, step.to});
  const fs::path journalPath = at(files_.journal);
  try {
    writeFileAtomically(fileSystem_, journalPath, at(temporaryName()), encodeJournal(journal),
                        permissions_, WriteDurability::durable);
  } catch (const Failure&) {
    const auto error = std::current_exception();
    // A journal that got into place without being flushed took no step: it may go.
    try {
      if (exists(fileSystem_, journalPath)) fileSystem_.remove(journalPath);
    } catch (const Failure&) {
      staged_.clear();  // the journal names them: they stay until it is undone
    }
    // The change is named after a file it writes, when it writes one.
    const auto written = std::find_if(steps.begin(), steps.end(), [&](const Step& step) {
      return intents_.at(step.concerns).kind == Intent::Kind::write;
    });
    raise(written != steps.end() ? *written : steps.front(), error);
  }

  for (const auto& step : steps) {
    try {
      fileSystem_.moveReplacing(at(step.from), at(step.to), WriteDurability::durable);
    } catch (const Failure&) {
      const auto error = std::current_exception();
      try {
        undo(fileSystem_, folder_, journal);
        retireJournal(fileSystem_, folder_, files_);
      } catch (const Failure&) {
        // The journal stays, and with it the staged files it names: the next one to find it
        // finishes the undoing.
        staged_.clear();
      }
      raise(step, error);
    }
  }

  // Made. What remains is tidying up; whatever is left is found as a journal whose last step was
  // taken, or as stale temporary files.
  staged_.clear();
  removeQuietly(fileSystem_, journalPath);
  for (const auto& step : steps) {
    if (isTemporaryName(step.to, files_.temporaryPrefix)) removeQuietly(fileSystem_, at(step.to));
  }
}

void FolderChange::completePendingChange(FileSystemAccessing& fileSystem, const fs::path& folder,
                                         const FolderChangeFiles& files) {
  const fs::path journalPath = folder / files.journal;
  if (!exists(fileSystem, journalPath)) return;
  const auto steps = decodeJournal(fileSystem.readFile(journalPath));
  if (!steps) {
    // Not a journal this code wrote (it writes its journals whole, before any step).
    fileSystem.remove(journalPath);
    return;
  }
  if (!exists(fileSystem, folder / steps->back().from)) {
    // The last step was taken: the change is made. The files set aside are stale temporary files.
    fileSystem.remove(journalPath);
    return;
  }
  undo(fileSystem, folder, *steps);
  retireJournal(fileSystem, folder, files);
}

}  // namespace stowmere
