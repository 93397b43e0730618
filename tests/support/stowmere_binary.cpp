/*
 * Points the process helpers at the stowmere binary, whose path is the compile-time macro
 * STOWMERE_BINARY, for tests that run it to completion or leave it running.
 */
#include "support/process.h"

namespace stowmere::testing {

ProcessResult runStowmere(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& environment) {
  return runProcess(STOWMERE_BINARY, args, environment);
}

RunningProcess startStowmere(const std::vector<std::string>& args,
                             const std::filesystem::path& folder,
                             const std::map<std::string, std::string>& environment) {
  return RunningProcess(STOWMERE_BINARY, args, folder, environment);
}

}  // namespace stowmere::testing
