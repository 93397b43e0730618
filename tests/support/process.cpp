/*
 * Starts child processes for tests with posix_spawn, in two ways. runProcess connects stdout and
 * stderr to pipes, drains both with poll until each reaches end of file, then reaps the child and
 * returns its exit code and text. RunningProcess sends the two streams to files of their own in a
 * folder instead, so a background program never stalls on a full pipe; its waiters reread those
 * files every 20 ms until the text shows up, the process ends or time runs out. Both build argv
 * and the merged environment with SpawnArguments and give the child /dev/null as stdin.
 */
#include "support/process.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

// The parent's environment, which SpawnArguments copies into each child's environment.
extern char** environ;

namespace stowmere::testing {

namespace {

// argv and envp for posix_spawn: the program and its arguments, and the test's own environment
// with `environment` set on top.
struct SpawnArguments {
  // argv and envp hold pointers into argStrings and envStrings of this same object, so the object
  // must outlive the posix_spawn call that reads them.
  SpawnArguments(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& environment) {
    argStrings.push_back(program);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    for (auto& arg : argStrings) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::map<std::string, std::string> merged;
    // Merged through a map, so a key from `environment` replaces the inherited value instead of
    // appearing twice, and the child's environment comes out sorted by key; an entry with no '='
    // is dropped.
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      const auto equals = text.find('=');
      // Split at the first '=': for A=b=c the key is A and the value is b=c.
      if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [key, value] : environment) merged[key] = value;
    for (const auto& [key, value] : merged) envStrings.push_back(key + "=" + value);
    // Pointers are taken only once envStrings has stopped growing, since a later push_back could
    // move the strings and leave them dangling.
    for (auto& entry : envStrings) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }
  std::vector<std::string> argStrings, envStrings;
  std::vector<char*> argv, envp;
};

// Returns whatever the file holds right now, or an empty string when it can't be opened, as before
// the child has created it; a failing read ends the loop with what was read so far.
std::string readWhole(const std::filesystem::path& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

// Counts matches that don't overlap, because each search resumes after the previous match: "aa" in
// "aaaa" counts 2, not 3.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

// Processes that run at the same time in one folder each write files of their own.
int nextOutputNumber() {
  // Atomic and shared by the whole test process, so objects created on several threads still get
  // distinct numbers 0, 1, 2 and so on.
  static std::atomic<int> next{0};
  return next++;
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& environment) {
  std::array<int, 2> outPipe{}, errPipe{};
  // In each pipe, index 0 is the read end this process keeps and index 1 is the write end the
  // child gets.
  if (::pipe(outPipe.data()) != 0 || ::pipe(errPipe.data()) != 0) throw std::runtime_error("pipe");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the child before exec: the write ends become its stdout and stderr, and
  // the read ends are closed there.
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  // The child reads from /dev/null, so a program that asks for input sees end of file instead of
  // waiting.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  SpawnArguments spawn(program, args, environment);

  pid_t pid = 0;
  const int spawned =
      ::posix_spawn(&pid, program.c_str(), &actions, nullptr, spawn.argv.data(), spawn.envp.data());
  // The parent closes its copies of the write ends; otherwise read would never return 0 after the
  // child exits, because a writer would still be open, and the loop below would never end.
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // posix_spawn returns its error number directly instead of setting errno, hence
  // strerror(spawned).
  if (spawned != 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    throw std::runtime_error("could not start " + program + ": " + std::strerror(spawned));
  }

  ProcessResult result;
  // Both pipes are drained together, because reading one to its end first could leave the child
  // blocked writing to the other once that pipe's buffer filled.
  std::array<pollfd, 2> fds{pollfd{outPipe[0], POLLIN, 0}, pollfd{errPipe[0], POLLIN, 0}};
  std::array<std::string*, 2> sinks{&result.out, &result.err};
  // Counts the streams still open; a finished stream's fd becomes -1, which poll ignores, and the
  // loop ends at 0.
  int open = 2;
  while (open > 0) {
    // A timeout of -1 waits without limit; an interrupted poll is retried, and any other error
    // stops reading with what was collected.
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      // A read of 0 (end of file, also what a hangup leads to) or a failure other than EINTR
      // retires that stream; after EINTR it stays open for the next poll.
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  // Retried while a signal interrupts it; reaping the child keeps it from staying a zombie.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal gives -1; a normal exit gives its code in 0 to 255.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Names come from the shared counter: the first object gets process-0.out and process-0.err, so
// processes in one folder never share files.
RunningProcess::RunningProcess(const std::string& program, const std::vector<std::string>& args,
                               const std::filesystem::path& folder,
                               const std::map<std::string, std::string>& environment)
    : outPath_(folder / ("process-" + std::to_string(nextOutputNumber()) + ".out")),
      errPath_(outPath_.parent_path() / outPath_.stem().concat(".err")) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // O_TRUNC empties a file of the same name that is already there, and mode 0600 is applied only
  // when the file is created.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  SpawnArguments spawn(program, args, environment);
  // When this throws, the constructor never finishes, so the destructor doesn't run for this
  // object.
  const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, spawn.argv.data(),
                                    spawn.envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    throw std::runtime_error("could not start " + program + ": " + std::strerror(spawned));
}

// The source's pid_ becomes 0, which its destructor takes as no process to kill.
RunningProcess::RunningProcess(RunningProcess&& other) noexcept
    : outPath_(std::move(other.outPath_)),
      errPath_(std::move(other.errPath_)),
      pid_(std::exchange(other.pid_, 0)),
      status_(other.status_) {}

RunningProcess::~RunningProcess() {
  // Nothing to do once the status is known or no process is owned; otherwise the child is killed
  // and reaped with a blocking wait, so it neither outlives the object nor stays a zombie.
  if (status_ || pid_ == 0) return;
  ::kill(pid_, SIGKILL);
  reap(true);
}

// With block false, WNOHANG makes waitpid return 0 while the child runs, which differs from pid_
// and gives false. Once status_ is set, later calls return true at once, since a child can be
// reaped only once.
bool RunningProcess::reap(bool block) {
  if (status_) return true;
  int status = 0;
  pid_t done = 0;
  while ((done = ::waitpid(pid_, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
  }
  if (done != pid_) return false;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

// Each call rereads the file, so it shows the output written up to now.
std::string RunningProcess::out() const { return readWhole(outPath_); }
std::string RunningProcess::err() const { return readWhole(errPath_); }

bool RunningProcess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout,
                                   int count) {
  return waitFor(outPath_, text, timeout, count);
}

bool RunningProcess::waitForError(const std::string& text, std::chrono::milliseconds timeout,
                                  int count) {
  return waitFor(errPath_, text, timeout, count);
}

// Checks every 20 ms. Once the process has ended its output is complete, so one last check decides
// without waiting for the deadline; after the deadline a final check still counts text written
// during the last sleep. With count 2 and the text present once, the result is false.
bool RunningProcess::waitFor(const std::filesystem::path& stream, const std::string& text,
                             std::chrono::milliseconds timeout, int count) {
  const auto found = [&] {
    // A count of 0 is met at once.
    return occurrences(readWhole(stream), text) >= static_cast<std::size_t>(count);
  };
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (found()) return true;
    if (reap(false)) return found();
    ::usleep(20'000);
  }
  return found();
}

// Sends the signal without waiting for its effect; wait collects the outcome.
void RunningProcess::signal(int number) const { ::kill(pid_, number); }

// Checks every 20 ms without blocking; status_ stays empty when the process is still running at
// the deadline.
std::optional<int> RunningProcess::wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!reap(false) && std::chrono::steady_clock::now() < deadline) ::usleep(20'000);
  return status_;
}

// Checks once more after the deadline, so a condition that became true during the last sleep still
// counts; a limit of zero gives exactly one check.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

}  // namespace stowmere::testing
