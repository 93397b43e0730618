#include "platform/linux/process_table.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

#include "platform/posix/descriptor.h"

namespace stowmere {

std::vector<std::int32_t> ProcProcessTable::processIdentifiers() {
  std::vector<std::int32_t> identifiers;
  std::error_code error;
  for (std::filesystem::directory_iterator it(root_, error), end; !error && it != end;
       it.increment(error)) {
    const auto name = it->path().filename().string();
    std::int32_t number = 0;
    const auto [last, result] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (result == std::errc() && last == name.data() + name.size() && number > 0) {
      identifiers.push_back(number);
    }
  }
  return identifiers;
}

std::optional<ProcessIdentity> ProcProcessTable::process(std::int32_t processIdentifier) {
  // Plain system calls on a path built once: a capture reads this for every client process, and
  // streams and path objects cost more here than the kernel's own work.
  const auto folder = root_.string() + '/' + std::to_string(processIdentifier);
  const Descriptor commandLine(retryOnInterrupt(
      [&] { return ::open((folder + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC); }));
  if (commandLine.get() < 0) return std::nullopt;
  // A command line is at most a few hundred kilobytes (ARG_MAX); more is not worth reading.
  constexpr std::size_t maximumCommandLine = 256 * 1024;
  std::string raw;
  char buffer[4096];
  while (raw.size() < maximumCommandLine) {
    const auto wanted = std::min(sizeof buffer, maximumCommandLine - raw.size());
    const auto count = retryOnInterrupt([&] { return ::read(commandLine.get(), buffer, wanted); });
    if (count <= 0) break;
    raw.append(buffer, static_cast<std::size_t>(count));
    // The kernel fills the buffer while the command line lasts: a short read was its end, and
    // asking again to hear so would cost every process one more call.
    if (static_cast<std::size_t>(count) < wanted) break;
  }
  ProcessIdentity identity;
  std::size_t start = 0;
  while (start < raw.size()) {
    auto end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    identity.commandLine.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  // Other users' processes (and kernel threads) have an exe link nobody else may read.
  char target[PATH_MAX];
  const auto length = ::readlink((folder + "/exe").c_str(), target, sizeof target);
  if (length > 0 && static_cast<std::size_t>(length) < sizeof target)
    identity.executable.assign(target, static_cast<std::size_t>(length));
  return identity;
}

}  // namespace stowmere
