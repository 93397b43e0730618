#include "support/process.h"

namespace stowmere::testing {

ProcessResult runStowmere(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& environment) {
  return runProcess(STOWMERE_BINARY, args, environment);
}

}  // namespace stowmere::testing
