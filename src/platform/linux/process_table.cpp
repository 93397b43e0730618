#include "platform/linux/process_table.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/linux/bounded_read.h"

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
  const auto folder = root_ / std::to_string(processIdentifier);
  // A command line is at most a few hundred kilobytes (ARG_MAX); more is not worth reading.
  constexpr std::size_t maximumCommandLine = 256 * 1024;
  std::ifstream stream(folder / "cmdline", std::ios::binary);
  if (!stream) return std::nullopt;
  const auto raw = readAtMost(stream, maximumCommandLine);
  ProcessIdentity identity;
  std::size_t start = 0;
  while (start < raw.size()) {
    auto end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    identity.commandLine.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  // Other users' processes (and kernel threads) have an exe link nobody else may read.
  std::error_code error;
  const auto executable = std::filesystem::read_symlink(folder / "exe", error);
  if (!error) identity.executable = executable.string();
  return identity;
}

}  // namespace stowmere
