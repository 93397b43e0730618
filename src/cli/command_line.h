#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/environment.h"

namespace stowmere::cli {

// The process's exit status, which scripts rely on: a warning is a partial result or a refusal
// before anything was done; stopped, an apply stopped before it finished.
enum class ExitStatus : int { success = 0, failure = 1, usage = 2, warning = 3, stopped = 4 };

struct Streams {
  std::ostream& out;  // results: the notice, listings, --json documents
  std::ostream& err;  // errors and progress
};

// Runs `stowmere ARGS…` (without the program name) and returns its exit status.
ExitStatus runCommandLine(const std::vector<std::string>& args, Streams streams,
                          const EnvironmentLookup& environment);

}  // namespace stowmere::cli
