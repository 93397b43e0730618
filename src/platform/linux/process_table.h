#pragma once

// The running processes as /proc lists them, behind a small port so that tests describe the
// processes they need instead of depending on what runs on the machine.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/linux/desktop_entries.h"

namespace stowmere {

class ProcessTableReading {
 public:
  virtual ~ProcessTableReading() = default;
  virtual std::vector<std::int32_t> processIdentifiers() = 0;
  // Nothing when the process has gone (or never existed).
  virtual std::optional<ProcessIdentity> process(std::int32_t processIdentifier) = 0;
};

// Reads /proc/PID/exe and /proc/PID/cmdline below `root` (normally /proc).
class ProcProcessTable final : public ProcessTableReading {
 public:
  explicit ProcProcessTable(std::filesystem::path root = "/proc") : root_(std::move(root)) {}
  std::vector<std::int32_t> processIdentifiers() override;
  std::optional<ProcessIdentity> process(std::int32_t processIdentifier) override;

 private:
  std::filesystem::path root_;
};

}  // namespace stowmere
