#include "platform/linux/linux_workspace.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <linux/close_range.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/linux/bounded_read.h"

extern char** environ;

namespace stowmere {
namespace {

bool isExecutableFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// Startup-notification variables would let the new application activate (raise) itself.
bool isActivationVariable(std::string_view entry) {
  return entry.starts_with("DESKTOP_STARTUP_ID=") || entry.starts_with("XDG_ACTIVATION_TOKEN=");
}

// A startup-notification id of our own whose timestamp is 0: toolkits give the application's
// first window that timestamp as its `_NET_WM_USER_TIME`, and a window whose user time is 0 is
// one the window manager doesn't focus when it is mapped.
std::string unfocusedStartupId() {
  static std::atomic<unsigned> launches{0};
  return "DESKTOP_STARTUP_ID=stowmere-" + std::to_string(::getpid()) + "-" +
         std::to_string(++launches) + "_TIME0";
}

}  // namespace

std::optional<std::string> findProgram(const std::string& name,
                                       const EnvironmentLookup& environment) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (isExecutableFile(name)) return name;
    return std::nullopt;
  }
  const auto path = environment("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  std::string_view rest = path;
  while (true) {
    const auto colon = rest.find(':');
    // An empty PATH element means the current folder.
    const auto folder = rest.substr(0, colon);
    std::string candidate(folder.empty() ? std::string_view(".") : folder);
    candidate += '/';
    candidate += name;
    if (isExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    rest = rest.substr(colon + 1);
  }
}

std::optional<std::vector<std::string>> launchCommand(const DesktopEntry& entry,
                                                      const EnvironmentLookup& environment) {
  auto words = execArguments(entry.exec);
  if (!words) return std::nullopt;
  if (entry.terminal) {
    // Debian's alternative for the user's chosen terminal; every terminal it names accepts -e.
    words->insert(words->begin(), {"x-terminal-emulator", "-e"});
  }
  const auto program = findProgram(words->front(), environment);
  if (!program) return std::nullopt;
  words->front() = *program;
  return words;
}

bool spawnDetached(const std::vector<std::string>& command,
                   const std::vector<std::string>& environment,
                   const std::filesystem::path& folder) {
  if (command.empty()) return false;
  // Everything the children need is prepared here: between fork and exec only
  // async-signal-safe calls are allowed, as other threads may hold the allocator's locks.
  std::vector<char*> argv;
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  const std::string folderText = folder.string();

  // The grandchild reports a failed exec through this pipe; it closes unwritten on success.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    ::close(report[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    // Descriptors Stowmere keeps open (the X connection, the IPC socket) stay behind.
    ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (null > 2) ::close(null);
    }
    // The event loop blocks the signals it handles; the mask and ignored signals would
    // otherwise be inherited through exec.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int number = 1; number < NSIG; ++number) ::signal(number, SIG_DFL);
    if (::chdir(folderText.c_str()) != 0) {
      [[maybe_unused]] const int ignored = ::chdir("/");
    }
    ::execve(argv[0], argv.data(), envp.data());
    const int error = errno;
    [[maybe_unused]] const auto written = ::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t count = 0;
  do {
    count = ::read(report[0], &error, sizeof error);
  } while (count < 0 && errno == EINTR);
  ::close(report[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && count == 0;
}

LinuxWorkspace::LinuxWorkspace(DesktopApplications& applications, EnvironmentLookup environment)
    : applications_(applications), environment_(std::move(environment)) {}

bool LinuxWorkspace::isApplicationRunning(const std::string& bundleIdentifier) {
  return applications_.isRunning(bundleIdentifier);
}

std::optional<std::string> LinuxWorkspace::applicationURL(const std::string& bundleIdentifier) {
  const auto entry = applications_.application(bundleIdentifier);
  if (!entry) return std::nullopt;
  // TryExec names the program that must exist for the entry to count as installed.
  if (!entry->tryExec.empty() && !findProgram(entry->tryExec, environment_)) return std::nullopt;
  return entry->path.string();
}

void LinuxWorkspace::openApplication(const std::string& applicationURL,
                                     const WorkspaceOpenConfiguration&, OpenCompletion completion) {
  // The file is read again: it may have changed since the index was built.
  std::ifstream stream(applicationURL, std::ios::binary);
  const auto text = readAtMost(stream, DesktopEntryIndex::maximumFileSize + 1);
  const auto entry = stream.bad() || text.size() > DesktopEntryIndex::maximumFileSize
                         ? std::nullopt
                         : parseDesktopEntry(text);
  std::optional<std::vector<std::string>> command;
  if (entry && entry->isApplication()) command = launchCommand(*entry, environment_);
  bool opened = false;
  if (command) {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
      if (!isActivationVariable(*variable)) variables.emplace_back(*variable);
    }
    variables.push_back(unfocusedStartupId());
    opened = spawnDetached(*command, variables, homeDirectory());
  }
  completion(opened);
}

void LinuxWorkspace::openURLs(const std::vector<std::string>&, const std::string&,
                              const WorkspaceOpenConfiguration&, OpenCompletion completion) {
  completion(false);
}

std::filesystem::path LinuxWorkspace::homeDirectory() { return environment_("HOME").value_or("/"); }

}  // namespace stowmere
