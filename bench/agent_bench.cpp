// The agent's cost while it waits and how fast it reacts, measured on the real binary:
// `stowmere run` on a simulated desktop (the demo preset) with "Work" automatic for both displays.
//
//   agent_bench STOWMERE_BINARY [--idle-seconds N] [--changes N]
//
// Prints:
// - the CPU time the agent used over N idle seconds (all its threads, from the scheduler's
//   accounting in /proc, in nanoseconds), after its start-up apply has ended;
// - its resident memory (VmRSS) and peak (VmHWM) at that point;
// - for each of N reconnections of the second display, the time from the world file being replaced
//   to the agent printing "External Display Connected", which it does in the same turn of its
//   main loop as it starts the apply, minus the waits it must make (the 300 ms debounce and the
//   440 ms of three equal readings 220 ms apart); then their median.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/posix/posix_file_locking.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/system_clock.h"
#include "windowsystem/sim/presets.h"
#include "windowsystem/sim/world_file.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kMandatedWaits = 300ms + 440ms;

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "agent_bench: " << message << '\n';
  std::exit(1);
}

int runToEnd(const std::string& binary, std::vector<std::string> args) {
  args.insert(args.begin(), binary);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The commands' own messages are not the benchmark's.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, binary.c_str(), &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) fail("cannot start " + binary);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The agent, its standard output on a pipe read line by line.
class Agent {
 public:
  Agent(const std::string& binary, std::vector<std::string> args) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    args.insert(args.begin(), binary);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0)
      fail("cannot start the agent");
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    out_ = pipeEnds[0];
  }
  ~Agent() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(out_);
  }

  // Reads until a line holding `text` has come; returns when it came.
  Clock::time_point waitFor(const std::string& text, std::chrono::seconds timeout = 30s) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      const auto newline = buffer_.find('\n');
      if (newline != std::string::npos) {
        const auto line = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        if (line.find(text) != std::string::npos) return Clock::now();
        continue;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left <= 0ms) fail("the agent never printed “" + text + "”");
      pollfd ready{out_, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      const auto n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) fail("the agent ended");
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // CPU time of every thread of the agent so far, in nanoseconds.
  long long cpuNanoseconds() const {
    long long total = 0;
    const auto tasks = std::filesystem::path("/proc") / std::to_string(pid_) / "task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
      std::ifstream schedstat(task.path() / "schedstat");
      long long onCpu = 0;
      schedstat >> onCpu;
      total += onCpu;
    }
    return total;
  }

  std::string status(const std::string& key) const {
    std::ifstream file("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(file, line)) {
      if (line.rfind(key + ":", 0) == 0) return line.substr(key.size() + 1);
    }
    return "?";
  }

 private:
  pid_t pid_ = 0;
  int out_ = -1;
  std::string buffer_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) fail("usage: agent_bench STOWMERE_BINARY [--idle-seconds N] [--changes N]");
  const std::string binary = argv[1];
  int idleSeconds = 60;
  int changes = 11;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--idle-seconds")
      idleSeconds = std::stoi(argv[i + 1]);
    else if (option == "--changes")
      changes = std::stoi(argv[i + 1]);
    else
      fail("unknown option " + option);
  }

  char folderTemplate[] = "/tmp/stowmere-agent-bench-XXXXXX";
  if (::mkdtemp(folderTemplate) == nullptr) fail("mkdtemp");
  const std::filesystem::path folder = folderTemplate;
  const auto world = (folder / "world.json").string();
  const std::vector<std::string> where{"--data-dir",      (folder / "data").string(),
                                       "--config-dir",    (folder / "config").string(),
                                       "--window-system", "sim:" + world};
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);

  stowmere::PosixFileSystem fileSystem;
  stowmere::PosixFileLocking locking;
  stowmere::SystemClock clock;
  stowmere::WorldFile::create(world, stowmere::demoWorld(), fileSystem, locking);
  auto command = [&](std::vector<std::string> args) {
    args.insert(args.begin(), where.begin(), where.end());
    if (runToEnd(binary, args) != 0) fail("stowmere " + args.back() + " failed");
  };
  command({"save", "Work"});
  command({"auto", "Work", "on"});

  auto agentArgs = where;
  agentArgs.push_back("run");
  Agent agent(binary, agentArgs);
  agent.waitFor("was applied automatically.");
  std::this_thread::sleep_for(2s);  // the start-up apply's last refresh

  const auto cpuBefore = agent.cpuNanoseconds();
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  const auto cpuAfter = agent.cpuNanoseconds();
  std::printf("idle CPU over %d s: %.3f ms\n", idleSeconds,
              static_cast<double>(cpuAfter - cpuBefore) / 1e6);
  std::printf("resident memory: VmRSS%s, VmHWM%s\n", agent.status("VmRSS").c_str(),
              agent.status("VmHWM").c_str());

  stowmere::WorldFile file(world, fileSystem, locking, clock);
  std::vector<double> overheads;
  for (int change = 0; change < changes; ++change) {
    file.update([&](stowmere::World& w) {
      stowmere::userDisconnectDisplay(w, stowmere::demoStudioDisplayUUID, clock.wallTime());
    });
    agent.waitFor("External Display Disconnected");
    file.update([&](stowmere::World& w) {
      stowmere::userConnectDisplay(w, stowmere::demoStudioDisplayUUID, clock.wallTime());
    });
    const auto changed = Clock::now();
    const auto started = agent.waitFor("External Display Connected");
    agent.waitFor("was applied automatically.");
    const auto overhead =
        std::chrono::duration<double, std::milli>(started - changed - kMandatedWaits).count();
    overheads.push_back(overhead);
    std::printf("display change → apply start, beyond the mandated waits: %.2f ms\n", overhead);
  }
  std::sort(overheads.begin(), overheads.end());
  if (!overheads.empty())
    std::printf("median of %zu: %.2f ms\n", overheads.size(), overheads[overheads.size() / 2]);
  std::filesystem::remove_all(folder);
  return 0;
}
