#pragma once

// Changing several files of one folder as one step: afterwards either every file holds what it
// held before or every file what it was meant to hold, wherever the process stops (killed, out of
// power) and whichever file operation fails.
//
// Every step is an atomic rename to a name that is free at that moment, flushed to the disk before
// the next one: new content comes from a temporary file staged (and flushed) before the first
// step, and content that has to go is renamed to a temporary name ("set aside") instead of being
// removed, so every step can be undone. Before the first step the steps are written to a journal
// file in the folder. A step is taken exactly when its source name is gone and its target name
// holds something, and the change as a whole is made exactly when its last step is taken; so
// whoever finds a journal can tell how far the change got, and completes it (the last step was
// taken: only the set-aside files remain to be removed) or undoes the steps taken, newest first.
// A change of a single file needs no journal: it is one rename over the file, or one removal.
// docs/reliability.md walks through every step.
//
// The caller excludes other writers (a lock on the folder) and completes a pending change
// (`completePendingChange`) before it plans the next one.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace stowmere {

// The names of the files a folder change uses in its folder, all hidden.
struct FolderChangeFiles {
  // The journal of the change under way.
  std::string journal;
  // Temporary files are named ".<prefix>-<UUID>.tmp": staged content and set-aside content alike.
  std::string temporaryPrefix;
};

class FolderChange {
 public:
  // Files written get `permissions`.
  FolderChange(FileSystemAccessing& fileSystem, std::filesystem::path folder,
               FolderChangeFiles files, unsigned permissions);
  // Removes the staged files of a change that was never run.
  ~FolderChange();
  FolderChange(const FolderChange&) = delete;
  FolderChange& operator=(const FolderChange&) = delete;

  // The file `name` (a name in the folder) is to hold `data`. The data is staged at once, in a
  // temporary file flushed to the disk; a failure here leaves the folder as it was and is a
  // FileWriteError naming `name`'s file and the cause.
  void write(const std::string& name, std::string_view data);
  // The file `to` is to hold what `from` holds now, which must be something; `from` then holds
  // nothing, unless it is written too. `to` must not itself be moved.
  void move(const std::string& from, const std::string& to);
  // The file `name` is to hold nothing (nothing happens when there is no such file).
  void remove(const std::string& name);

  // Makes the change. When it fails, every step taken is undone and the failure raised: a
  // FileWriteError for a file being written, a SystemError "Removing …" for one being removed,
  // each naming that file. When even undoing fails, the journal stays for the next
  // `completePendingChange`, which finishes undoing it.
  void run();

  // Completes or undoes the change a stopped process left (see above); nothing when there is no
  // journal. Set-aside and staged files of that change may remain: they are temporary files,
  // which the caller removes as it removes every stale one. Failures are passed on.
  static void completePendingChange(FileSystemAccessing& fileSystem,
                                    const std::filesystem::path& folder,
                                    const FolderChangeFiles& files);

  // Whether `name` is the name of a temporary file of this kind (".<prefix>-<UUID>.tmp").
  static bool isTemporaryName(std::string_view name, std::string_view prefix);

 private:
  // One rename. `concerns` is the file the user knows it by, named when it fails.
  struct Step {
    std::string from;
    std::string to;
    std::string concerns;
    bool removes = false;  // it takes a file away for good
  };
  struct Intent {
    enum class Kind { write, move, remove } kind;
    std::string source;  // the staged file (write) or the file moved (move)
  };

  std::filesystem::path at(const std::string& name) const { return folder_ / name; }
  std::string temporaryName() const;
  std::vector<Step> plan();
  void runSteps(const std::vector<Step>& steps);
  void runSingle(const std::vector<Step>& steps);
  // Raises `error` (a failure of `step`) in the terms of the file it concerns.
  [[noreturn]] void raise(const Step& step, const std::exception_ptr& error) const;

  FileSystemAccessing& fileSystem_;
  std::filesystem::path folder_;
  FolderChangeFiles files_;
  unsigned permissions_;
  std::map<std::string, Intent> intents_;
  std::vector<std::string> staged_;  // staged files not yet moved into place
};

}  // namespace stowmere
