// A writer killed at any moment while it updates, renames, recovers, deletes, saves and switches
// automatic apply must leave, once the next process has started on the folder, every layout file
// readable and the folder exactly as it was before the operation under way or exactly as after
// it: every layout once, with its own previous version, and no previous version without its
// layout.

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <variant>

#include "model/errors.h"
#include "model/profile_json.h"
#include "model/profile_name.h"
#include "platform/posix/posix_file_locking.h"
#include "platform/posix/posix_file_system.h"
#include "storage/profile_store.h"
#include "store_crash_states.h"
#include "support/temporary_folder.h"

namespace stowmere {
namespace {

namespace fs = std::filesystem;

constexpr int kLayouts = 4;

// Starts the writer with its standard output on a pipe; returns its pid and the pipe's read end.
std::pair<pid_t, int> startWriter(const fs::path& folder, std::uint64_t seed) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    const std::string seedText = std::to_string(seed), layouts = std::to_string(kLayouts);
    ::execl(STORE_CRASH_WRITER, STORE_CRASH_WRITER, folder.c_str(), seedText.c_str(),
            layouts.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  return {pid, fds[0]};
}

// The writer's lines as they come.
class Lines {
 public:
  explicit Lines(int fd) : fd_(fd) {}
  // The next line; nothing once the writer's end is closed.
  std::optional<std::string> next() {
    for (;;) {
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      char chunk[4096];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

// The folder as the writer describes it, read from the files, or a sentence saying what is wrong.
std::variant<crash::FolderState, std::string> stateOf(const fs::path& folder) {
  crash::FolderState state;
  std::map<std::string, int> byName;
  std::vector<std::pair<std::string, StowmereProfile>> previousVersions;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name == ".profile-store.lock") continue;
    if (name.ends_with(".tmp") || name == ".profile-changes.json") {
      return "the next start left " + name;
    }
    StowmereProfile profile;
    try {
      profile = decodeProfile(testing::readFile(entry.path()));
    } catch (const Failure& failure) {
      return name + " is torn: " + failure.what();
    }
    if (name.starts_with(".previous-")) {
      previousVersions.emplace_back(name, profile);
      continue;
    }
    const int id = crash::identityOf(profile);
    if (!state
             .try_emplace(id, crash::LayoutState{profile.name, crash::contentOf(profile),
                                                 std::nullopt, profile.autoRestoreEnabled})
             .second) {
      return "layout " + std::to_string(id) + " is stored twice";
    }
    byName[trimmedComposed(profile.name)] = id;
  }
  for (const auto& [file, previous] : previousVersions) {
    const auto owner = byName.find(trimmedComposed(previous.name));
    if (owner == byName.end()) return file + " has no layout";
    if (crash::identityOf(previous) != owner->second) {
      return file + " is another layout's content";
    }
    state[owner->second].previous = crash::contentOf(previous);
  }
  return state;
}

TEST(StoreCrashTest, AKilledWriterLeavesEveryChangeWholeOrNotAtAll) {
  testing::TemporaryFolder temp;
  const fs::path folder = temp / "Profiles";
  std::mt19937_64 random(20261212);
  int kills = 0, midChange = 0;
  // How long the longest operation took, as the checker saw it.
  std::chrono::steady_clock::duration longest = std::chrono::milliseconds(5);
  std::chrono::steady_clock::time_point begun;

  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto [pid, fd] = startWriter(folder, random());
    Lines lines(fd);
    ASSERT_EQ(lines.next(), "ready") << "the writer did not get ready";
    // Let a random number of operations complete; once the next one has begun, wait a random
    // while up to a little more than the operations so far took, so that the kill lands
    // anywhere inside it.
    const int operations = static_cast<int>(random() % 12);
    bool running = true;
    for (int done = 0; running && done <= operations;) {
      const auto line = lines.next();
      running = line.has_value();
      if (!running) break;
      if (line->starts_with("change ")) {
        begun = std::chrono::steady_clock::now();
        if (done == operations) break;
      } else if (line == "done") {
        longest = std::max(longest, std::chrono::steady_clock::now() - begun);
        ++done;
      }
    }
    const auto limit = std::chrono::duration_cast<std::chrono::microseconds>(longest * 5 / 4);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (limit.count() + 1)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(running && WIFSIGNALED(status)) << "the writer stopped by itself";

    // The last operation the writer announced, and whether it said it was done.
    std::string announced;
    bool finished = true;
    while (const auto line = lines.next()) {
      if (line->starts_with("change ")) {
        announced = line->substr(7);
        finished = false;
      } else if (line == "done") {
        finished = true;
      }
    }
    ::close(fd);
    ++kills;

    {
      // The next start.
      PosixFileSystem fileSystem;
      PosixFileLocking locking;
      ProfileStore next(fileSystem, locking, folder);
    }
    const auto found = stateOf(folder);
    ASSERT_TRUE(std::holds_alternative<crash::FolderState>(found)) << std::get<std::string>(found);
    const std::string text = crash::describe(std::get<crash::FolderState>(found));
    if (announced.empty()) continue;  // killed before its first operation
    const auto arrow = announced.find(" => ");
    const std::string before = announced.substr(0, arrow), after = announced.substr(arrow + 4);
    if (finished) {
      EXPECT_EQ(text, after);
    } else {
      ++midChange;
      EXPECT_TRUE(text == before || text == after)
          << "found  " << text << "\nbefore " << before << "\nafter  " << after;
    }
    if (HasFailure()) return;
  }
  // The kills must land inside operations for the test to mean anything.
  EXPECT_GT(midChange, 0) << "no kill landed inside an operation in " << kills << " rounds";
}

}  // namespace
}  // namespace stowmere
