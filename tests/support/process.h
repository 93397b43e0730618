#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace stowmere::testing {

struct ProcessResult {
  int exitCode = -1;  // -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs a program to completion with the given arguments (argv[0] is `program`), capturing its
// standard output and error. `environment` entries are set on top of the test's own environment.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& environment = {});

// Runs the stowmere binary built with the tests (in the scenario support library, which makes the
// tests that link it wait for the binary).
ProcessResult runStowmere(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& environment = {});

// A program left running in the background (an agent), its output kept in files of its own in
// `folder` so that it never blocks on a full pipe. Ended with SIGKILL if still running when destroyed.
class RunningProcess {
 public:
  RunningProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::filesystem::path& folder,
                 const std::map<std::string, std::string>& environment = {});
  ~RunningProcess();
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;
  // The moved-from object no longer owns the process.
  RunningProcess(RunningProcess&& other) noexcept;
  RunningProcess& operator=(RunningProcess&&) = delete;

  std::string out() const;
  std::string err() const;
  // Waits (in real time: the process runs on its own) until its standard output holds `text`
  // `count` times; false when `timeout` passed first or the process ended.
  bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout, int count = 1);
  // The same for its standard error.
  bool waitForError(const std::string& text, std::chrono::milliseconds timeout, int count = 1);
  void signal(int number) const;
  // The exit status once it ended (-1 when killed by a signal), or nothing after `timeout`.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  pid_t pid() const { return pid_; }

 private:
  // Collects the exit status once the process has ended; true then.
  bool reap(bool block);
  bool waitFor(const std::filesystem::path& stream, const std::string& text,
               std::chrono::milliseconds timeout, int count);

  std::filesystem::path outPath_, errPath_;
  pid_t pid_ = 0;
  std::optional<int> status_;
};

// True once `condition` holds, asked every 50 ms in real time (for what other processes do);
// false once `limit` has passed.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(15));

RunningProcess startStowmere(const std::vector<std::string>& args,
                             const std::filesystem::path& folder,
                             const std::map<std::string, std::string>& environment = {});

}  // namespace stowmere::testing
