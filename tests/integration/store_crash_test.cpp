// A writer killed at any moment while it saves, replaces and renames must leave every layout file
// readable and every layout present (under its old or its new name).

#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model/errors.h"
#include "model/profile_json.h"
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

// Reads `count` progress bytes; false when the writer ended first.
bool awaitProgress(int fd, int count) {
  char buffer[64];
  while (count > 0) {
    const ssize_t n =
        ::read(fd, buffer, std::min<std::size_t>(sizeof buffer, static_cast<std::size_t>(count)));
    if (n <= 0) return false;
    count -= static_cast<int>(n);
  }
  return true;
}

TEST(StoreCrashTest, KilledWriterLeavesEveryLayoutReadable) {
  testing::TemporaryFolder temp;
  const fs::path folder = temp / "Profiles";
  std::mt19937_64 random(20261212);

  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto [pid, fd] = startWriter(folder, random());
    ASSERT_TRUE(awaitProgress(fd, 1)) << "the writer did not get ready";
    const bool running = awaitProgress(fd, static_cast<int>(random() % 12));
    // Spin a random while so that the kill lands anywhere inside an operation.
    const std::uint64_t spins = random() % 400'000;
    for (std::uint64_t i = 0; i < spins; ++i) std::atomic_signal_fence(std::memory_order_seq_cst);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fd);
    ASSERT_TRUE(running && WIFSIGNALED(status)) << "the writer stopped by itself";

    std::set<std::string> present;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename();
      if (name.ends_with(".tmp")) continue;  // an interrupted write's temporary file
      // Current and previous versions alike must be whole documents.
      StowmereProfile profile;
      ASSERT_NO_THROW(profile = decodeProfile(testing::readFile(entry.path()))) << name;
      if (!name.starts_with(".")) present.insert(profile.placements.front().title);
    }
    for (int id = 0; id < kLayouts; ++id) {
      EXPECT_EQ(present.count("layout-" + std::to_string(id)), 1u) << "layout " << id << " lost";
    }
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace stowmere
